#include "dienst/argumenten.h"

#include <charconv>

#include "kern/tekst.h"

namespace torvel::dienst {

std::string gebruik() {
  return "gebruik: torvel-dienst [opties]\n"
         "  --adres ADRES         het adres om op te luisteren (standaard 127.0.0.1; zonder certificaat alleen "
         "loopback)\n"
         "  --poort POORT         de poort om op te luisteren (standaard 8470; 0 kiest een vrije)\n"
         "  --database BESTAND    het SQLite-bestand met de vuren (standaard torvel-dienst.db)\n"
         "  --certificaat PEM     de certificaatketen voor https (samen met --sleutel)\n"
         "  --sleutel PEM         de privésleutel bij het certificaat\n"
         "  -h, --help            dit overzicht\n";
}

Argumenten lees_argumenten(std::span<const std::string_view> args) {
  DienstOpties opties;
  opties.server.poort = 8470;
  const auto onbekend = [](std::string_view arg) {
    return Argumenten{.code = 2, .fout = tekst("onbekend argument: {}\n", arg) + gebruik()};
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") return Argumenten{.code = 0, .uit = gebruik()};
    if (i + 1 >= args.size()) return onbekend(arg);
    const std::string_view waarde = args[++i];
    if (arg == "--adres") {
      opties.server.adres = waarde;
    } else if (arg == "--poort") {
      std::uint16_t poort = 0;
      const auto [rest, fout] = std::from_chars(waarde.data(), waarde.data() + waarde.size(), poort);
      if (fout != std::errc() || rest != waarde.data() + waarde.size()) {
        return Argumenten{.code = 2, .fout = tekst("geen poort: {}\n", waarde) + gebruik()};
      }
      opties.server.poort = poort;
    } else if (arg == "--database") {
      opties.database = waarde;
    } else if (arg == "--certificaat") {
      opties.server.certificaat = std::string(waarde);
    } else if (arg == "--sleutel") {
      opties.server.sleutel = std::string(waarde);
    } else {
      return onbekend(arg);
    }
  }
  return Argumenten{.opties = std::move(opties)};
}

}  // namespace torvel::dienst
