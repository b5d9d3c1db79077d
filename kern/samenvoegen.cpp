#include "kern/samenvoegen.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>

#include "kern/gezien.h"
#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/ronde.h"
#include "kern/sectie.h"
#include "kern/slot.h"
#include "kern/staat_json.h"
#include "kern/syncverzoek.h"
#include "kern/tegoed.h"

namespace torvel {

namespace {

bool nog_later(const OptTijd& t, Tijd now) { return t && *t > now; }

bool heeft_ongezien(const std::vector<Tijd>& van, const std::vector<Tijd>& tegen) {
  return std::any_of(van.begin(), van.end(), [&](Tijd t) { return !al_gezien(tegen, t); });
}

OptTijd latere_tijd(const OptTijd& a, const OptTijd& b) {
  if (!a) return b;
  if (!b) return a;
  return std::max(*a, *b);
}

// One register of the answer while it is merged: the local state it changes, the copy on which the
// received value was applied, and what the group last agreed on.
struct Register {
  const std::string& naam;
  Staat& staat;
  Bureaublad& blad;
  const Staat& kopie;
  const Bureaublad& kopieBlad;
  const std::optional<Json>& basiswaarde;

  void neem_kopie(bool geheel) const { neem_staat_over(naam, staat, blad, kopie, kopieBlad, geheel); }
};

// Three-way merge of one list. An entry removed here since the base stays removed, an entry added
// here stays, and what was added or removed elsewhere arrives; a kept received entry comes as
// received (an app with the received name). Lists come from the network, so membership is looked
// up in sets rather than by scanning.
template <typename T, typename Sleutel>
std::vector<T> voeg_lijst_samen(const std::vector<T>& lokaal, const std::vector<T>& ontvangen,
                                const std::vector<T>& basis, Sleutel sleutel) {
  const auto sleutels = [&](const std::vector<T>& lijst) {
    std::unordered_set<std::string_view> uit;
    for (const T& e : lijst) uit.insert(sleutel(e));
    return uit;
  };
  const auto inLokaal = sleutels(lokaal);
  const auto inBasis = sleutels(basis);
  std::unordered_set<std::string_view> genomen;
  std::vector<T> uit;
  for (const T& e : ontvangen) {
    if (inLokaal.contains(sleutel(e)) || !inBasis.contains(sleutel(e))) {
      uit.push_back(e);
      genomen.insert(sleutel(e));
    }
  }
  for (const T& e : lokaal) {
    if (!inBasis.contains(sleutel(e)) && genomen.insert(sleutel(e)).second) uit.push_back(e);
  }
  return uit;
}

void voeg_bureaublad_samen(const Register& r) {
  Staat leeg;
  Bureaublad basis;
  if (r.basiswaarde) pas_sectie_toe("bureaublad", *r.basiswaarde, leeg, basis);
  const auto site = [](const std::string& s) -> const std::string& { return s; };
  const auto app = [](const AppRef& a) -> const std::string& { return a.id; };
  r.blad = Bureaublad{voeg_lijst_samen(r.blad.sites, r.kopieBlad.sites, basis.sites, site),
                      voeg_lijst_samen(r.blad.appsMacos, r.kopieBlad.appsMacos, basis.appsMacos, app),
                      voeg_lijst_samen(r.blad.appsWindows, r.kopieBlad.appsWindows, basis.appsWindows, app)};
}

void voeg_vangnet_samen(const Register& r) {
  if (!r.basiswaarde || r.staat.vangnetUitVanaf == geheel_getal(lid_van(*r.basiswaarde, "uitVanaf"))) {
    r.neem_kopie(false);
  }
}

// The fields of `lokaal` changed since `basis` go into `uit`, the safety net aside (each merge has
// its own rule for it); the four lock fields only with `ookSlot`.
void houd_lokale_wijzigingen(Config& uit, const Config& lokaal, const Config& basis, bool ookSlot) {
  const auto houd_lokaal = [&](auto veld) {
    if (lokaal.*veld != basis.*veld) uit.*veld = lokaal.*veld;
  };
  houd_lokaal(&Config::focusMinutes);
  houd_lokaal(&Config::shortBreakMinutes);
  houd_lokaal(&Config::longBreakMinutes);
  houd_lokaal(&Config::earnMinutes);
  houd_lokaal(&Config::dailyGoal);
  houd_lokaal(&Config::strictChips);
  if (ookSlot) {
    houd_lokaal(&Config::slotModus);
    houd_lokaal(&Config::tijdvakken);
    houd_lokaal(&Config::uitweg);
    houd_lokaal(&Config::sleutelMinuten);
  }
}

// `blijftHier`: the local settings are past what the group keeps, so they stay on this computer and
// the group has never heard them: what it sends must not replace what the user set here, which
// nothing could bring back. They keep every field changed here since the group's value was last
// known, all of them while none is known (a group just made or joined), also while the received
// settings close the vault. Settings that fit join the group's as usual.
void voeg_config_samen(const Register& r, bool blijftHier, const Zone& zone, Tijd now) {
  const Config& lokaal = r.staat.config;
  Config uit = r.kopie.config;
  if (!r.basiswaarde) {
    if (blijftHier) uit = lokaal;
    uit.vangnet = r.kopie.config.vangnet || lokaal.vangnet;
  } else {
    Staat basisStaat = r.staat;
    Bureaublad leeg;
    pas_sectie_toe("config", *r.basiswaarde, basisStaat, leeg);
    const Config& basis = basisStaat.config;
    if (lokaal.vangnet != basis.vangnet) uit.vangnet = lokaal.vangnet;
    // While the received settings close the vault, a local loosening of the lock cannot win.
    houd_lokale_wijzigingen(uit, lokaal, basis, blijftHier || !kluis_dicht(r.kopie, now, zone));
  }
  normaliseer_config(uit);
  r.staat.config = std::move(uit);
}

// Settings back within what the group keeps, merged as if the group's had just been received, with
// `eigen`, this device's settings when they began to stay here, as the base.
Config voeg_weer_samen(const Config& eigen, const Config& lokaal, const Config& groep, bool kluisDicht,
                       WeerGedeeld& w) {
  Config uit = groep;
  houd_lokale_wijzigingen(uit, lokaal, eigen, !kluisDicht);
  // The group never heard a safety net that was on here: it goes off only where it was switched off,
  // after its cooling-off, as when two devices meet.
  uit.vangnet = lokaal.vangnet != eigen.vangnet ? lokaal.vangnet : lokaal.vangnet || groep.vangnet;
  normaliseer_config(uit);
  w.geweken = uit != lokaal;
  w.kluis = kluisDicht && (uit.slotModus != lokaal.slotModus || uit.tijdvakken != lokaal.tijdvakken ||
                           uit.uitweg != lokaal.uitweg || uit.sleutelMinuten != lokaal.sleutelMinuten);
  return uit;
}

void voeg_scroll_samen(const Register& r, Boek& boek, const Zone& zone, Tijd now, const Toeval& toeval) {
  Staat& s = r.staat;
  const std::vector<Tijd> lokaal = sessies_gezien(s);
  const std::vector<Tijd> ontvangen = sessies_gezien(r.kopie);
  if (!nog_later(r.kopie.scrollEndsAt, now) && heeft_ongezien(lokaal, ontvangen)) {
    s.sessiesGezien = gezien_samen(lokaal, ontvangen);
    return;
  }
  // Another unlock replaces the one running here: close this one with its unused rest.
  if (nog_later(s.scrollEndsAt, now) && s.scrollStartedAt && r.kopie.scrollStartedAt != *s.scrollStartedAt &&
      !al_gezien(ontvangen, *s.scrollStartedAt)) {
    const std::int64_t rest = std::max<std::int64_t>(min_sat(*s.scrollEndsAt, now) / 1000, 0);
    if (auto feit = sessiefeit(s, zone, now, rest, toeval)) boek.wachtrij.push_back(std::move(*feit));
  }
  r.neem_kopie(false);
}

void voeg_sessie_samen(const Register& r, Boek& boek, const Zone& zone, Tijd now, const Toeval& toeval) {
  Staat& s = r.staat;
  const bool houdReeks = !r.basiswaarde && boek.inheems;
  const std::int64_t reeks = std::max(s.streak, r.kopie.streak);
  const std::vector<Tijd> lokaal = rondes_gezien(s);
  const std::vector<Tijd> ontvangen = rondes_gezien(r.kopie);

  // Whose finished round may still need counting, checked against whose seen-list.
  const Staat* kant = &s;
  const std::vector<Tijd>* tegen = &ontvangen;
  bool samen = false;
  if (!(r.kopie.phase == Fase::burning && nog_later(r.kopie.roundEndsAt, now)) && heeft_ongezien(lokaal, ontvangen)) {
    kant = &r.kopie;
    tegen = &lokaal;
    samen = true;
  }
  OptTijd start;
  if (kant->phase == Fase::awaitingHearth) {
    start = kant->laatsteRondeStart;
  } else if (kant->phase == Fase::burning && !nog_later(kant->roundEndsAt, now)) {
    start = kant->roundStartedAt ? kant->roundStartedAt : kant->laatsteRondeStart;
  }
  if (start && !al_gezien(*tegen, *start)) boek.wachtrij.push_back(rondefeit(s, zone, start, now, toeval));

  if (samen) {
    s.rondesGezien = gezien_samen(lokaal, ontvangen);
    s.lastGoalCelebrationDay = latere_dag(s.lastGoalCelebrationDay, r.kopie.lastGoalCelebrationDay);
  } else {
    r.neem_kopie(false);
  }
  if (houdReeks) s.streak = reeks;
}

void voeg_sectie_samen(const Register& r, Boek& boek, const Zone& zone, Tijd now, const Toeval& toeval) {
  const std::string_view naam = r.naam;
  if (naam == "bureaublad") {
    voeg_bureaublad_samen(r);
  } else if (naam == "sleutel") {
    r.staat.volgendeSleutelVanaf = latere_tijd(r.staat.volgendeSleutelVanaf, r.kopie.volgendeSleutelVanaf);
  } else if (naam == "vangnet") {
    voeg_vangnet_samen(r);
  } else if (naam == "config") {
    voeg_config_samen(r, sectie_stand(boek, naam, r.staat, r.blad, now) == SectieStand::blijftHier, zone, now);
  } else if (naam == "scroll") {
    voeg_scroll_samen(r, boek, zone, now, toeval);
  } else if (naam == "sessie") {
    voeg_sessie_samen(r, boek, zone, now, toeval);
  } else {
    r.neem_kopie(false);
  }
}

// The received settings ask for the vault, and this program, finding no opening time in them that
// it can read as a valid one, made the way out sums.
bool kluis_valt_terug(const Json& ontvangen, const Config& gelezen) {
  const Json& uitweg = lid_van(ontvangen, "uitweg");
  return uitweg.is_string() && uitweg.get_ref<const std::string&>() == uitweg_tekst(Uitweg::kluis) &&
         gelezen.uitweg != Uitweg::kluis;
}

bool verschillen(const std::optional<Json>& a, const std::optional<Json>& b) {
  if (!a || !b) return a.has_value() != b.has_value();
  return !zelfde_inhoud(*a, *b);
}

bool bevat(const std::vector<std::string>& lijst, const std::string& naam) {
  return std::find(lijst.begin(), lijst.end(), naam) != lijst.end();
}

// The queue after an answer: what the service took leaves it; after a new epoch that this device
// did not start, nothing queued before counts any more, except on the book's first answer, where
// the queue holds the progress that a new coupling brings in.
void werk_wachtrij_bij(Boek& boek, const SyncPakket& pakket, const RegisterStand& antwoord) {
  if (pakket.wis || antwoord.tijdperk == pakket.tijdperk) {
    const std::set<std::string> verstuurd(pakket.feiten.begin(), pakket.feiten.end());
    std::erase_if(boek.wachtrij, [&](const Feit& f) { return verstuurd.contains(f.k); });
    if (pakket.wis) boek.wisGepland = false;
  } else if (boek.laatsteSync) {
    boek.wachtrij.clear();
  }
}

void neem_groepscijfers(ServerStand& server, const RegisterStand& antwoord) {
  server.totalen = antwoord.totalen;
  if (antwoord.volledig) server.dagen.clear();
  for (const auto& [dag, som] : antwoord.dagen) server.dagen.insert_or_assign(dag, dagstats_uit_dagsom(som));
}

// The safety net goes off by the service's clock, and only at the switch-off time the group agreed on.
bool vangnet_uit_door_server(const Boek& boek, Staat& s, Tijd serverNu) {
  if (!s.config.vangnet || !s.vangnetUitVanaf || serverNu <= 0 || *s.vangnetUitVanaf > serverNu) return false;
  const auto basis = boek.basis.find("vangnet");
  if (basis == boek.basis.end() || geheel_getal(lid_van(basis->second.w, "uitVanaf")) != s.vangnetUitVanaf) {
    return false;
  }
  s.config.vangnet = false;
  s.vangnetUitVanaf.reset();
  return true;
}

// While the device is in a group the local credit, round total and day figures are the group's
// plus the facts still queued: credit at least 0, days whose six figures are all 0 left out. A day
// key that is no date (a state file can hold one) is a day the group never keeps: its figures stay
// this device's own, which already hold what its queued facts add.
void groepscijfers_naar_staat(const Boek& boek, Staat& staat) {
  std::int64_t tegoed = boek.server.totalen.tegoed;
  std::int64_t rondes = boek.server.totalen.rondes;
  std::map<std::string, DagStats> dagen = boek.server.dagen;
  for (const Feit& f : boek.wachtrij) {
    tegoed = plus_sat(tegoed, f.tg);
    rondes = plus_sat(rondes, f.tt);
    if (f.dag && lees_dag_sleutel(*f.dag)) tel_feit_bij(dagen[*f.dag], f);
  }
  for (const auto& [dag, cijfers] : staat.stats) {
    if (!lees_dag_sleutel(dag)) dagen.insert_or_assign(dag, cijfers);
  }
  std::erase_if(dagen, [](const auto& dag) { return dag.second.is_leeg(); });
  staat.tegoedSeconds = std::max<std::int64_t>(tegoed, 0);
  staat.totalRounds = rondes;
  staat.stats = std::move(dagen);
}

}  // namespace

Samenvoeging voeg_antwoord_samen(Boek& boek, const SyncPakket& pakket, const RegisterStand& antwoord, Staat& staat,
                                 Bureaublad& bureaublad, const Zone& zone, Tijd now, const Toeval& toeval) {
  Samenvoeging uit;
  // The answer predates a planned wipe: merging it would bring back what the wipe removed.
  if (boek.wisGepland && !pakket.wis) {
    uit.meer = true;
    return uit;
  }
  const std::string eigenId = boek.koppeling ? boek.koppeling->apparaat : std::string();
  const bool tijdperkNieuw = !pakket.wis && pakket.tijdperk != antwoord.tijdperk && boek.laatsteSync.has_value();
  werk_wachtrij_bij(boek, pakket, antwoord);
  neem_groepscijfers(boek.server, antwoord);

  for (const auto& [naam, ontvangen] : antwoord.registers) {
    boek.ruw[naam] = ontvangen.w;
    const std::optional<Json> voor = sectie_waarde(naam, staat, bureaublad, now);
    Staat kopie = staat;
    Bureaublad kopieBlad = bureaublad;
    pas_sectie_toe(naam, ontvangen.w, kopie, kopieBlad);
    const Json groepswaarde = sectie_waarde(naam, kopie, kopieBlad, now).value_or(Json(nullptr));
    const auto basis = boek.basis.find(naam);
    const std::optional<Json> basiswaarde =
        basis == boek.basis.end() ? std::nullopt : std::optional<Json>(basis->second.w);
    const bool nieuwVanElders = (eigenId.empty() || ontvangen.door != eigenId) &&
                                (basis == boek.basis.end() || basis->second.v != ontvangen.v);
    if (nieuwVanElders && naam == "config" && kluis_valt_terug(ontvangen.w, kopie.config)) {
      uit.kluisTerugVan = ontvangen.door;
    }
    const Register r{naam, staat, bureaublad, kopie, kopieBlad, basiswaarde};

    const auto verstuurd = pakket.registers.find(naam);
    const bool geweigerd = verstuurd != pakket.registers.end() && bevat(antwoord.afgewezen, naam);
    if (verstuurd != pakket.registers.end() && !geweigerd) {
      // Accepted. A local change made after the request was built stays; the next request sends it.
      if (voor && zelfde_inhoud(*voor, verstuurd->second)) r.neem_kopie(false);
    } else if (eigenId.empty() || ontvangen.door != eigenId) {
      const bool onveranderd = !geweigerd && (!voor || (basiswaarde && zelfde_inhoud(*voor, *basiswaarde)));
      if (tijdperkNieuw && (naam == "sessie" || naam == "scroll" || naam == "sleutel")) {
        r.neem_kopie(true);
      } else if (onveranderd) {
        r.neem_kopie(false);
      } else {
        voeg_sectie_samen(r, boek, zone, now, toeval);
      }
    }

    const std::optional<Json> na = sectie_waarde(naam, staat, bureaublad, now);
    if (verschillen(na, voor)) uit.wijzigingen.emplace_back(naam, ontvangen.door);
    if (na && !zelfde_inhoud(*na, groepswaarde)) uit.meer = true;
    boek.basis[naam] = Basis{groepswaarde, ontvangen.v};
  }

  // Accepted without being returned: the group now holds what was sent, at a version still unknown.
  for (const auto& [naam, waarde] : pakket.registers) {
    if (!antwoord.registers.contains(naam) && !bevat(antwoord.afgewezen, naam)) boek.basis[naam].w = waarde;
  }

  if (vangnet_uit_door_server(boek, staat, antwoord.nu)) uit.meer = true;
  boek.inheems = false;
  boek.eersteSyncGedaan = true;
  if (boek.koppeling) groepscijfers_naar_staat(boek, staat);
  boek.versie = antwoord.versie;
  boek.tijdperk = antwoord.tijdperk;
  boek.apparaten = antwoord.apparaten;
  boek.laatsteSync = now;
  if (!boek.wachtrij.empty()) uit.meer = true;
  return uit;
}

std::optional<WeerGedeeld> volg_hier_gebleven(Boek& boek, Staat& staat, const Zone& zone, Tijd now,
                                              SectieStand stand) {
  const auto notitie = boek.hierGebleven.find("config");
  if (stand == SectieStand::blijftHier) {
    if (notitie == boek.hierGebleven.end()) {
      boek.hierGebleven.emplace("config", *sectie_waarde("config", staat, Bureaublad{}, now));
    }
    return std::nullopt;
  }
  if (notitie == boek.hierGebleven.end()) return std::nullopt;
  Staat eigen;
  eigen.config = staat.config;  // a member the note lacks counts as unchanged here
  Bureaublad leeg;
  pas_sectie_toe("config", notitie->second, eigen, leeg);
  boek.hierGebleven.erase(notitie);
  WeerGedeeld w;
  // The group never held settings: this device's go to it as they are.
  const auto basis = boek.basis.find("config");
  if (basis == boek.basis.end()) return w;
  Staat groep = staat;
  pas_sectie_toe("config", basis->second.w, groep, leeg);
  staat.config = voeg_weer_samen(eigen.config, staat.config, groep.config, kluis_dicht(groep, now, zone), w);
  return w;
}

BindendSlot bindend_slot(const Boek& boek, const Staat& staat, const Zone& zone, Tijd now) {
  BindendSlot uit(staat);
  if (!boek.koppeling || !boek.hierGebleven.contains("config")) return uit;
  const auto groep = boek.basis.find("config");
  if (groep == boek.basis.end()) return uit;
  // The vault's verdict reads the lock settings, the round and the unlock: the rest of the state
  // (its figures, above all) is copied only where the vault binds.
  Staat kluis;
  kluis.config = staat.config;  // a member the group's value lacks counts as this device's
  kluis.phase = staat.phase;
  kluis.roundEndsAt = staat.roundEndsAt;
  kluis.scrollEndsAt = staat.scrollEndsAt;
  Bureaublad leeg;
  pas_sectie_toe("config", groep->second.w, kluis, leeg);
  if (!kluis_dicht(kluis, now, zone)) return uit;
  uit.groep_ = staat;
  Config& c = uit.groep_->config;
  c.slotModus = kluis.config.slotModus;
  c.tijdvakken = std::move(kluis.config.tijdvakken);
  c.uitweg = kluis.config.uitweg;
  c.sleutelMinuten = kluis.config.sleutelMinuten;
  return uit;
}

std::string weer_gedeeld_tekst(const WeerGedeeld& w) {
  if (w.kluis) {
    return "Je instellingen worden weer gedeeld: de kluis van je vuur is dicht, dus je slot en openingstijden zijn "
           "nu zoals op je andere apparaten.";
  }
  return "Je instellingen worden weer gedeeld: wat je hier niet zelf had aangepast, is nu zoals op je andere "
         "apparaten.";
}

}  // namespace torvel
