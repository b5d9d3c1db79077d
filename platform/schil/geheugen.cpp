/*
 * Gives the in-memory shell its notification and start-at-login parts, and assembles the whole
 * shell around one shared Journaal. Each call first writes its line to the journal. When a failure
 * is armed for that operation it is returned and the state stays untouched; otherwise the change
 * is made under the part's own mutex.
 */
#include "platform/schil/geheugen.h"

#include "kern/tekst.h"

namespace torvel::schil {

GeheugenMeldingen::GeheugenMeldingen(std::shared_ptr<Journaal> journaal)
    : journaal_(std::move(journaal)) {}

Gelukt GeheugenMeldingen::toon(const std::string& titel, const std::string& tekst) {
  // The journal line joins title and text with a bar, e.g. "melding.toon Update|Klaar".
  if (auto fout = noteer(journaal_.get(), "melding.toon", torvel::tekst("{}|{}", titel, tekst))) {
    return *fout;
  }
  std::lock_guard lock(mutex_);
  getoond_.push_back({titel, tekst});
  return {};
}

std::vector<GetoondeMelding> GeheugenMeldingen::getoond() const {
  std::lock_guard lock(mutex_);
  return getoond_;
}

GeheugenMeestarten::GeheugenMeestarten(std::shared_ptr<Journaal> journaal, bool aan)
    : journaal_(std::move(journaal)), aan_(aan) {}

Gelukt GeheugenMeestarten::zet(const char* bewerking, bool aan) {
  if (auto fout = noteer(journaal_.get(), bewerking, {})) return *fout;
  std::lock_guard lock(mutex_);
  aan_ = aan;
  return {};
}

Gelukt GeheugenMeestarten::zet_aan() { return zet("meestarten.zet_aan", true); }

Gelukt GeheugenMeestarten::zet_uit() { return zet("meestarten.zet_uit", false); }

Resultaat<bool> GeheugenMeestarten::is_aan() const {
  if (auto fout = noteer(journaal_.get(), "meestarten.is_aan", {})) return *fout;
  std::lock_guard lock(mutex_);
  return aan_;
}

GeheugenSchil maak_geheugen_schil(GeheugenOpties opties) {
  auto journaal = std::make_shared<Journaal>();
  // The same journal goes to bouw_schil and to both parts, so one record holds the calls of all of
  // them.
  return GeheugenSchil{
      {bouw_schil(
          std::move(opties.monitoren), journaal, std::make_unique<GeheugenMeldingen>(journaal),
          std::make_unique<GeheugenMeestarten>(journaal, opties.meestarten_aan), opties.taken)},
      journaal};
}

}  // namespace torvel::schil
