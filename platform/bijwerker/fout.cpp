/*
 * Maps each failure kind to one of three sentences for the user: connection trouble, a package
 * that arrived wrong and was not installed, or a general failure for every other kind.
 */
#include "platform/bijwerker/fout.h"

namespace torvel::bijwerker {

std::string_view zin_voor_gebruiker(FoutSoort soort) {
  switch (soort) {
    case FoutSoort::verbinding:
    case FoutSoort::status:
      return "Geen verbinding. Probeer het zo nog eens.";
    case FoutSoort::handtekening:
    case FoutSoort::handtekening_tekst:
    case FoutSoort::andere_versie:
    case FoutSoort::geen_versie:
      return "De nieuwe versie kwam niet goed binnen en is niet geïnstalleerd. Probeer het later "
             "nog eens.";
    default:
      return "Bijwerken lukte niet. Probeer het later nog eens.";
  }
}

}  // namespace torvel::bijwerker
