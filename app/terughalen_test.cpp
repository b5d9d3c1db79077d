/*
 * Tests haal_terug against a fake desktop that counts foreground requests and records every call
 * that acts. They check the order of the ever more insistent ways, the restore wait on a simulated
 * clock, which window gets the request, and that each failure becomes a warning while the shield
 * target is still cleared. The fixture registers one fake as the window, input and clock seams,
 * then shows the shield aimed at window 42 of process 7. Each test only changes the fake's fields
 * before calling haal_terug.
 */
#include "app/terughalen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/opstelling.h"
#include "app/vensters.h"
#include "platform/nep/processen.h"
#include "platform/windows/systeem.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using proef::Opstelling;

using windows::Hwnd;

constexpr Hwnd kVenster = 42;
constexpr Hwnd kPopup = 43;
constexpr Hwnd kAnder = 99;  // the window in front when the bring-back starts

// A desktop where the window of the shield's target is somewhere behind another program. The
// system lets it come in front at the `lukt_bij`-th request (0: never); every call that acts is
// noted.
class NepVoorgrond final : public windows::Vensterlijst, public windows::Invoer, public windows::Monotoon {
 public:
  void som_op(const std::function<bool(Hwnd)>&) override {}
  void som_kinderen_op(Hwnd, const std::function<bool(Hwnd)>&) override {}
  bool is_zichtbaar(Hwnd v) override { return v != kPopup || popup_zichtbaar; }
  int titel(Hwnd, int) override { return 0; }
  Hwnd eigenaar(Hwnd) override { return 0; }
  std::uint32_t uitgebreide_stijl(Hwnd) override { return 0; }
  std::optional<std::uint32_t> verhuld(Hwnd) override { return 0; }
  // Both 42 and its popup 43 report `pid`, 7 by default, matching the process in the shield
  // target; every other window reports 9.
  std::uint32_t proces_id(Hwnd v) override { return v == kVenster || v == kPopup ? pid : 9; }
  // Only kAnder runs on thread 2; eigen_draad also returns 1, so joining the input queue attaches
  // thread 1 to thread 2, as "koppel 1 2 aan" expects.
  std::uint32_t draad_id(Hwnd v) override { return v == kAnder ? 2 : 1; }
  bool bestaat(Hwnd v) override { return bestaande.contains(v); }
  Hwnd voorgrond() override { return vooraan; }
  // The popup's root owner is 42, so a popup target still resolves to window 42 as the root.
  Hwnd wortel_eigenaar(Hwnd v) override { return v == kPopup ? kVenster : v; }
  bool is_geminimaliseerd(Hwnd) override { return minimaal; }
  Hwnd laatste_popup(Hwnd) override { return popup; }
  std::u16string klassenaam(Hwnd, int) override { return {}; }
  std::uint32_t stijl(Hwnd) override { return 0; }
  std::optional<windows::Rechthoek> rechthoek(Hwnd) override { return std::nullopt; }
  std::optional<windows::Rechthoek> werkgebied(Hwnd) override { return std::nullopt; }
  std::optional<windows::Rechthoek> monitor(Hwnd) override { return std::nullopt; }
  std::u16string titeltekst(Hwnd, int) override { return {}; }
  // Never hanging, so the window in front always counts as answering and the input-join way is
  // taken.
  bool hangt(Hwnd, std::uint32_t) override { return false; }
  void toon_async(Hwnd v, windows::Tonen wat) override {
    if (wat != windows::Tonen::herstel) return;
    noteer(tekst("herstel {}", v));
    if (herstel_lukt) minimaal = false;
  }
  // Noted as "naar_voren", the name the tests expect from the input-join way.
  std::optional<std::uint32_t> naar_boven(Hwnd v) override {
    noteer(tekst("naar_voren {}", v));
    return std::nullopt;
  }
  // The counter rises on every request, and only the `lukt_bij`-th moves the foreground. With
  // lukt_bij 3, the third "zet 42" brings 42 in front; 0 never matches, since the first request
  // already counts as 1.
  bool zet_voorgrond(Hwnd v) override {
    noteer(tekst("zet {}", v));
    if (++verzoeken == lukt_bij) vooraan = v;
    return true;
  }
  void wissel_naar(Hwnd v) override {
    noteer(tekst("wissel {}", v));
    if (wissel_lukt) vooraan = v;
  }
  std::uint32_t eigen_draad() override { return 1; }
  bool koppel_invoer(std::uint32_t van, std::uint32_t naar, bool koppel) override {
    noteer(tekst("koppel {} {} {}", van, naar, koppel ? "aan" : "los"));
    return true;
  }

