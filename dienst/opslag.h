#pragma once

// The sync service's storage: device groups, their devices, registers, the fact ids counted per
// epoch, the day figures per epoch, and pending pairing requests. A device removed from its group
// leaves no row behind: its token is then one the store does not know.
//
// Abstract so the service logic runs on an in-memory store in unit tests and on SQLite in the
// program. Contract:
// - One caller at a time: the service serialises its requests; implementations take no lock.
// - Every request runs between begin() and bevestig(); draai_terug() undoes everything since
//   begin(). Readers see the writes of the running transaction.
// - Tokens and secrets arrive here only as hashes; nothing stored can be used to sign in.
// - Failures of the medium (disk full, a corrupt file) throw std::runtime_error; the service turns
//   them into a 500 answer after rolling back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvel::dienst {

struct VuurRij {
  std::string id;
  std::int64_t versie = 0;    // raised by every change the group's devices must hear of
  std::int64_t tijdperk = 0;  // raised by every wipe of the group's progress
  bool gewist = false;        // the whole group was wiped: its tokens answer 410
  std::int64_t tegoed = 0;    // totals of the current epoch
  std::int64_t rondes = 0;
  friend bool operator==(const VuurRij&, const VuurRij&) = default;
};

struct ApparaatRij {
  std::string id;
  std::string vuur;
  std::string naam;
  std::string platform;
  std::string tokenHash;  // empty while the device has not picked up its token
  std::int64_t gezien = 0;
  friend bool operator==(const ApparaatRij&, const ApparaatRij&) = default;
};

struct RegisterRij {
  std::string vuur;
  std::string naam;
  std::string w;  // the value as compact JSON text
  std::int64_t v = 0;
  std::string door;
  friend bool operator==(const RegisterRij&, const RegisterRij&) = default;
};

struct DagRij {
  std::string vuur;
  std::int64_t tijdperk = 0;
  std::string dag;
  std::int64_t r = 0, a = 0, f = 0, e = 0, s = 0, sl = 0;
  std::int64_t v = 0;  // group version of its last change
  friend bool operator==(const DagRij&, const DagRij&) = default;
};

struct VerzoekRij {
  std::string code;
  std::string geheimHash;
  std::string naam;
  std::string platform;
  std::int64_t verloopt = 0;
  // Set once a device of a group admitted the request.
  std::string vuur;
  std::string apparaat;
  std::string door;
  // Set by earlier versions of the service (a hash of the asker's address, name and platform);
  // no longer written, kept as it was read.
  std::string aanvrager;
  // When the admitted device first picked up its token (0: not yet). For a short while after, the
  // same poll gets the same answer again, so an answer lost on the way loses no join.
  std::int64_t opgehaald = 0;
  friend bool operator==(const VerzoekRij&, const VerzoekRij&) = default;
};

class Opslag {
 public:
  virtual ~Opslag() = default;

  virtual void begin() = 0;
  virtual void bevestig() = 0;
  virtual void draai_terug() = 0;

  virtual std::optional<VuurRij> vuur(const std::string& id) = 0;
  virtual void zet_vuur(const VuurRij& rij) = 0;

  virtual std::optional<ApparaatRij> apparaat(const std::string& id) = 0;
  virtual std::optional<ApparaatRij> apparaat_met_token(const std::string& tokenHash) = 0;
  virtual std::vector<ApparaatRij> apparaten(const std::string& vuur) = 0;  // in order of id
  // Every device of every group that has picked up its token, in order of id.
  virtual std::vector<ApparaatRij> apparaten_met_token() = 0;
  virtual void zet_apparaat(const ApparaatRij& rij) = 0;
  virtual void wis_apparaat(const std::string& id) = 0;

  virtual std::vector<RegisterRij> registers(const std::string& vuur) = 0;  // in order of name
  virtual void zet_register(const RegisterRij& rij) = 0;

  // False when the id was counted in this epoch already. `nr` orders the ids for forgetting: the
  // lowest go first (ids stored before it existed count as 0).
  virtual bool voeg_feit_toe(const std::string& vuur, std::int64_t tijdperk, const std::string& k,
                             std::int64_t nr) = 0;
  // How many ids an epoch holds.
  virtual std::int64_t feiten_aantal(const std::string& vuur, std::int64_t tijdperk) = 0;
  // Forgets the `aantal` oldest ids of an epoch (lowest `nr`, then by id).
  virtual void vergeet_oudste_feiten(const std::string& vuur, std::int64_t tijdperk, std::int64_t aantal) = 0;
  // Drops the fact ids and days of every epoch before `tijdperk`: nothing reads them any more.
  virtual void wis_tijdperken_voor(const std::string& vuur, std::int64_t tijdperk) = 0;

  // The days of an epoch changed after version `na`, in order of day key.
  virtual std::vector<DagRij> dagen(const std::string& vuur, std::int64_t tijdperk, std::int64_t na) = 0;
  virtual std::optional<DagRij> dag(const std::string& vuur, std::int64_t tijdperk, const std::string& dag) = 0;
  // How many days an epoch holds.
  virtual std::int64_t dagen_aantal(const std::string& vuur, std::int64_t tijdperk) = 0;
  virtual void zet_dag(const DagRij& rij) = 0;

  virtual std::optional<VerzoekRij> verzoek(const std::string& code) = 0;
  virtual void zet_verzoek(const VerzoekRij& rij) = 0;
  virtual void wis_verzoek(const std::string& code) = 0;
  // Drops every request that expired before `nu`, and the device each admitted that never picked
  // up its token: it can no longer join.
  virtual void wis_verlopen_verzoeken(std::int64_t nu) = 0;
};

std::unique_ptr<Opslag> maak_geheugen_opslag();

// How far the clean-up of a file of an older service is: rows removed, of how many.
struct Opruiming {
  std::int64_t opgeruimd = 0;
  std::int64_t totaal = 0;
};
// Told before each part of a clean-up; false stops it.
using Opruimvoortgang = std::function<bool(const Opruiming&)>;
// Asked often while a part runs (a part of a file with most rows old is the whole clean-up, which
// can take half a minute); true stops it at once and undoes that part, the parts before it stay.
using Opruimonderbreking = std::function<bool()>;

// Opens (or creates) the database file, in WAL mode. A file of an older service loses the rows of
// its removed devices and of admitted devices whose request is gone, which nothing reads any more:
// in parts, each committed, so that a clean-up that stops (`voortgang` said so, or the process
// ended) keeps what it removed and the next open goes on from there. None when `voortgang` or
// `onderbreek` stopped it. Throws std::runtime_error with the reason when the file cannot be opened,
// its tables cannot be made or the clean-up fails (a full disk, or a full temporary folder, named).
std::unique_ptr<Opslag> open_sqlite_opslag(const std::filesystem::path& bestand, const Opruimvoortgang& voortgang = {},
                                           const Opruimonderbreking& onderbreek = {});
// The database file's size once its WAL is written back into it, so that the file holds all a
// group keeps; for measuring, with no store of the file open.
std::uintmax_t sqlite_bestandsgrootte(const std::filesystem::path& bestand);

}  // namespace torvel::dienst
