/*
 * Parses the torvel-dienst command line into either the options for the server and its database,
 * or an immediate exit. Help exits with code 0 and the usage text on standard output. Bad input
 * exits with code 2 and a message on standard error, followed by the usage text except for a
 * refused certificate option. Every option other than help takes exactly one following value. The
 * conflict between a socket and a TCP address is checked only after all arguments have been read.
 */
#include "dienst/argumenten.h"

#include <charconv>

#include "kern/tekst.h"

namespace torvel::dienst {

std::string gebruik() {
  return "gebruik: torvel-dienst [opties]\n"
         "  --adres ADRES         het loopback-adres om op te luisteren (standaard 127.0.0.1)\n"
         "  --poort POORT         de poort om op te luisteren (standaard 8470; 0 kiest een vrije)\n"
         "  --socket PAD          luister alleen op deze Unix-socket, voor nginx ervoor (niet samen met\n"
         "                        --poort of --adres); de dienst leest het adres van de client daar uit X-Real-IP\n"
         "  --socketgroep GROEP   de socket is ook voor deze groep (modus 0660): die van de werkers van nginx\n"
         "  --database BESTAND    het SQLite-bestand met de vuren (standaard torvel-dienst.db)\n"
         "  -h, --help            dit overzicht\n"
         "  --voorbereiden ...    voor scripts/dienst.sh: gaat de map van nginx en die van de database na en\n"
         "                        maakt wat ontbreekt (als root zonder een link te volgen die een ander legde)\n"
         "  --nginx-conf ...      voor scripts/dienst.sh: zet standaardinvoer als nginx.conf in --map\n"
         "https en de grenzen per verbinding horen bij nginx: zie scripts/dienst.sh\n";
}

Argumenten lees_argumenten(std::span<const std::string_view> args) {
  DienstOpties opties;
  opties.server.poort = 8470;
  // Needed because the port already holds 8470 before parsing, so its value alone cannot show
  // whether --poort or --adres was given.
  bool poortGegeven = false;  // --poort or --adres
  const auto onbekend = [](std::string_view arg) {
    return Argumenten{.code = 2, .fout = tekst("onbekend argument: {}\n", arg) + gebruik()};
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Checked before looking for a value, so help wins wherever it appears: after valid options,
    // or before ones that would be refused.
    if (arg == "--help" || arg == "-h") return Argumenten{.code = 0, .uit = gebruik()};
    // Any other argument in last position, including a known option without its value, is reported
    // as unknown: "--database" alone gives "onbekend argument: --database".
    if (i + 1 >= args.size()) return onbekend(arg);
    const std::string_view waarde = args[++i];
    if (arg == "--adres") {
      opties.server.adres = waarde;
      poortGegeven = true;
    } else if (arg == "--poort") {
      std::uint16_t poort = 0;
      // from_chars into a uint16_t rejects out-of-range values such as 70000, and the check on
      // rest rejects trailing characters such as "80a". "0" is accepted.
      const auto [rest, fout] = std::from_chars(waarde.data(), waarde.data() + waarde.size(), poort);
      if (fout != std::errc() || rest != waarde.data() + waarde.size()) {
        return Argumenten{.code = 2, .fout = tekst("geen poort: {}\n", waarde) + gebruik()};
      }
      opties.server.poort = poort;
      poortGegeven = true;
    } else if (arg == "--socket") {
      if (waarde.empty()) return Argumenten{.code = 2, .fout = "geen socketpad\n" + gebruik()};
      opties.server.socketPad = std::string(waarde);
    } else if (arg == "--socketgroep") {
      if (waarde.empty()) return Argumenten{.code = 2, .fout = "geen groep\n" + gebruik()};
      opties.server.socketGroep = std::string(waarde);
    } else if (arg == "--database") {
      opties.database = waarde;
    } else if (arg == "--certificaat" || arg == "--sleutel") {
      // Refused rather than ignored: whoever gives a certificate expects https, which only the
      // proxy in front speaks now.
      return Argumenten{.code = 2,
                        .fout = tekst("{} hoort bij nginx: de dienst spreekt zelf geen https, start hem met "
                                      "scripts/dienst.sh {} {}\n",
                                      arg, arg, waarde)};
    } else {
      return onbekend(arg);
    }
  }
  // A port beside the socket would be a way in around nginx: its limits hold only for what comes
  // through it.
  if (poortGegeven && opties.server.socketPad) {
    return Argumenten{.code = 2, .fout = "--socket gaat niet samen met --poort of --adres: achter nginx luistert de "
                                          "dienst alleen op zijn socket\n" + gebruik()};
  }
  return Argumenten{.opties = std::move(opties)};
}

}  // namespace torvel::dienst
