#pragma once

// The updater: finds a newer version through the check addresses, downloads its package with
// progress, verifies the package's signature and hands it to its installer.
//
// Use: fill an `Opzet`, `Bijwerker::bouw` it (this refuses a bad public key, an unreadable running
// version, an empty address list and any address without https), then `zoek`. A found `Update`
// carries what it needs to `haal_op` (download and verify) and `installeer` its package later,
// so it may be kept, copied and used from another thread.
//
// Thread-safety: `zoek`, `haal_op` and `installeer` are const and may run on any thread, also at
// the same time; they block for the network or the file system, so never call them with a lock
// held. `zet_download_tijdslimiet` changes only that one `Update` and must not run beside another
// call on it. Nothing here throws; a callback that throws ends the operation with
// FoutSoort::anders.
//
// The release description is read by `lees_release` (release.h); the signature is checked as
// minisign.h tells; failures are `Fout` values (fout.h) whose kind picks the user's sentence.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/bijwerker/fout.h"
#include "platform/bijwerker/https.h"
#include "platform/bijwerker/release.h"

namespace torvel::bijwerker {

inline constexpr std::uint64_t kMaxBeschrijving = 1ull << 20;  // 1 MiB
inline constexpr std::uint64_t kMaxPakket = 256ull << 20;      // 256 MiB, held in memory whole
inline constexpr std::chrono::milliseconds kDownloadTijdslimiet{1'200'000};

// The updater settings of the application context.
struct Instellingen {
  std::string pubkey;                   // Base64 of a minisign public-key file
  bool vereis_getekende_versie = true;  // requireSignedVersion
};

struct Opzet {
  Instellingen instellingen;
  std::string huidige_versie;                     // the running version, a semantic version
  std::vector<std::string> argumenten;            // the process's command line, program path first
  std::vector<std::string> adressen;              // check addresses, tried in this order
  std::function<void()> voor_afsluiten;           // the before-exit slot: runs just before the hand-over
  std::chrono::milliseconds tijdslimiet{30'000};  // per check request, redirects included

  // Right for the program as they are; tests change them.
  std::function<void()> beeindig;  // ends the process once the installer runs; empty:
                                   // flush standard output and error, then _Exit(0)
  std::uint64_t max_pakket = kMaxPakket;
  std::filesystem::path vertrouwde_cas;  // empty: the system's certificate authorities
};

struct BijwerkerGedeeld;

class Update {
 public:
  const Release& release() const { return release_; }
  const std::string& versie() const { return release_.versie; }
  const std::optional<std::string>& notities() const { return release_.notities; }

  std::chrono::milliseconds download_tijdslimiet() const { return download_tijdslimiet_; }
  void zet_download_tijdslimiet(std::chrono::milliseconds tijd) { download_tijdslimiet_ = tijd; }

  // Downloads the package within the download time-out and verifies its signature with the
  // public key; with signed versions required, the signature must name this version.
  // `per_stuk` hears every chunk (see https.h). A stop request ends the download with
  // FoutSoort::afgebroken. Returns the package bytes, or the failure.
  Resultaat<std::vector<std::uint8_t>> haal_op(const PerStuk& per_stuk, std::stop_token stop = {}) const;

  // Verifies the package once more, writes the installer privately, runs the before-exit slot,
  // starts the installer as
  //   {installer, "--passief", "--", argumenten...}
  // (passive: progress only, no questions; after "--" the command line that starts the program
  // again once it is installed) and ends the process through `beeindig`. Returns only when the
  // process goes on: none when `beeindig` returned, else the failure. A failure of the
  // verification or of writing comes before the slot ran; a failure to start, after.
  std::optional<Fout> installeer(std::span<const std::uint8_t> pakket) const;

 private:
  friend class Bijwerker;
  Update(Release release, std::shared_ptr<const BijwerkerGedeeld> gedeeld);

  Release release_;
  std::chrono::milliseconds download_tijdslimiet_ = kDownloadTijdslimiet;
  std::shared_ptr<const BijwerkerGedeeld> gedeeld_;
};

class Bijwerker {
 public:
  static Resultaat<Bijwerker> bouw(Opzet opzet);

  // Tries the addresses in order; the first that gives a valid release description decides:
  // an `Update` when it announces a version newer than the running one, none otherwise. When no
  // address gives one, the failure of each is joined into one text (kind: the last one's).
  Resultaat<std::optional<Update>> zoek(std::stop_token stop = {}) const;

 private:
  explicit Bijwerker(std::shared_ptr<const BijwerkerGedeeld> gedeeld) : gedeeld_(std::move(gedeeld)) {}
  std::shared_ptr<const BijwerkerGedeeld> gedeeld_;
};

}  // namespace torvel::bijwerker
