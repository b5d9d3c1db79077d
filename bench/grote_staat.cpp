// Writes the state file of a long-time user, so that bench/stil.sh can let the program idle with
// it: torvel_grote_staat <data folder> <local folder> <days> <sites> [apps]. The lock secret is protected
// with the key in the local folder, where the program looks for it.

#include <cstdio>
#include <string>

#include "bench/grote_toestand.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "gebruik: %s <datamap> <lokale map> <dagen> <sites> [apps]\n", argv[0]);
    return 2;
  }
  const int apps = argc == 6 ? std::stoi(argv[5]) : 2;
  if (const auto fout = torvel::schrijf_grote_staat(argv[1], argv[2], std::stoi(argv[3]), std::stoi(argv[4]), apps)) {
    std::fprintf(stderr, "%s\n", fout->c_str());
    return 1;
  }
  return 0;
}
