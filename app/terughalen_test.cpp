#include "app/terughalen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "app/opstelling.h"
#include "app/vensters.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using proef::Opstelling;

constexpr Handvat kVenster = 42;
constexpr Handvat kPopup = 43;
constexpr Handvat kAnder = 99;  // the window in front when the bring-back starts

// A desktop where the window of the shield's target is somewhere behind another program. The
// system lets it come in front at the `lukt_bij`-th request (0: never); every call is noted.
class NepVoorgrond final : public Voorgrond {
 public:
  Uitkomst<Handvat> venster_van_app(Handvat venster, std::uint32_t pid) override {
    noteer(tekst("van_app {} {}", venster, pid));
    return van_app;
  }
  bool is_venster(Handvat v) override { return bestaat.contains(v); }
  bool is_zichtbaar(Handvat v) override { return v != kPopup || popup_zichtbaar; }
  bool is_geminimaliseerd(Handvat) override { return minimaal; }
  Handvat wortel(Handvat v) override { return v; }
  Handvat laatste_popup(Handvat) override { return popup; }
  void herstel_async(Handvat v) override {
    noteer(tekst("herstel {}", v));
    if (herstel_lukt) minimaal = false;
  }
  bool staat_vooraan(Handvat v) override { return voorgrond == v || (voorgrond == kPopup && v == kVenster); }
  Handvat voorgrondvenster() override { return voorgrond; }
  bool zet_voorgrond(Handvat v) override {
    noteer(tekst("zet {}", v));
    if (++verzoeken == lukt_bij) voorgrond = v;
    return true;
  }
  void breng_naar_voren(Handvat v) override { noteer(tekst("naar_voren {}", v)); }
  void wissel_naar(Handvat v) override {
    noteer(tekst("wissel {}", v));
    if (wissel_lukt) voorgrond = v;
  }
  void lege_muisinvoer() override { noteer("muis"); }
  void alt_toets(bool neer) override { noteer(neer ? "alt neer" : "alt op"); }
  bool hangt(Handvat) override { return false; }
  std::uint32_t draad_van(Handvat v) override { return v == kAnder ? 2 : 1; }
  std::uint32_t eigen_draad() override { return 1; }
  bool koppel_invoer(std::uint32_t van, std::uint32_t naar, bool koppel) override {
    noteer(tekst("koppel {} {} {}", van, naar, koppel ? "aan" : "los"));
    return true;
  }
  std::uint64_t monotoon_ms() override { return tijd; }
  void slaap_ms(std::uint32_t ms) override { tijd += ms; }

  Uitkomst<Handvat> van_app = kVenster;
  std::set<Handvat> bestaat{kVenster, kPopup, kAnder};
  Handvat voorgrond = kAnder;
  Handvat popup = 0;
  bool popup_zichtbaar = true;
  bool minimaal = false;
  bool herstel_lukt = true;
  bool wissel_lukt = false;
  int lukt_bij = 1;
  int verzoeken = 0;
  std::uint64_t tijd = 0;
  std::vector<std::string> oproepen;

 private:
  void noteer(std::string oproep) { oproepen.push_back(std::move(oproep)); }
};

class Terughalen : public ::testing::Test {
 protected:
  Terughalen() {
    o.app->beheer<Voorgrond>(nep);
    toon_schildvenster(*o.app, SchildDoel{"Spel", VensterInfo{"spel.exe", "Spel", kVenster, 7, 255}, o.nu()});
  }

  std::vector<std::string> oproepen() const { return nep->oproepen; }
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
  EXPECT_THAT(oproepen(), ElementsAre("van_app 42 7", "zet 42"));
  EXPECT_TRUE(doel_weg());
  EXPECT_THAT(o.log(), Not(HasSubstr("terughalen mislukt")));
}

TEST_F(Terughalen, AlVooraanDoetNiets) {
  nep->voorgrond = kVenster;
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("van_app 42 7"));
}

TEST_F(Terughalen, ElkeManierDringtMeerAan) {
  nep->lukt_bij = 3;
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("van_app 42 7", "zet 42", "muis", "zet 42", "alt neer", "zet 42", "alt op"));
  EXPECT_LE(nep->tijd, 2 * 150 + 8u);  // two ways waited out their 150 ms
}

TEST_F(Terughalen, EenGeminimaliseerdVensterKomtEerstOmhoogEnDePopupKrijgtDeVoorgrond) {
  nep->minimaal = true;
  nep->popup = kPopup;
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("van_app 42 7", "herstel 42", "zet 43"));
}

TEST_F(Terughalen, EenOnzichtbarePopupTeltNiet) {
  nep->popup = kPopup;
  nep->popup_zichtbaar = false;
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("van_app 42 7", "zet 42"));
}

TEST_F(Terughalen, HerstellenWachtHoogstens400ms) {
  nep->minimaal = true;
  nep->herstel_lukt = false;
  haal_terug(*o.app, true);
  EXPECT_GE(nep->tijd, 400u);
  EXPECT_LT(nep->tijd, 408u + 150u);  // the restore wait, then the first way's wait
}

TEST_F(Terughalen, ViaInvoerKoppelingOfWissel) {
  nep->lukt_bij = 4;  // the request made with the input attached to the program in front
  haal_terug(*o.app, true);
  EXPECT_THAT(oproepen(), ElementsAre("van_app 42 7", "zet 42", "muis", "zet 42", "alt neer", "zet 42", "alt op",
                                      "koppel 1 2 aan", "naar_voren 42", "zet 42", "koppel 1 2 los"));

  nep->oproepen.clear();
  nep->verzoeken = 0;
  nep->voorgrond = kAnder;
  nep->lukt_bij = 0;
  nep->wissel_lukt = true;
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
  const Geval gevallen[] = {
      {"van een andere app", [](NepVoorgrond& n) { n.van_app = Fout{"het venster is niet meer van deze app"}; },
       "het venster is niet meer van deze app"},
      {"venster gesloten", [](NepVoorgrond& n) { n.bestaat.erase(kVenster); }, "het venster bestaat niet meer"},
      {"nul", [](NepVoorgrond& n) { n.van_app = Handvat{0}; }, "het venster bestaat niet meer"},
      {"het systeem weigert", [](NepVoorgrond& n) { n.lukt_bij = 0; },
       "Windows liet het venster niet naar voren komen"},
  };
  for (const auto& g : gevallen) {
    Opstelling o;
    auto nep = std::make_shared<NepVoorgrond>();
    g.zet(*nep);
    o.app->beheer<Voorgrond>(nep);
    toon_schildvenster(*o.app, SchildDoel{"Spel\n", VensterInfo{"spel.exe", "Spel\n", kVenster, 7, 255}, o.nu()});
    haal_terug(*o.app, true);
    EXPECT_THAT(o.log(), HasSubstr("WARN  Spel\\n terughalen mislukt: " + g.reden)) << g.naam;
    EXPECT_FALSE(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel.has_value(); })) << g.naam;
  }
}

TEST(TerughalenZonderBureaublad, HetVensterIsNietTeBereiken) {
  Opstelling o;
  toon_schildvenster(*o.app, SchildDoel{"Spel", VensterInfo{"spel.exe", "Spel", kVenster, 7, 255}, o.nu()});
  haal_terug(*o.app, true);
  EXPECT_FALSE(o.venster(kSchild)->zichtbaar);
  EXPECT_THAT(o.log(), HasSubstr("Spel terughalen mislukt: het venster bestaat niet meer"));
}

}  // namespace
}  // namespace torvel
