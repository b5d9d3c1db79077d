// Packs a built front end into a C++ source: every file under the given folder becomes one
// Brotli stream under its path key ("/" and its path inside the folder), and every script gets
// the fingerprint that the pages' policy names. Runs at build time:
//
//   torvel_inpakker <front-end folder> <output .cpp> [function name]
//
// The function that returns the table is `ingebouwde_middelen` unless another name is given.
//
// It refuses a front end without "/index.html" and a page with a script written inside it: the
// policy allows scripts from files only.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/beleid.h"
#include "config/inpakker/comprimeer.h"
#include "config/vingerafdruk.h"
#include "kern/tekst.h"

namespace {

namespace fs = std::filesystem;

struct Bestand {
  std::string sleutel;
  std::string bytes;
};

// A C++ string literal of any bytes: octal escapes for everything but plain printable ASCII.
std::string als_literal(const std::string& s) {
  std::string uit = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\' && c != '?') {
      uit += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      uit += escape;
    }
  }
  return uit + "\"";
}

int fout(const std::string& zin) {
  std::fprintf(stderr, "torvel_inpakker: %s\n", zin.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    return fout("gebruik: torvel_inpakker <map van de voorkant> <uitvoer.cpp> [functienaam]");
  }
  const std::string functie = argc == 4 ? argv[3] : "ingebouwde_middelen";
  const fs::path map = argv[1];
  std::error_code ec;
  std::vector<Bestand> bestanden;
  for (auto it = fs::recursive_directory_iterator(map, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) {
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      return fout("kan " + it->path().string() + " niet lezen");
    }
    bestanden.push_back({"/" + it->path().lexically_relative(map).generic_string(),
                         std::move(bytes)});
  }
  if (ec) {
    return fout("kan " + map.string() + " niet lezen: " + ec.message());
  }
  std::sort(bestanden.begin(), bestanden.end(),
            [](const Bestand& a, const Bestand& b) { return a.sleutel < b.sleutel; });
  if (std::none_of(bestanden.begin(), bestanden.end(),
                   [](const Bestand& b) { return b.sleutel == "/index.html"; })) {
    return fout(map.string() + " heeft geen index.html");
  }

  std::ostringstream gegevens;
  std::ostringstream tabel;
  std::vector<std::string> hashes;
  for (std::size_t i = 0; i < bestanden.size(); ++i) {
    const Bestand& b = bestanden[i];
    const std::string naam = torvel::ascii_klein(b.sleutel);
    if (naam.ends_with(".html") && torvel::heeft_ingebed_script(b.bytes)) {
      return fout(b.sleutel + " bevat een script in de pagina zelf; het beleid staat alleen "
                              "scripts uit een eigen bestand toe");
    }
    const std::string compact = torvel::comprimeer(b.bytes);
    if (compact.empty()) {
      return fout("kan " + b.sleutel + " niet comprimeren");
    }
    gegevens << "constexpr unsigned char kGegevens" << i << "[] = {";
    for (std::size_t j = 0; j < compact.size(); ++j) {
      gegevens << (j % 24 == 0 ? "\n    " : "")
               << static_cast<unsigned>(static_cast<unsigned char>(compact[j])) << ",";
    }
    gegevens << "\n};\n";
    tabel << "    Middel{" << als_literal(b.sleutel) << ", kGegevens" << i << ", " << b.bytes.size()
          << "},\n";
    if (naam.ends_with(".js") || naam.ends_with(".mjs")) {
      hashes.push_back(torvel::script_hash(b.bytes));
    }
  }

  std::ostringstream bron;
  bron << "// Made by torvel_inpakker from the built front end. Do not edit.\n\n"
       << "#include <array>\n\n#include \"config/middelen.h\"\n\nnamespace torvel {\nnamespace {\n\n"
       << gegevens.str() << "\nconstexpr std::array<Middel, " << bestanden.size()
       << "> kTabel = {\n" << tabel.str() << "};\n\nconstexpr std::array<std::string_view, "
       << hashes.size() << "> kScriptHashes = {\n";
  for (const std::string& h : hashes) {
    bron << "    " << als_literal(h) << ",\n";
  }
  bron << "};\n\n}  // namespace\n\nMiddelen " << functie
       << "() { return Middelen(kTabel, kScriptHashes); }\n\n}  // namespace torvel\n";

  const fs::path doel = argv[2];
  const fs::path tijdelijk = doel.string() + ".tmp";
  {
    std::ofstream uit(tijdelijk, std::ios::binary | std::ios::trunc);
    uit << bron.str();
    if (!uit.flush()) {
      return fout("kan " + tijdelijk.string() + " niet schrijven");
    }
  }
  fs::rename(tijdelijk, doel, ec);
  if (ec) {
    return fout("kan " + doel.string() + " niet schrijven: " + ec.message());
  }
  return 0;
}
