// A database as an older service left it: a group with one device, and the rows of devices that
// joined it and were removed, which that service kept (with their tokens); with a third number, as
// many devices that stay, each in a group of its own. The service cleans those
// up when it opens such a file; bench/dienst_opstart.sh and tests/dienst measure and try that start.
// Adds to the database (made when missing), so that a file the service made keeps its owner.
//
//   torvel_oude_dienst <database> <removed devices> [devices that stay]
//
// Prints the group's own device as JSON ({"vuur", "apparaat", "token"}) on standard output.

#include <fmt/core.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "dienst/dienst.h"

namespace {

using Json = nlohmann::json;
using namespace torvel::dienst;

constexpr std::int64_t kNu = 1'765'711'800'000;

// Ids and token hashes as the service makes them (random hex), so that their indexes are as an
// older service left them; in one transaction, with the file's pages in memory.
constexpr const char* kVerwijderd = R"(
PRAGMA cache_size = -262144;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1 + ?4)
INSERT INTO apparaat SELECT lower(hex(randomblob(12))), CASE WHEN i < ?1 THEN ?2 ELSE lower(hex(randomblob(12))) END,
  CASE WHEN i < ?1 THEN 'iPhone van een oud lid' ELSE 'iPhone' END, 'ios', lower(hex(randomblob(32))), ?3 + i, i < ?1
  FROM n;
COMMIT;)";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fmt::print(stderr, "gebruik: torvel_oude_dienst <database> <verwijderde apparaten> [apparaten die blijven]\n");
    return 2;
  }
  const std::filesystem::path bestand = argv[1];
  const std::int64_t aantal = std::atoll(argv[2]);
  const std::int64_t blijven = argc == 4 ? std::atoll(argv[3]) : 0;
  Json eigen;
  {
    Dienst d(open_sqlite_opslag(bestand));
    const DienstAntwoord a = d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"Laptop","platform":"windows"})",
                                         "198.51.100.1", kNu});
    eigen = Json::parse(a.lichaam);
  }
  sqlite3* db = nullptr;
  const char* rest = kVerwijderd;
  bool goed = sqlite3_open(bestand.c_str(), &db) == SQLITE_OK;
  while (goed && *rest != '\0') {
    sqlite3_stmt* stmt = nullptr;
    goed = sqlite3_prepare_v2(db, rest, -1, &stmt, &rest) == SQLITE_OK;
    if (!goed || stmt == nullptr) break;
    if (sqlite3_bind_parameter_count(stmt) > 0) {
      sqlite3_bind_int64(stmt, 1, aantal);
      sqlite3_bind_text(stmt, 2, eigen["vuur"].get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 3, kNu);
      sqlite3_bind_int64(stmt, 4, blijven);
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {}
    goed = sqlite3_finalize(stmt) == SQLITE_OK;
  }
  if (!goed) {
    fmt::print(stderr, "torvel_oude_dienst: {}\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  sqlite3_close(db);
  fmt::print("{}\n", Json{{"vuur", eigen["vuur"]}, {"apparaat", eigen["apparaat"]}, {"token", eigen["token"]}}.dump());
  return 0;
}
