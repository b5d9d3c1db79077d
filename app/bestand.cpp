/*
 * Reads and writes the saved data file, which holds the state, the desktop lists, the sync book
 * and the preferences. Reading follows declarative `RecordVorm` descriptions of each record, with
 * required fields and defaults for missing ones. It then opens the protected secrets through
 * `Bescherming`; a secret that cannot be opened is kept in `Ongeopend`, still protected, so the
 * next save writes it back unchanged. Writing builds ordered JSON with null placeholders for the
 * bulky parts (day figures, group registers, site list). Their text is made separately and spliced
 * in with `json_tekst_met`, and a `BestandDagen` can keep the day text between saves.
 */
#include "app/bestand.h"

#include <nlohmann/json.hpp>

#include "kern/json_vorm.h"
#include "kern/registerstand.h"
#include "kern/staat_json.h"

namespace torvel {
namespace {

using OJson = nlohmann::ordered_json;

// ---- Reading

const RecordVorm<Onderweg>& onderweg_vorm() {
  // Each description is a function-local static, built on first use and shared by every later
  // read.
  static const RecordVorm<Onderweg> vorm("Onderweg", {veld("versie", &Onderweg::versie), veld("toon", &Onderweg::toon)});
  return vorm;
}

const RecordVorm<Voorkeuren>& voorkeuren_vorm() {
  static const RecordVorm<Voorkeuren> vorm(
      "Voorkeuren",
      {veld("bereik", &Voorkeuren::bereik, std::cref(bereik_vorm())), veld("ingewerkt", &Voorkeuren::ingewerkt),
       veld("apparaatNaam", &Voorkeuren::apparaatNaam), veld("tijdInMenubalk", &Voorkeuren::tijdInMenubalk),
       veld("zwevendeVlam", &Voorkeuren::zwevendeVlam), veld("meldingen", &Voorkeuren::meldingen),
       veld("sneltoets", &Voorkeuren::sneltoets), veld("slotToken", &Voorkeuren::slotToken),
       veld("versie", &Voorkeuren::versie),
       veld("onderweg", &Voorkeuren::onderweg, null_of(std::cref(onderweg_vorm())))});
  return vorm;
}

const RecordVorm<Koppeling>& koppeling_vorm() {
  // A stored coupling must hold all three members, or reading the file fails.
  static const RecordVorm<Koppeling> vorm("Koppeling", {verplicht(veld("vuur", &Koppeling::vuur)),
                                                        verplicht(veld("apparaat", &Koppeling::apparaat)),
                                                        verplicht(veld("token", &Koppeling::token))});
  return vorm;
}

const RecordVorm<Basis>& basis_vorm() {
  static const RecordVorm<Basis> vorm("Basis", {veld("v", &Basis::v), veld("w", &Basis::w)});
  return vorm;
}

const RecordVorm<Feit>& feit_vorm() {
  static const RecordVorm<Feit> vorm(
      "Feit", {veld("k", &Feit::k), veld("dag", &Feit::dag), veld("r", &Feit::r), veld("a", &Feit::a),
               veld("f", &Feit::f), veld("e", &Feit::e), veld("s", &Feit::s), veld("sl", &Feit::sl),
               veld("tg", &Feit::tg), veld("tt", &Feit::tt)});
  return vorm;
}

const RecordVorm<ServerStand>& serverstand_vorm() {
  static const RecordVorm<ServerStand> vorm(
      "ServerStand", {veld("totalen", &ServerStand::totalen, std::cref(totalen_vorm())),
                      veld("dagen", &ServerStand::dagen, map_van(std::cref(dagstats_vorm())))});
  return vorm;
}

// A stored book that lacks `inheems` reads it as true; a file without any book gets the new book.
Boek begin_opgeslagen_boek() {
  Boek boek = nieuw_boek();
  boek.inheems = true;
  return boek;
}

const RecordVorm<Boek>& boek_vorm() {
  static const RecordVorm<Boek> vorm(
      "Boek",
      {veld("koppeling", &Boek::koppeling, null_of(std::cref(koppeling_vorm()))), veld("versie", &Boek::versie),
       veld("tijdperk", &Boek::tijdperk), veld("basis", &Boek::basis, map_van(std::cref(basis_vorm()))),
       veld("ruw", &Boek::ruw), veld("wachtrij", &Boek::wachtrij, lijst_van(std::cref(feit_vorm()))),
       veld("server", &Boek::server, std::cref(serverstand_vorm())), veld("inheems", &Boek::inheems),
       veld("wisGepland", &Boek::wisGepland), veld("eersteSyncGedaan", &Boek::eersteSyncGedaan),
       veld("apparaten", &Boek::apparaten, lijst_van(std::cref(apparaat_vorm()))),
       veld("laatsteSync", &Boek::laatsteSync), veld("klok", &Boek::klok),
       veld("hierGebleven", &Boek::hierGebleven)},
      begin_opgeslagen_boek());
  return vorm;
}

const RecordVorm<Bestand>& bestand_vorm() {
  static const RecordVorm<Bestand> vorm(
      "Bestand", {veld("staat", &Bestand::staat, std::cref(staat_vorm())),
                  veld("bureaublad", &Bestand::bureaublad, std::cref(bureaublad_vorm())),
                  veld("boek", &Bestand::boek, std::cref(boek_vorm())),
                  veld("voorkeuren", &Bestand::voorkeuren, std::cref(voorkeuren_vorm()))},
      bestand_standaard());
  return vorm;
}

// ---- Writing

OJson tijd_of_null_geordend(const OptTijd& t) { return t ? OJson(*t) : OJson(nullptr); }

OJson apparaat_json(const Apparaat& a) {
  OJson uit;
  uit["id"] = a.id;
  uit["naam"] = a.naam;
  uit["platform"] = a.platform;
  uit["gezien"] = a.gezien;
  uit["live"] = a.live;
  uit["ik"] = a.ik;
  return uit;
}

OJson koppeling_json(const Koppeling& k, const std::string& token) {
  OJson uit;
  uit["vuur"] = k.vuur;
  uit["apparaat"] = k.apparaat;
  uit["token"] = token;
  return uit;
}

// With `met_dagen` false, the group's day figures hold null in their place (see staat_json). The
// group's registers (basis, ruw, hierGebleven) always do: the caller writes them as text (registers_tekst).
Uitkomst<OJson> boek_json(const Boek& boek, const Ongeopend& ongeopend, Bescherming& bescherming,
                          bool met_dagen = true) {
  OJson uit;
  if (boek.koppeling) {
    // The token is written only in protected form. When it cannot be protected, the whole save
    // fails instead of writing it openly.
    const auto token = bescherming.opslagvorm(boek.koppeling->token);
    if (!token) return Fout{"de groepssleutel is niet te beschermen"};
    uit["koppeling"] = koppeling_json(*boek.koppeling, *token);
  } else if (ongeopend.koppeling) {
    // A coupling whose token could not be opened when the file was read is written back with the
    // token exactly as it was read, so it survives a run that cannot open it.
    uit["koppeling"] = koppeling_json(*ongeopend.koppeling, ongeopend.koppeling->token);
  } else {
    uit["koppeling"] = nullptr;
  }
  uit["versie"] = boek.versie;
  uit["tijdperk"] = boek.tijdperk;
  // These nulls, like the server's day figures when `met_dagen` is false, are placeholders that
  // `bestand_naar_json` replaces with register text.
  uit["basis"] = nullptr;
  uit["ruw"] = nullptr;
  uit["wachtrij"] = feiten_naar_json(boek.wachtrij);
  OJson server;
  server["totalen"] = {{"tegoed", boek.server.totalen.tegoed}, {"rondes", boek.server.totalen.rondes}};
  server["dagen"] = met_dagen ? object_uit_map<OJson>(boek.server.dagen, dagstats_json<OJson>) : OJson(nullptr);
  uit["server"] = std::move(server);
  uit["inheems"] = boek.inheems;
  uit["wisGepland"] = boek.wisGepland;
  uit["eersteSyncGedaan"] = boek.eersteSyncGedaan;
  OJson apparaten = OJson::array();
  for (const auto& a : boek.apparaten) apparaten.push_back(apparaat_json(a));
  uit["apparaten"] = std::move(apparaten);
  uit["laatsteSync"] = tijd_of_null_geordend(boek.laatsteSync);
  uit["klok"] = boek.klok;
  // Written only while a section stays here, so that every other book keeps the text it had.
  if (!boek.hierGebleven.empty()) uit["hierGebleven"] = nullptr;
  return uit;
}

Uitkomst<OJson> voorkeuren_json(const Voorkeuren& v, const Ongeopend& ongeopend, Bescherming& bescherming) {
  OJson uit;
  uit["bereik"] = bereik_tekst(v.bereik);
  uit["ingewerkt"] = v.ingewerkt;
  uit["apparaatNaam"] = v.apparaatNaam;
  uit["tijdInMenubalk"] = v.tijdInMenubalk;
  uit["zwevendeVlam"] = v.zwevendeVlam;
  uit["meldingen"] = v.meldingen;
  uit["sneltoets"] = v.sneltoets;
  // An empty secret is written as an empty string without protecting it, and reading skips
  // unprotecting an empty value.
  if (v.slotToken.empty()) {
    uit["slotToken"] = "";
  } else {
    auto token = bescherming.opslagvorm(v.slotToken);
    // The secret of an earlier start stays in its place until this one can be stored.
    if (!token && !ongeopend.slotToken.empty()) token = ongeopend.slotToken;
    if (!token) return Fout{"het slotgeheim is niet te beschermen"};
    uit["slotToken"] = *token;
  }
  uit["versie"] = v.versie;
  if (v.onderweg) {
    uit["onderweg"] = {{"versie", v.onderweg->versie}, {"toon", v.onderweg->toon}};
  } else {
    uit["onderweg"] = nullptr;
  }
  return uit;
}

}  // namespace

Voorkeuren voorkeuren_standaard() { return Voorkeuren{}; }

Bestand bestand_standaard() { return Bestand{}; }

// A fresh `BestandDagen` holds no earlier text, so every day figure is written afresh.
Uitkomst<std::string> bestand_naar_json(const Bestand& bestand, Bescherming& bescherming) {
  BestandDagen dagen;
  return bestand_naar_json(bestand.staat, bestand.bureaublad, bestand.boek, bestand.voorkeuren, bestand.ongeopend,
                           bescherming, dagen);
}

namespace {

// The group's registers (basis, ruw), written from where they are held, byte for byte as a
// document of them would be: in a group they hold the block lists as agreed and as received, and
// copying those into a document on every save would cost many times their size.
std::string register_tekst(const Json& w) { return json_tekst_snel(w); }
std::string register_tekst(const Basis& b) {
  // The members are written as "v" then "w", the byte order a document of them would have. `v`
  // goes through the ordinary writer and `w` through the fast one.
  return "{\"v\":" + json_tekst(Json(b.v)) + ",\"w\":" + json_tekst_snel(b.w) + "}";
}
template <typename Map>
std::string registers_tekst(const Map& registers) {
  std::string uit = "{";
  for (const auto& [naam, waarde] : registers) {
    // A comma goes before every entry except the first, since before the first entry the text
    // holds only the opening brace.
    if (uit.size() > 1) uit += ',';
    // The name is written as a JSON string so that any quote or control character in it is
    // escaped.
    uit += json_tekst(Json(naam));
    uit += ':';
    uit += register_tekst(waarde);
  }
  uit += '}';
  return uit;
}

}  // namespace

Uitkomst<std::string> bestand_naar_json(const Staat& staat, const Bureaublad& bureaublad, const Boek& boek,
                                        const Voorkeuren& voorkeuren, const Ongeopend& ongeopend,
                                        Bescherming& bescherming, BestandDagen& dagen) {
  // The book is written without day figures because the server's days are spliced in from
  // `dagen.server` below.
  auto boek_doc = boek_json(boek, ongeopend, bescherming, false);
  if (!boek_doc) return Fout{boek_doc.fout()};
  auto voorkeuren_doc = voorkeuren_json(voorkeuren, ongeopend, bescherming);
  if (!voorkeuren_doc) return Fout{voorkeuren_doc.fout()};
  // Each cache writes its day object anew only where the figures changed since its previous call.
  const std::string stats = dagen.stats.schrijf(staat.stats);
  const std::string staat_tekst = json_tekst_met(staat_json<OJson>(staat, false), {{"stats", stats}});
  const std::string server_dagen = dagen.server.schrijf(boek.server.dagen);
  const std::string server = json_tekst_met((*boek_doc)["server"], {{"dagen", server_dagen}});
  // Four null placeholders in the book are replaced: the server object with its days, and the
  // three registers as text.
  const std::string boek_tekst =
      json_tekst_met(*boek_doc, {{"server", server},
                                 {"basis", registers_tekst(boek.basis)},
                                 {"ruw", registers_tekst(boek.ruw)},
                                 {"hierGebleven", registers_tekst(boek.hierGebleven)}});
  // The site rules are written as text directly: as a document, a long list costs many times
  // its size in memory and most of a save's time.
  OJson blad = bureaublad_json<OJson>(Bureaublad{{}, bureaublad.appsMacos, bureaublad.appsWindows});
  const std::string blad_tekst = json_tekst_met(blad, {{"sites", json_teksten(bureaublad.sites)}});
  OJson uit;
  // `staat`, `bureaublad` and `boek` are placeholders replaced in the last step. Only the
  // preferences are written as a document here.
  uit["staat"] = nullptr;
  uit["bureaublad"] = nullptr;
  uit["boek"] = nullptr;
  uit["voorkeuren"] = std::move(*voorkeuren_doc);
  return json_tekst_met(uit, {{"staat", staat_tekst}, {"bureaublad", blad_tekst}, {"boek", boek_tekst}});
}

Uitkomst<Bestand> bestand_uit_json(std::string_view tekst, Bescherming& bescherming) {
  auto gelezen = lees_json<Bestand>(tekst, bestand_vorm());
  // A failed parse or shape check is returned as it is.
  if (!gelezen) return gelezen;
  Bestand bestand = std::move(*gelezen);
  if (!bestand.voorkeuren.slotToken.empty()) {
    Geheim geheim = bescherming.lees(bestand.voorkeuren.slotToken);
    // A secret that cannot be opened keeps its protected form in `ongeopend`, which
    // `voorkeuren_json` writes back until a new secret can be protected.
    if (geheim.onbruikbaar) bestand.ongeopend.slotToken = std::move(geheim.beschermd);
    bestand.voorkeuren.slotToken = std::move(geheim.platte);
  }
  if (bestand.boek.koppeling) {
    Geheim geheim = bescherming.lees(bestand.boek.koppeling->token);
    if (geheim.onbruikbaar) {
      // Moving out of an optional leaves it holding a moved-from value, so `reset` is needed for
      // the book to read as uncoupled while the unopened coupling waits in `ongeopend`.
      bestand.ongeopend.koppeling = std::move(bestand.boek.koppeling);
      bestand.boek.koppeling.reset();
    } else {
      bestand.boek.koppeling->token = std::move(geheim.platte);
    }
  }
  return bestand;
}

}  // namespace torvel