  // Only mouse and Alt events are noted; the whole list counts as sent.
  std::uint32_t stuur(const std::vector<windows::InvoerGebeurtenis>& lijst) override {
    for (const auto& g : lijst) {
      if (g.soort == windows::InvoerGebeurtenis::Soort::muis) {
        noteer("muis");
      } else if (g.toets == windows::kAltToets) {
        noteer(g.los ? "alt op" : "alt neer");
      }
    }
    return static_cast<std::uint32_t>(lijst.size());
  }
  bool ingedrukt(std::uint16_t) override { return false; }
  std::uint16_t scancode(std::uint16_t toets) override { return toets; }

  // Time moves only through slaap, so waits are exact simulated milliseconds, 8 per poll.
  std::uint64_t ms() override { return tijd; }
  void slaap(std::uint32_t ms) override { tijd += ms; }

  std::uint32_t pid = 7;
  std::set<Hwnd> bestaande{kVenster, kPopup, kAnder};
  Hwnd vooraan = kAnder;
  Hwnd popup = 0;
  bool popup_zichtbaar = true;
  bool minimaal = false;
  bool herstel_lukt = true;
  bool wissel_lukt = false;
  // By default the first request succeeds.
  int lukt_bij = 1;
  int verzoeken = 0;
  std::uint64_t tijd = 0;
  std::vector<std::string> oproepen;

 private:
  void noteer(std::string oproep) { oproepen.push_back(std::move(oproep)); }
};

// The seams with the fake for windows, input and clock, and an empty process list.
void beheer_bureau(schil::App& app, const std::shared_ptr<NepVoorgrond>& bureau) {
  windows::Systeem systeem;
  systeem.vensters = bureau;
  systeem.invoer = bureau;
  systeem.monotoon = bureau;
  systeem.processen = std::make_shared<nep::Processysteem>();
  app.beheer(std::make_shared<windows::Systeem>(std::move(systeem)));
}

class Terughalen : public ::testing::Test {
 protected:
  Terughalen() {
    beheer_bureau(*o.app, nep);
    // The target window 42 belongs to process 7, matching the fake's default `pid`.
    toon_schildvenster(*o.app, SchildDoel{"Spel", VensterInfo{"spel.exe", "Spel", kVenster, 7, 255}, o.nu()});
  }

  std::vector<std::string> oproepen() const { return nep->oproepen; }
  // True once haal_terug has taken the target out of the shared state.
  bool doel_weg() const {
    return !o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel.has_value(); });
  }

  Opstelling o;
  std::shared_ptr<NepVoorgrond> nep = std::make_shared<NepVoorgrond>();
};

TEST_F(Terughalen, ZonderVraagAlleenSchildWeg) {
  haal_terug(*o.app, false);
  EXPECT_FALSE(o.venster(kSchild)->zichtbaar);
  EXPECT_TRUE(doel_weg());
  EXPECT_THAT(oproepen(), IsEmpty());
}

TEST_F(Terughalen, DeEersteManierLukt) {
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("zet 42"));
  EXPECT_TRUE(doel_weg());
  EXPECT_THAT(o.log(), Not(HasSubstr("terughalen mislukt")));
}

TEST_F(Terughalen, AlVooraanDoetNiets) {
  nep->vooraan = kVenster;
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), IsEmpty());
}

TEST_F(Terughalen, ElkeManierDringtMeerAan) {
  nep->lukt_bij = 3;
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("zet 42", "muis", "zet 42", "alt neer", "zet 42", "alt op"));
  EXPECT_LE(nep->tijd, 2 * 150 + 8u);  // two ways waited out their 150 ms
}

