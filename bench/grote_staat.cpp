// Writes the state file of a long-time user, so that bench/stil.sh can let the program idle with
// it: torvel_grote_staat <data folder> <local folder> <days> <sites> [apps]. The lock secret is protected
// with the key in the local folder, where the program looks for it.

#include <chrono>
#include <cstdio>
#include <string>

#include "app/opslag.h"
#include "bench/grote_toestand.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "gebruik: %s <datamap> <lokale map> <dagen> <sites> [apps]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path data = argv[1];
  const std::filesystem::path lokaal = argv[2];
  const auto nu = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  const torvel::Toestand t = torvel::grote_toestand(std::stoi(argv[3]), std::stoi(argv[4]), nu, argc == 6 ? std::stoi(argv[5]) : 2);
  std::filesystem::create_directories(lokaal);
  torvel::Bescherming bescherming(lokaal / "beschermsleutel");
  const auto tekst = torvel::bestand_naar_json({t.kern.staat, t.bureaublad, t.boek, t.voorkeuren}, bescherming);
  if (!tekst) {
    std::fprintf(stderr, "%s\n", tekst.fout().c_str());
    return 1;
  }
  if (const auto fout = torvel::schrijf_atomair(data / "torvel.json", *tekst)) {
    std::fprintf(stderr, "%s\n", fout.message().c_str());
    return 1;
  }
  return 0;
}
