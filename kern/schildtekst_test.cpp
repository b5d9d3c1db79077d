/*
 * Table-driven tests of schild_tekst and of its JSON form. Each Geval holds a setup function for a
 * default Staat, the expected whole SchildTekst, and the call arguments, most with defaults.
 * controleer runs the setup, calls schild_tekst at one fixed Monday morning in the Amsterdam zone
 * and compares the whole struct. On a mismatch it prints the case name. The helpers build the
 * expected open and locked texts by hand and put a state into a burning round or schedule mode.
 */
#include "kern/schildtekst.h"

#include <functional>

#include <gtest/gtest.h>

#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::kMinuut;
using test::utc;
using test::vak;

// Monday 2026-03-23 10:00 in Amsterdam (CET).
const Tijd kMaandagNegen = utc(2026, 3, 23, 9);

// Rebuilds the open text literally instead of calling slot_open_tekst, so a change in that
// function shows up as a failing comparison.
SchildTekst open_voor(const char* naam) {
  return SchildTekst{"Het slot is open", std::string("Je kunt verder naar ") + naam + ".", "Blijf hier",
                     Actie{ActieSoort::verder, "Ga verder"}, true};
}

// The title is fixed for the default target name, so a case that uses op_slot must keep the
// default `doel`.
SchildTekst op_slot(std::string ondertitel, std::optional<Actie> actie = std::nullopt) {
  return SchildTekst{"YouTube staat op slot", std::move(ondertitel), "Oké", std::move(actie), false};
}

// Sets both round times, with the start 25 minutes before `eind`, so the round counts as burning
// until `eind`.
void brandt(Staat& s, Tijd eind) {
  s.phase = Fase::burning;
  s.roundStartedAt = eind - 25 * kMinuut;
  s.roundEndsAt = eind;
}

// Switches the lock to schedule mode with the given escape and opening times, replacing any
// opening times set earlier.
void schema(Staat& s, Uitweg uitweg, std::vector<Tijdvak> tijdvakken) {
  s.config.slotModus = SlotModus::schema;
  s.config.uitweg = uitweg;
  s.config.tijdvakken = std::move(tijdvakken);
}

// Defaults: the default target name, not a safety-net target, Bereik::altijd and lighting allowed.
// Positional initialisers must follow this field order.
struct Geval {
  const char* naam;
  std::function<void(Staat&)> opzet;
  SchildTekst tekst;
  const char* doel = "YouTube";
  bool vangnet_doel = false;
  Bereik bereik = Bereik::altijd;
  bool mag_ontsteken = true;
};

void controleer(const Geval& g) {
  // A fresh default Staat for each case keeps one case's setup from leaking into the next.
  Staat s;
  // The setup runs before schild_tekst, so it can set any field the text depends on.
  g.opzet(s);
  EXPECT_EQ(schild_tekst(s, g.doel, g.vangnet_doel, g.bereik, g.mag_ontsteken, kMaandagNegen, test::amsterdam()), g.tekst)
      << g.naam;
}

TEST(SchildTekst, VangnetNaamEnBereik) {
  const auto niets = [](Staat&) {};
  const auto net_aan = [](Staat& s) { s.config.vangnet = true; };
  const std::string vangnet_uitleg =
      "Je vangnet houdt 18+ websites afgesloten. Dat heb je zelf zo ingesteld; uitzetten kan alleen met 24 uur "
      "bedenktijd.";
  // Whitespace including a no-break space trims to "Dit", and surrounding whitespace is trimmed
  // off a real name. An unlock ending 1 ms after now keeps the lock open. The net being off opens
  // a safety-net target even during a round, and bereik ronde without a round opens the lock in
  // both modes.
  const Geval gevallen[] = {
      {"naam van alleen witruimte", [](Staat& s) { s.scrollEndsAt = kMaandagNegen + 1; }, open_voor("Dit"), "  \t\u00a0"},
      {"naam wordt getrimd", niets,
       op_slot("Je scroll-tegoed is op. Eén focusronde van 25 min levert 10 min op. De vlam wacht op je.",
               Actie{ActieSoort::ontsteek, "Ontsteek de vlam · 25 min"}),
       " YouTube\n"},
      {"vangnet uit, ook in een ronde", [](Staat& s) { brandt(s, kMaandagNegen + kMinuut); }, open_voor("site.xxx"),
       "site.xxx", true},
      {"vangnet aan", net_aan, {"site.xxx blijft dicht", vangnet_uitleg, "Oké", std::nullopt, false}, "site.xxx",
       true},
      {"vangnet gaat morgen uit",
       [](Staat& s) {
         // Turning the net on is what makes the switch-off time show at all.
         s.config.vangnet = true;
         // 07:05 UTC the next day is 08:05 in CET, which the text shows as "morgen 08:05".
         s.vangnetUitVanaf = utc(2026, 3, 24, 7, 5);
       },
       {"site.xxx blijft dicht", vangnet_uitleg + " Het gaat uit op morgen 08:05.", "Oké", std::nullopt, false},
       "site.xxx", true},
      {"vangnet aan met tegoed en bereik ronde",
       [](Staat& s) {
         // The net is on here, so credit, a running unlock and bereik ronde must all leave the
         // target shut with the plain net text.
         s.config.vangnet = true;
         s.tegoedSeconds = 1000;
         // An unlock running one minute past now would open a normal target, but it does not open
         // this one.
         s.scrollEndsAt = kMaandagNegen + kMinuut;
       },
       {"site.xxx blijft dicht", vangnet_uitleg, "Oké", std::nullopt, false}, "site.xxx", true, Bereik::ronde},
      {"bereik ronde zonder ronde, verdienen", niets, open_voor("YouTube"), "YouTube", false, Bereik::ronde},
      {"bereik ronde zonder ronde, schema", [](Staat& s) { schema(s, Uitweg::kluis, {vak({1}, 0, 60)}); },
       open_voor("YouTube"), "YouTube", false, Bereik::ronde},
      {"ontgrendeling loopt", [](Staat& s) { s.scrollEndsAt = kMaandagNegen + 1; }, open_voor("YouTube")},
  };
  // Each case runs on its own, and its name is printed on failure.
  for (const auto& g : gevallen) controleer(g);
}