TEST_F(Terughalen, EenGeminimaliseerdVensterKomtEerstOmhoogEnDePopupKrijgtDeVoorgrond) {
  nep->minimaal = true;
  nep->popup = kPopup;
  haal_terug(*o.app, true);
  // The popup exists and is visible, so it gets the request, while the restore goes to its root
  // 42.
  EXPECT_THAT(oproepen(), ElementsAre("herstel 42", "zet 43"));
}

TEST_F(Terughalen, EenOnzichtbarePopupTeltNiet) {
  nep->popup = kPopup;
  nep->popup_zichtbaar = false;
  haal_terug(*o.app, true);
  // With the popup hidden, the request goes to the root window 42.
  EXPECT_THAT(oproepen(), ElementsAre("zet 42"));
}

TEST_F(Terughalen, HerstellenWachtHoogstens400ms) {
  nep->minimaal = true;
  // The window never leaves the minimised state, so the restore wait runs its full 400 ms before
  // the first way.
  nep->herstel_lukt = false;
  haal_terug(*o.app, true);
  EXPECT_GE(nep->tijd, 400u);
  EXPECT_LT(nep->tijd, 408u + 150u);  // the restore wait, then the first way's wait
}

TEST_F(Terughalen, ViaInvoerKoppelingOfWissel) {
  nep->lukt_bij = 4;  // the request made with the input attached to the program in front
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("zet 42", "muis", "zet 42", "alt neer", "zet 42", "alt op",
                                      "koppel 1 2 aan", "naar_voren 42", "zet 42", "koppel 1 2 los"));

  // Resets the fake for a second run: the count restarts, kAnder is in front again, no request
  // ever succeeds, and only the system's own switch moves the foreground.
  nep->oproepen.clear();
  nep->verzoeken = 0;
  nep->vooraan = kAnder;
  nep->lukt_bij = 0;
  nep->wissel_lukt = true;
  // The first haal_terug took the target out, so the shield is shown again.
  toon_schildvenster(*o.app, SchildDoel{"Spel", VensterInfo{"spel.exe", "Spel", kVenster, 7, 255}, o.nu()});
  haal_terug(*o.app, true);
  EXPECT_EQ(oproepen().back(), "wissel 42");
  EXPECT_THAT(o.log(), Not(HasSubstr("terughalen mislukt")));
}

TEST_F(Terughalen, MislukkingenZijnWaarschuwingen) {
  struct Geval {
    const char* naam;
    std::function<void(NepVoorgrond&)> zet;
    std::string reden;
  };
  // Each case builds a fresh setup and fake, since one haal_terug clears the target.
  const Geval gevallen[] = {
      {"van een andere app", [](NepVoorgrond& n) { n.pid = 8; }, "het venster is niet meer van deze app"},
      {"venster gesloten", [](NepVoorgrond& n) { n.bestaande.erase(kVenster); }, "het venster bestaat niet meer"},
      {"het systeem weigert", [](NepVoorgrond& n) { n.lukt_bij = 0; },
       "Windows liet het venster niet naar voren komen"},
  };
  for (const auto& g : gevallen) {
    Opstelling o;
    auto nep = std::make_shared<NepVoorgrond>();
    g.zet(*nep);
    beheer_bureau(*o.app, nep);
    // The name carries a newline, which the warning shows escaped as \n.
    toon_schildvenster(*o.app, SchildDoel{"Spel\n", VensterInfo{"spel.exe", "Spel\n", kVenster, 7, 255}, o.nu()});
    haal_terug(*o.app, true);
    EXPECT_THAT(o.log(), HasSubstr("WARN  Spel\\n terughalen mislukt: " + g.reden)) << g.naam;
    EXPECT_FALSE(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel.has_value(); })) << g.naam;
  }
}

// No Systeem is registered, so the window counts as gone and no window call is made.
TEST(TerughalenZonderBureaublad, HetVensterIsNietTeBereiken) {
  Opstelling o;
  toon_schildvenster(*o.app, SchildDoel{"Spel", VensterInfo{"spel.exe", "Spel", kVenster, 7, 255}, o.nu()});
  haal_terug(*o.app, true);
  EXPECT_FALSE(o.venster(kSchild)->zichtbaar);
  EXPECT_THAT(o.log(), HasSubstr("Spel terughalen mislukt: het venster bestaat niet meer"));
}

}  // namespace
}  // namespace torvel
