// The store in one SQLite database file, in WAL mode, so a restart of the service loses nothing
// that a request was answered for. Every value goes in through bound parameters, never through
// the SQL text.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "dienst/opslag.h"

namespace torvel::dienst {
namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS vuur (id TEXT PRIMARY KEY, versie INTEGER NOT NULL, tijdperk INTEGER NOT NULL,
  gewist INTEGER NOT NULL, tegoed INTEGER NOT NULL, rondes INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS apparaat (id TEXT PRIMARY KEY, vuur TEXT NOT NULL, naam TEXT NOT NULL,
  platform TEXT NOT NULL, token_hash TEXT NOT NULL, gezien INTEGER NOT NULL, weg INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS apparaat_vuur ON apparaat (vuur);
CREATE INDEX IF NOT EXISTS apparaat_token ON apparaat (token_hash);
CREATE TABLE IF NOT EXISTS register (vuur TEXT NOT NULL, naam TEXT NOT NULL, w TEXT NOT NULL, v INTEGER NOT NULL,
  door TEXT NOT NULL, PRIMARY KEY (vuur, naam));
CREATE TABLE IF NOT EXISTS feit (vuur TEXT NOT NULL, tijdperk INTEGER NOT NULL, k TEXT NOT NULL,
  nr INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (vuur, tijdperk, k)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS feittal (vuur TEXT NOT NULL, tijdperk INTEGER NOT NULL, aantal INTEGER NOT NULL,
  PRIMARY KEY (vuur, tijdperk)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dag (vuur TEXT NOT NULL, tijdperk INTEGER NOT NULL, dag TEXT NOT NULL,
  r INTEGER NOT NULL, a INTEGER NOT NULL, f INTEGER NOT NULL, e INTEGER NOT NULL, s INTEGER NOT NULL,
  sl INTEGER NOT NULL, v INTEGER NOT NULL, PRIMARY KEY (vuur, tijdperk, dag));
CREATE TABLE IF NOT EXISTS verzoek (code TEXT PRIMARY KEY, geheim_hash TEXT NOT NULL, naam TEXT NOT NULL,
  platform TEXT NOT NULL, verloopt INTEGER NOT NULL, vuur TEXT NOT NULL, apparaat TEXT NOT NULL,
  door TEXT NOT NULL, aanvrager TEXT NOT NULL DEFAULT '', opgehaald INTEGER NOT NULL DEFAULT 0);
)";
// Columns added to a table after its first version, for databases made before them.
struct LatereKolom {
  const char* tabel;
  const char* kolom;
  const char* sql;
};
constexpr LatereKolom kLaterKolommen[] = {
    {"verzoek", "aanvrager", "ALTER TABLE verzoek ADD COLUMN aanvrager TEXT NOT NULL DEFAULT ''"},
    {"verzoek", "opgehaald", "ALTER TABLE verzoek ADD COLUMN opgehaald INTEGER NOT NULL DEFAULT 0"},
    // The group version a fact id came in with: the oldest are forgotten first.
    {"feit", "nr", "ALTER TABLE feit ADD COLUMN nr INTEGER NOT NULL DEFAULT 0"},
};
// Made once every later column is there.
constexpr const char* kLaterIndexen =
    "CREATE INDEX IF NOT EXISTS feit_nr ON feit (vuur, tijdperk, nr);"
    "CREATE INDEX IF NOT EXISTS verzoek_verloopt ON verzoek (verloopt);";
// Rows an older service kept that nothing reads any more: removed devices (whose token now answers
// as unknown, which the program takes as it took "removed") and devices admitted by a request that
// is gone without their picking up a token. Kept, they made a group's syncs and the service's start
// cost what every device that ever joined costs. Every query reads them as devices, so they go
// before the store is used.
constexpr const char* kOudeRij =
    "(weg <> 0 OR (token_hash = '' AND id NOT IN (SELECT apparaat FROM verzoek WHERE opgehaald = 0)))";
// Old rows removed per transaction: a clean-up that stops keeps what it did, and the next open goes
// on from there.
constexpr std::int64_t kOpruimPartij = 20'000;
// Pages held in memory while old rows go (in KiB, as SQLite counts a negative cache size): the
// indexes of a file of a million rows, whose entries go in random order.
constexpr std::int64_t kOpruimGeheugen = 128 * 1024;
// Steps of SQLite's engine between two questions whether a clean-up must stop: a few thousand a
// millisecond, so a stop is heard within one.
constexpr int kOnderbreekStappen = 10'000;

// The folder SQLite puts its temporary files in, found as its Unix layer finds it.
std::string tijdelijke_map() {
  const char* const mappen[] = {std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"), "/var/tmp", "/usr/tmp", "/tmp"};
  for (const char* map : mappen) {
    struct stat s {};
    if (map != nullptr && ::stat(map, &s) == 0 && S_ISDIR(s.st_mode) && ::access(map, W_OK | X_OK) == 0) return map;
  }
  return ".";
}

// A full folder is said by name: SQLite's own "database or disk is full" leaves the reader to guess
// which of two it was.
struct TijdelijkVol {};

// One prepared statement, reset after every use.
class Opdracht {
 public:
  Opdracht(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Opdracht() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Opdracht& bind(std::string_view tekst) {
    controleer(sqlite3_bind_text(stmt_, ++plek_, tekst.data(), static_cast<int>(tekst.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Opdracht& bind(std::int64_t getal) {
    controleer(sqlite3_bind_int64(stmt_, ++plek_, getal));
    return *this;
  }
  // True while a row is there to read.
  bool stap() {
    const int r = sqlite3_step(stmt_);
    if (r == SQLITE_ROW) return true;
    if (r == SQLITE_DONE) return false;
    throw std::runtime_error(sqlite3_errmsg(db_));
  }
  void voer_uit() { while (stap()) {} }
  std::string tekst(int kolom) const {
    const auto* p = sqlite3_column_text(stmt_, kolom);
    return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p),
                                                      static_cast<std::size_t>(sqlite3_column_bytes(stmt_, kolom)));
  }
  std::int64_t getal(int kolom) const { return sqlite3_column_int64(stmt_, kolom); }

 private:
  void controleer(int r) const {
    if (r != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int plek_ = 0;
};

class SqliteOpslag final : public Opslag {
 public:
  explicit SqliteOpslag(const std::filesystem::path& bestand) : bestand_(bestand) {
    if (sqlite3_open_v2(bestand.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string reden = db_ != nullptr ? sqlite3_errmsg(db_) : "geen geheugen";
      sqlite3_close(db_);
      throw std::runtime_error("database " + bestand.string() + " niet te openen: " + reden);
    }
    sqlite3_busy_timeout(db_, 5000);
    voer_uit("PRAGMA journal_mode=WAL");
    voer_uit("PRAGMA synchronous=FULL");
    voer_uit(kSchema);
    for (const auto& [tabel, kolom, sql] : kLaterKolommen) {
      if (!heeft_kolom(tabel, kolom)) voer_uit(sql);
    }
    voer_uit(kLaterIndexen);
  }
  ~SqliteOpslag() override {
    for (auto& [tekst, stmt] : opdrachten_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  SqliteOpslag(const SqliteOpslag&) = delete;
  SqliteOpslag& operator=(const SqliteOpslag&) = delete;

  // False when `voortgang` or `onderbreek` stopped it.
  bool ruim_oude_rijen_op(const Opruimvoortgang& voortgang, const Opruimonderbreking& onderbreek) {
    Opruiming stand;
    std::int64_t rijen = 0;
    {
      auto o = maak(std::string("SELECT COUNT(*), COALESCE(SUM(") + kOudeRij + "), 0) FROM apparaat");
      if (o.stap()) {
        rijen = o.getal(0);
        stand.totaal = o.getal(1);
      }
    }
    if (stand.totaal == 0) return true;
    std::int64_t cache = 0;
    {
      auto o = maak("PRAGMA cache_size");
      if (o.stap()) cache = o.getal(0);
    }
    zet_cache(-kOpruimGeheugen);
    // Where old rows are most of the table, the rows kept are put back into an emptied table: each
    // removal of a row touches a page of each index, in random order, and took 10 times as long.
    const bool opnieuw = stand.totaal > rijen - stand.totaal;
    // In the order of the table, so that each part starts where the last one ended.
    std::int64_t na = std::numeric_limits<std::int64_t>::min();
    bool klaar = false;
    onderbreek_ = onderbreek ? &onderbreek : nullptr;
    onderbroken_ = false;
    while (!klaar && !onderbroken_ && (!voortgang || voortgang(stand))) {
      begin();
      if (onderbreek_ != nullptr) sqlite3_progress_handler(db_, kOnderbreekStappen, &SqliteOpslag::onderbreek_als, this);
      try {
        std::int64_t weg = stand.totaal;
        if (opnieuw) {
          leeg_op_wat_blijft();
        } else {
          weg = ruim_partij_op(na);
        }
        bevestig();
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        stand.opgeruimd += weg;
        klaar = opnieuw || weg < kOpruimPartij;
      } catch (const TijdelijkVol&) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        draai_terug();
        throw std::runtime_error(tijdelijk_vol(rijen - stand.totaal));
      } catch (const std::runtime_error&) {
        const bool vol = (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_FULL;
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        draai_terug();
        if (vol) {
          throw std::runtime_error("de schijf met de database " + bestand_.string() +
                                   " is vol, zodat de opruiming niet verder kan; maak daar ruimte");
        }
        if (!onderbroken_) throw;
      } catch (...) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        draai_terug();
        throw;
      }
    }
    onderbreek_ = nullptr;
    zet_cache(cache);
    return klaar;
  }

  void begin() override { voer_uit("BEGIN IMMEDIATE"); }
  void bevestig() override { voer_uit("COMMIT"); }
  void draai_terug() override {
    if (sqlite3_get_autocommit(db_) == 0) voer_uit("ROLLBACK");
  }

  std::optional<VuurRij> vuur(const std::string& id) override {
    auto o = maak("SELECT id, versie, tijdperk, gewist, tegoed, rondes FROM vuur WHERE id = ?");
    o.bind(id);
    if (!o.stap()) return std::nullopt;
    return VuurRij{o.tekst(0), o.getal(1), o.getal(2), o.getal(3) != 0, o.getal(4), o.getal(5)};
  }
  void zet_vuur(const VuurRij& r) override {
    maak("INSERT OR REPLACE INTO vuur VALUES (?, ?, ?, ?, ?, ?)")
        .bind(r.id).bind(r.versie).bind(r.tijdperk).bind(std::int64_t{r.gewist}).bind(r.tegoed).bind(r.rondes)
        .voer_uit();
  }

  std::optional<ApparaatRij> apparaat(const std::string& id) override {
    auto o = maak(kApparaatSelect + std::string(" WHERE id = ?"));
    o.bind(id);
    if (!o.stap()) return std::nullopt;
    return apparaat_uit(o);
  }
  std::optional<ApparaatRij> apparaat_met_token(const std::string& hash) override {
    if (hash.empty()) return std::nullopt;
    auto o = maak(kApparaatSelect + std::string(" WHERE token_hash = ?"));
    o.bind(hash);
    if (!o.stap()) return std::nullopt;
    return apparaat_uit(o);
  }
  std::vector<ApparaatRij> apparaten(const std::string& vuur) override {
    auto o = maak(kApparaatSelect + std::string(" WHERE vuur = ? ORDER BY id"));
    o.bind(vuur);
    std::vector<ApparaatRij> uit;
    while (o.stap()) uit.push_back(apparaat_uit(o));
    return uit;
  }
  std::vector<ApparaatRij> apparaten_met_token() override {
    auto o = maak(kApparaatSelect + std::string(" WHERE token_hash <> '' ORDER BY id"));
    std::vector<ApparaatRij> uit;
    while (o.stap()) uit.push_back(apparaat_uit(o));
    return uit;
  }
  void zet_apparaat(const ApparaatRij& r) override {
    maak("INSERT OR REPLACE INTO apparaat VALUES (?, ?, ?, ?, ?, ?, 0)")
        .bind(r.id).bind(r.vuur).bind(r.naam).bind(r.platform).bind(r.tokenHash).bind(r.gezien)
        .voer_uit();
  }
  void wis_apparaat(const std::string& id) override { maak("DELETE FROM apparaat WHERE id = ?").bind(id).voer_uit(); }

  std::vector<RegisterRij> registers(const std::string& vuur) override {
    auto o = maak("SELECT vuur, naam, w, v, door FROM register WHERE vuur = ? ORDER BY naam");
    o.bind(vuur);
    std::vector<RegisterRij> uit;
    while (o.stap()) uit.push_back({o.tekst(0), o.tekst(1), o.tekst(2), o.getal(3), o.tekst(4)});
    return uit;
  }
  void zet_register(const RegisterRij& r) override {
    maak("INSERT OR REPLACE INTO register VALUES (?, ?, ?, ?, ?)")
        .bind(r.vuur).bind(r.naam).bind(r.w).bind(r.v).bind(r.door)
        .voer_uit();
  }

  // The number of ids per epoch is kept beside them in `feittal`, so that a sync need not count a
  // hundred thousand ids; an epoch without its row (a file of an older service) is counted once.
  bool voeg_feit_toe(const std::string& vuur, std::int64_t tijdperk, const std::string& k, std::int64_t nr) override {
    maak("INSERT OR IGNORE INTO feit (vuur, tijdperk, k, nr) VALUES (?, ?, ?, ?)")
        .bind(vuur).bind(tijdperk).bind(k).bind(nr)
        .voer_uit();
    if (sqlite3_changes(db_) == 0) return false;
    maak("UPDATE feittal SET aantal = aantal + 1 WHERE vuur = ? AND tijdperk = ?").bind(vuur).bind(tijdperk).voer_uit();
    return true;
  }
  std::int64_t feiten_aantal(const std::string& vuur, std::int64_t tijdperk) override {
    {
      auto o = maak("SELECT aantal FROM feittal WHERE vuur = ? AND tijdperk = ?");
      o.bind(vuur).bind(tijdperk);
      if (o.stap()) return o.getal(0);
    }
    std::int64_t aantal = 0;
    {
      auto o = maak("SELECT COUNT(*) FROM feit WHERE vuur = ? AND tijdperk = ?");
      o.bind(vuur).bind(tijdperk);
      if (o.stap()) aantal = o.getal(0);
    }
    maak("INSERT INTO feittal VALUES (?, ?, ?)").bind(vuur).bind(tijdperk).bind(aantal).voer_uit();
    return aantal;
  }
  void vergeet_oudste_feiten(const std::string& vuur, std::int64_t tijdperk, std::int64_t aantal) override {
    maak("DELETE FROM feit WHERE vuur = ?1 AND tijdperk = ?2 AND k IN "
         "(SELECT k FROM feit WHERE vuur = ?1 AND tijdperk = ?2 ORDER BY nr, k LIMIT ?3)")
        .bind(vuur).bind(tijdperk).bind(aantal)
        .voer_uit();
    maak("UPDATE feittal SET aantal = aantal - ? WHERE vuur = ? AND tijdperk = ?")
        .bind(std::int64_t{sqlite3_changes(db_)}).bind(vuur).bind(tijdperk)
        .voer_uit();
  }
  void wis_tijdperken_voor(const std::string& vuur, std::int64_t tijdperk) override {
    for (const char* sql : {"DELETE FROM feit WHERE vuur = ? AND tijdperk < ?",
                            "DELETE FROM feittal WHERE vuur = ? AND tijdperk < ?",
                            "DELETE FROM dag WHERE vuur = ? AND tijdperk < ?"}) {
      maak(sql).bind(vuur).bind(tijdperk).voer_uit();
    }
  }

  std::vector<DagRij> dagen(const std::string& vuur, std::int64_t tijdperk, std::int64_t na) override {
    auto o = maak(kDagSelect + std::string(" WHERE vuur = ? AND tijdperk = ? AND v > ? ORDER BY dag"));
    o.bind(vuur).bind(tijdperk).bind(na);
    std::vector<DagRij> uit;
    while (o.stap()) uit.push_back(dag_uit(o));
    return uit;
  }
  std::optional<DagRij> dag(const std::string& vuur, std::int64_t tijdperk, const std::string& dag) override {
    auto o = maak(kDagSelect + std::string(" WHERE vuur = ? AND tijdperk = ? AND dag = ?"));
    o.bind(vuur).bind(tijdperk).bind(dag);
    if (!o.stap()) return std::nullopt;
    return dag_uit(o);
  }
  std::int64_t dagen_aantal(const std::string& vuur, std::int64_t tijdperk) override {
    auto o = maak("SELECT COUNT(*) FROM dag WHERE vuur = ? AND tijdperk = ?");
    o.bind(vuur).bind(tijdperk);
    return o.stap() ? o.getal(0) : 0;
  }
  void zet_dag(const DagRij& r) override {
    maak("INSERT OR REPLACE INTO dag VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(r.vuur).bind(r.tijdperk).bind(r.dag).bind(r.r).bind(r.a).bind(r.f).bind(r.e).bind(r.s).bind(r.sl)
        .bind(r.v)
        .voer_uit();
  }

  std::optional<VerzoekRij> verzoek(const std::string& code) override {
    auto o = maak(kVerzoekSelect + std::string(" WHERE code = ?"));
    o.bind(code);
    if (!o.stap()) return std::nullopt;
    return verzoek_uit(o);
  }
  void zet_verzoek(const VerzoekRij& r) override {
    maak("INSERT OR REPLACE INTO verzoek (code, geheim_hash, naam, platform, verloopt, vuur, apparaat, door, "
         "aanvrager, opgehaald) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(r.code).bind(r.geheimHash).bind(r.naam).bind(r.platform).bind(r.verloopt).bind(r.vuur)
        .bind(r.apparaat).bind(r.door).bind(r.aanvrager).bind(r.opgehaald)
        .voer_uit();
  }
  void wis_verzoek(const std::string& code) override {
    maak("DELETE FROM verzoek WHERE code = ?").bind(code).voer_uit();
  }
  void wis_verlopen_verzoeken(std::int64_t nu) override {
    maak("DELETE FROM apparaat WHERE token_hash = '' AND id IN "
         "(SELECT apparaat FROM verzoek WHERE verloopt < ? AND opgehaald = 0 AND apparaat <> '')")
        .bind(nu)
        .voer_uit();
    maak("DELETE FROM verzoek WHERE verloopt < ?").bind(nu).voer_uit();
  }

 private:
  static constexpr const char* kApparaatSelect = "SELECT id, vuur, naam, platform, token_hash, gezien FROM apparaat";
  static constexpr const char* kDagSelect = "SELECT vuur, tijdperk, dag, r, a, f, e, s, sl, v FROM dag";
  static constexpr const char* kVerzoekSelect =
      "SELECT code, geheim_hash, naam, platform, verloopt, vuur, apparaat, door, aanvrager, opgehaald FROM verzoek";

  static ApparaatRij apparaat_uit(const Opdracht& o) {
    return {o.tekst(0), o.tekst(1), o.tekst(2), o.tekst(3), o.tekst(4), o.getal(5)};
  }
  static DagRij dag_uit(const Opdracht& o) {
    return {o.tekst(0), o.getal(1), o.tekst(2), o.getal(3), o.getal(4), o.getal(5),
            o.getal(6), o.getal(7), o.getal(8), o.getal(9)};
  }

  static VerzoekRij verzoek_uit(const Opdracht& o) {
    return {o.tekst(0), o.tekst(1), o.tekst(2), o.tekst(3), o.getal(4),
            o.tekst(5), o.tekst(6), o.tekst(7), o.tekst(8), o.getal(9)};
  }

  // Old rows after `na` (rowid), one part's worth; how many went. `na` moves to the last one.
  std::int64_t ruim_partij_op(std::int64_t& na) {
    std::vector<std::int64_t> partij;
    {
      auto o = maak(std::string("SELECT rowid FROM apparaat WHERE rowid > ? AND ") + kOudeRij +
                    " ORDER BY rowid LIMIT ?");
      o.bind(na).bind(kOpruimPartij);
      while (o.stap()) partij.push_back(o.getal(0));
    }
    for (const std::int64_t rij : partij) maak("DELETE FROM apparaat WHERE rowid = ?").bind(rij).voer_uit();
    if (!partij.empty()) na = partij.back();
    return static_cast<std::int64_t>(partij.size());
  }

  // Every old row at once: the rest is set aside, the table emptied whole (which frees its pages
  // without visiting its rows), and the rest put back, every column as it was.
  void leeg_op_wat_blijft() {
    try {
      voer_uit((std::string("CREATE TEMP TABLE apparaat_blijft AS SELECT * FROM apparaat WHERE NOT ") + kOudeRij).c_str());
    } catch (const std::runtime_error&) {
      if ((sqlite3_extended_errcode(db_) & 0xff) == SQLITE_FULL) throw TijdelijkVol{};
      throw;
    }
    voer_uit("DELETE FROM apparaat;INSERT INTO apparaat SELECT * FROM temp.apparaat_blijft;"
             "DROP TABLE temp.apparaat_blijft;");
  }

  // What the set-aside rows need, for the sentence that names the full temporary folder.
  std::string tijdelijk_vol(std::int64_t blijven) {
    std::int64_t bytes = 0;
    {
      auto o = maak(std::string("SELECT COALESCE(SUM(length(id) + length(vuur) + length(naam) + length(platform) + "
                                "length(token_hash) + 24), 0) FROM apparaat WHERE NOT ") + kOudeRij);
      if (o.stap()) bytes = o.getal(0);
    }
    const std::int64_t mb = (bytes + (1 << 20) - 1) >> 20;
    return "de tijdelijke map " + tijdelijke_map() + " is vol: de opruiming zet daar de " + std::to_string(blijven) +
           " apparaten die blijven even opzij (zo'n " + std::to_string(mb) +
           " MB); maak daar ruimte, of geef de dienst met TMPDIR een map met meer ruimte";
  }

  static int onderbreek_als(void* opslag) {
    auto* self = static_cast<SqliteOpslag*>(opslag);
    if (!(*self->onderbreek_)()) return 0;
    self->onderbroken_ = true;
    return 1;
  }

  bool heeft_kolom(const std::string& tabel, std::string_view kolom) {
    auto o = maak("SELECT name FROM pragma_table_info(?)");
    o.bind(tabel);
    while (o.stap()) {
      if (o.tekst(0) == kolom) return true;
    }
    return false;
  }

  void zet_cache(std::int64_t grootte) { voer_uit(("PRAGMA cache_size = " + std::to_string(grootte)).c_str()); }

  void voer_uit(const char* sql) {
    char* fout = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &fout) != SQLITE_OK) {
      const std::string reden = fout != nullptr ? fout : "onbekend";
      sqlite3_free(fout);
      throw std::runtime_error(reden);
    }
  }

  Opdracht maak(const std::string& sql) {
    auto it = opdrachten_.find(sql);
    if (it == opdrachten_.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
      }
      it = opdrachten_.emplace(sql, stmt).first;
    }
    return Opdracht(db_, it->second);
  }

  std::filesystem::path bestand_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> opdrachten_;
  // While a clean-up runs: what it asks whether to stop, and whether it did.
  const Opruimonderbreking* onderbreek_ = nullptr;
  bool onderbroken_ = false;
};

}  // namespace

std::unique_ptr<Opslag> open_sqlite_opslag(const std::filesystem::path& bestand, const Opruimvoortgang& voortgang,
                                           const Opruimonderbreking& onderbreek) {
  auto opslag = std::make_unique<SqliteOpslag>(bestand);
  if (!opslag->ruim_oude_rijen_op(voortgang, onderbreek)) return nullptr;
  return opslag;
}

std::uintmax_t sqlite_bestandsgrootte(const std::filesystem::path& bestand) {
  sqlite3* db = nullptr;
  if (sqlite3_open(bestand.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return std::filesystem::file_size(bestand);
}

}  // namespace torvel::dienst