TEST(SchildTekst, BrandendeRonde) {
  // Returns a setup function that captures the end time, so each case can use a different
  // remaining time.
  const auto ronde = [](Tijd eind) { return [eind](Staat& s) { brandt(s, eind); }; };
  const auto brandend = [](const char* duur) {
    return SchildTekst{"De vlam brandt", std::string("Nog ") + duur + " focus. YouTube wacht wel tot je ronde klaar is.",
                       "Terug naar focus", std::nullopt, false};
  };
  // Remaining time is shown rounded up with a floor of one minute: 30 s and 1 ms show as "1 min",
  // 61 s as "2 min" and 75 minutes as "1 u 15 m". A round whose end equals now no longer shows as
  // burning and falls through to the earning text.
  const Geval gevallen[] = {
      {"30 s over", ronde(kMaandagNegen + 30'000), brandend("1 min")},
      {"61 s over", ronde(kMaandagNegen + 61'000), brandend("2 min")},
      {"1 ms over", ronde(kMaandagNegen + 1), brandend("1 min")},
      {"uur en kwart", ronde(kMaandagNegen + 75 * kMinuut), brandend("1 u 15 m")},
      {"bereik ronde", ronde(kMaandagNegen + 30'000), brandend("1 min"), "YouTube", false, Bereik::ronde},
      // A round whose end has come but which the time step has not ended no longer shuts the lock
      // as a round: in verdienen the lock is shut as always.
      {"eindtijd gekomen", ronde(kMaandagNegen),
       op_slot("Je scroll-tegoed is op. Eén focusronde van 25 min levert 10 min op. De vlam wacht op je.")},
  };
  for (const auto& g : gevallen) controleer(g);
}

TEST(SchildTekst, Verdienen) {
  // Returns a setup that sets the credit and, by default, puts the flame at the hearth.
  const auto tegoed = [](std::int64_t seconden, Fase fase = Fase::atHearth) {
    return [seconden, fase](Staat& s) {
      s.tegoedSeconds = seconden;
      s.phase = fase;
    };
  };
  // The subtitle for spent credit with the default settings: 25 focus minutes earn 10.
  const std::string op = "Je scroll-tegoed is op. Eén focusronde van 25 min levert 10 min op. De vlam wacht op je.";
  const Actie ontsteek{ActieSoort::ontsteek, "Ontsteek de vlam · 25 min"};
  // 700 s is listed as 11 min, but one unlock offers only 5 min. Exactly 60 s still unlocks, while
  // 59 s counts as spent. A carried flame still gets the light action, and disallowed lighting
  // removes it. A waiting reward with no credit points to the reward and offers no action.
  const Geval gevallen[] = {
      {"700 s", tegoed(700),
       op_slot("Je hebt 11 min scroll-tegoed. Verzilver het hier, of laat het staan.",
               Actie{ActieSoort::ontgrendel, "Ontgrendel 5 min"})},
      {"60 s", tegoed(60),
       op_slot("Je hebt 1 min scroll-tegoed. Verzilver het hier, of laat het staan.",
               Actie{ActieSoort::ontgrendel, "Ontgrendel 1 min"})},
      {"beloning wacht, met tegoed", tegoed(150, Fase::awaitingHearth),
       op_slot("Je ronde is klaar; er wacht nog een beloning op je. Je hebt 2 min scroll-tegoed. Verzilver het hier, "
               "of laat het staan.",
               Actie{ActieSoort::ontgrendel, "Ontgrendel 2 min"})},
      {"59 s, aan de haard", tegoed(59), op_slot(op, ontsteek)},
      {"onderweg", tegoed(0, Fase::carried), op_slot(op, ontsteek)},
      {"mag niet ontsteken", tegoed(0), op_slot(op), "YouTube", false, Bereik::altijd, false},
      {"beloning wacht, zonder tegoed", tegoed(0, Fase::awaitingHearth),
       op_slot("Je scroll-tegoed is op, maar je ronde is klaar: haal je beloning op in Torvel.")},
      {"instellingen uit een bestand worden begrensd",
       [](Staat& s) {
         // Zero focus minutes is raised to 1 in both the subtitle and the action label.
         s.config.focusMinutes = 0;
         // 1000 earn minutes is capped at 120.
         s.config.earnMinutes = 1000;
       },
       op_slot("Je scroll-tegoed is op. Eén focusronde van 1 min levert 120 min op. De vlam wacht op je.",
               Actie{ActieSoort::ontsteek, "Ontsteek de vlam · 1 min"})},
  };
  // Every case runs with the default credit of zero unless its setup sets it.
  for (const auto& g : gevallen) controleer(g);
}

TEST(SchildTekst, Schema) {
  // Opening times relative to Monday 10:00 local.
  const Tijdvak vandaag_14 = vak({2}, 840, 900);      // today 14:00
  // By the comments beside them, day 2 is the test's Monday, 3 the Tuesday and 7 the Saturday; the
  // other two numbers are the start and end minute of the day.
  const Tijdvak morgen_9 = vak({3}, 540, 600);        // Tuesday 09:00
  const Tijdvak zaterdag_9 = vak({7}, 540, 600);      // Saturday 09:00
  // Covers the test time (10:00 local), so this opening time is in effect and the lock is open.
  const Tijdvak nu_open = vak({2}, 540, 660);         // 09:00-11:00 today
  // With no keys taken today a key costs 3 sums.
  const Actie drie{ActieSoort::sleutel, "Haal een sleutel · 3 sommen"};
  // A strict escape with no waiting time behaves like sums. A strict escape with a pending key
  // time shows that time and no action. The vault gives no action. An opening time of only five
  // minutes is treated as no opening time. Six keys taken today raise the cost to 17 sums.
  const Geval gevallen[] = {
      {"sommen, vandaag", [&](Staat& s) { schema(s, Uitweg::sommen, {vandaag_14}); },
       op_slot("Open om 14:00. Eerder erbij? Los 3 sommen op voor een sleutel.", drie)},
      {"streng zonder wachttijd als sommen", [&](Staat& s) { schema(s, Uitweg::streng, {morgen_9}); },
       op_slot("Open om morgen 09:00. Eerder erbij? Los 3 sommen op voor een sleutel.", drie)},
      {"streng, wachten",
       [&](Staat& s) {
         schema(s, Uitweg::streng, {zaterdag_9});
         // The next key is possible 20 minutes after now, shown in local time as "10:20".
         s.volgendeSleutelVanaf = kMaandagNegen + 20 * kMinuut;
       },
       op_slot("Open om za 09:00. Volgende sleutel vanaf 10:20.")},
      {"kluis", [&](Staat& s) { schema(s, Uitweg::kluis, {vandaag_14}); },
       op_slot("Open om 14:00. Kluis: geen sleutel. Dat was de afspraak.")},
      {"geen geldige openingstijd", [&](Staat& s) { schema(s, Uitweg::sommen, {vak({2}, 840, 845)}); },
       op_slot("Geen openingstijd ingesteld. Eerder erbij? Los 3 sommen op voor een sleutel.", drie)},
      {"zes sleutels vandaag",
       [&](Staat& s) {
         schema(s, Uitweg::sommen, {vandaag_14});
         // Six keys are recorded under today's day key, so dag_stats finds them at the test time.
         s.stats["2026-03-23"].sleutels = 6;
       },
       op_slot("Open om 14:00. Eerder erbij? Los 17 sommen op voor een sleutel.",
               Actie{ActieSoort::sleutel, "Haal een sleutel · 17 sommen"})},
      {"binnen openingstijd", [&](Staat& s) { schema(s, Uitweg::kluis, {nu_open}); }, open_voor("YouTube")},
  };
  // Each case starts from a default Staat with earning mode switched off by `schema`.
  for (const auto& g : gevallen) controleer(g);
}

TEST(SchildTekst, JsonVorm) {
  // The exact dump strings pin both the key order and the explicit null for a missing action.
  EXPECT_EQ(schild_tekst_naar_json(slot_open_tekst("x.com")).dump(),
            R"({"titel":"Het slot is open","ondertitel":"Je kunt verder naar x.com.","primair":"Blijf hier",)"
            R"("actie":{"soort":"verder","label":"Ga verder"},"open":true})");
  EXPECT_EQ(schild_tekst_naar_json(SchildTekst{"a", "b", "c", std::nullopt, false}).dump(),
            R"({"titel":"a","ondertitel":"b","primair":"c","actie":null,"open":false})");
  const std::pair<ActieSoort, const char*> namen[] = {{ActieSoort::ontgrendel, "ontgrendel"},
                                                      {ActieSoort::sleutel, "sleutel"},
                                                      {ActieSoort::verder, "verder"},
                                                      {ActieSoort::ontsteek, "ontsteek"},
                                                      {ActieSoort::toestemming, "toestemming"}};
  // Covers all five enumerators, so a name changed in one place but not the other is caught.
  for (const auto& [soort, naam] : namen) EXPECT_EQ(actie_soort_naam(soort), naam);
}

}  // namespace
}  // namespace torvel
