#include "app/publiceer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "app/draad.h"
#include "app/logboek.h"
#include "app/meestarten.h"
#include "app/opslag.h"
#include "app/stoppen.h"
#include "app/beeld.h"
#include "kern/labels.h"
#include "kern/reken.h"
#include "kern/samenvoegen.h"
#include "app/sectiekeuring.h"
#include "kern/sectie.h"
#include "kern/slot.h"
#include "kern/syncverzoek.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr std::string_view kDoelKern = "torvel_lib::kern";
constexpr std::string_view kDoelOpslag = "torvel_lib::opslag";
constexpr std::string_view kDoelMeestarten = "torvel_lib::meestarten";

// While writing the main file or the reserve copy fails: 1 + logboek_herbegonnen() at its last
// line, so that it is logged once, and again after the log started over; 0 while writing works.
std::atomic<std::uint64_t> bewaren_gemeld{0};
std::atomic<std::uint64_t> reserve_gemeld{0};

// Whether a failure that goes on is to be logged (again) now, by `gemeld` as above.
bool opnieuw_te_melden(const std::atomic<std::uint64_t>& gemeld) { return gemeld.load() != logboek_herbegonnen() + 1; }
// After its line: read then, as the line may have started the log over.
void gemeld_nu(std::atomic<std::uint64_t>& gemeld) { gemeld.store(logboek_herbegonnen() + 1); }

// When the memory of the last state file text goes back to the system; 0 for never.
std::atomic<Tijd> geheugen_terug_op{0};
constexpr Tijd kGeheugenTerugNa = 10'000;  // ms without a new state file text

std::string_view stijl_tekst(Stijl stijl) {
  switch (stijl) {
    case Stijl::info: return "info";
    case Stijl::succes: return "succes";
    default: return "waarschuwing";
  }
}

void zend_viering(schil::App& app, const Viering& v) {
  nlohmann::ordered_json inhoud;
  inhoud["rondesVandaag"] = v.rondesVandaag;
  inhoud["doel"] = v.doel;
  inhoud["verdiendeMinuten"] = v.verdiendeMinuten;
  inhoud["doelGehaald"] = v.doelGehaald;
  inhoud["langePauze"] = v.langePauze;
  (void)app.vensters().stuur_alle_gemaakt("viering", json_tekst(inhoud));
}

// Step 1: the outbox, in the order produced. Returns whether a wipe was asked.
bool verwerk_uitgaand(schil::App& app, Toestand& t) {
  std::vector<Uitgaand> uitgaand;
  uitgaand.swap(t.kern.uitgaand);
  bool wis = false;
  for (const auto& item : uitgaand) {
    if (const auto* b = std::get_if<Bericht>(&item)) {
      toon_bericht(app, b->tekst, b->stijl);
    } else if (const auto* v = std::get_if<Viering>(&item)) {
      zend_viering(app, *v);
    } else if (const auto* m = std::get_if<Melding>(&item)) {
      if (t.voorkeuren.meldingen) toon_melding(app, m->titel, m->tekst);
    } else {
      wis = true;
    }
  }
  return wis;
}

// Steps 2 and 3: the wipe, then the new facts.
void verwerk_feiten(Toestand& t, bool wis) {
  Boek& boek = t.boek;
  if (wis && boek.koppeling) {
    boek.wachtrij.clear();
    boek.server.totalen = Totalen{};
    boek.server.dagen.clear();
    boek.wisGepland = true;
  }
  std::vector<Feit> nieuw;
  nieuw.swap(t.kern.nieuweFeiten);
  if (boek.koppeling) {
    for (auto& feit : nieuw) boek.wachtrij.push_back(std::move(feit));
  }
  t.kern.gewijzigd = false;
}

// Step 4: the snapshot, emitted only when its text changed. The text is built only when the state
// changed or a value derived from the time moved: on a quiet beat nothing is serialised.
void verstuur_beeld(schil::App& app, Toestand& t, const SectieKeuring& secties, Tijd nu, std::int64_t klok_verschil) {
  BeeldMerk merk = beeld_merk(t, nu, klok_verschil);
  if (t.beeldMerk == merk) return;
  auto gebouwd = bouw_beeld_tekst(t, merk, t.beeldDagen, &secties.blijftHier);
  if (!gebouwd) {
    log_fout(kDoelKern, "het beeld is niet te versturen: {}", gebouwd.fout());
    return;
  }
  std::string tekst = std::move(*gebouwd);
  t.beeldMerk = std::move(merk);
  if (tekst == t.laatsteBeeld) return;
  t.laatsteBeeld = tekst;
  (void)app.vensters().stuur_alle_gemaakt("beeld", std::move(tekst));
}

// Tells the log and the user once when saving starts to fail, and again only after it worked in
// between; the failed save is retried by every publish. A failure that goes on is logged again
// once the log started over, so the newest file still tells of it. `fout` is the log line of the
// failure.
void meld_bewaren(schil::App& app, Toestand& t, const std::optional<std::string>& fout) {
  if (!fout) {
    if (t.bewarenMislukt) log_info(kDoelKern, "bewaren lukt weer");
    t.bewarenMislukt = false;
    return;
  }
  const bool nieuw = !t.bewarenMislukt;
  if (!nieuw && !opnieuw_te_melden(bewaren_gemeld)) return;
  t.bewarenMislukt = true;
  log_fout(kDoelKern, "{}", *fout);
  gemeld_nu(bewaren_gemeld);
  if (nieuw) toon_bericht(app, kNietBewaard, Stijl::waarschuwing);
}

// A main file that could be neither read nor set aside at start is not replaced, so it is moved out
// of the way as soon as that works. Returns why the main file cannot be written now.
std::optional<std::string> maak_hoofd_vrij(Toestand& t) {
  if (!t.opslagOnaantastbaar) return std::nullopt;
  const auto seconden =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto uitkomst = zet_opzij(t.opslagPad, seconden);
  if (const auto* nieuw = std::get_if<std::filesystem::path>(&uitkomst)) {
    log_fout(kDoelOpslag, "opzij gezet als {}", nieuw->string());
  } else if (const auto fout = std::get<std::error_code>(uitkomst); fout != std::errc::no_such_file_or_directory) {
    return tekst("bewaren mislukt: {} is onleesbaar en niet opzij te zetten ({})", t.opslagPad.filename().string(),
                 fout.message());
  }
  t.opslagOnaantastbaar = false;
  return std::nullopt;
}

// Step 5: the state file and its reserve copy, written only when the text changed. Returns whether
// the text was built.
bool bewaar(schil::App& app, Toestand& t) {
  if (t.bewaardBij == t.wijzigingen) return false;  // the file text depends on the state alone
  // Neither the main file nor the reserve copy, which a later start may take over the main file.
  // Nothing counts as saved, so the folder taken back is written with all of it.
  if (const auto greep = app.zoek<Mapgreep>(); greep && greep->houdt && !greep->houdt()) {
    t.mapNietVast = true;
    return false;
  }
  t.mapNietVast = false;
  const auto bescherming = app.zoek<Bescherming>();
  if (!bescherming) {
    log_fout(kDoelKern, "de opslag is niet te schrijven: {}", "geen bescherming voor de geheimen");
    return false;
  }
  // A group joined in this run replaces a link that could not be opened.
  if (t.boek.koppeling) t.ongeopend.koppeling.reset();
  auto inhoud = bestand_naar_json(t.kern.staat, t.bureaublad, t.boek, t.voorkeuren, t.ongeopend, *bescherming,
                                  t.bestandDagen);
  if (!inhoud) {
    meld_bewaren(app, t, tekst("de opslag is niet te schrijven: {}", inhoud.fout()));
    return true;
  }
  if (*inhoud == t.laatstBewaard) {
    // The file already holds this state (a change undone while saving failed): nothing is unsaved.
    t.bewarenMislukt = false;
    t.bewaardBij = t.wijzigingen;
    return true;
  }
  std::optional<std::string> fout = maak_hoofd_vrij(t);
  if (!fout) {
    if (const auto schrijffout = schrijf_atomair(t.opslagPad, *inhoud)) {
      fout = tekst("bewaren mislukt: {}", schrijffout.message());
    } else if (t.reserveNieuwer && t.reservePad && !wis_merk(nieuwer_merk(*t.reservePad))) {
      t.reserveNieuwer = false;
    }
  }
  meld_bewaren(app, t, fout);
  // The reserve copy is written even when the main file was not: it may be the only copy that
  // holds this change, and then it is marked so that the next start takes it.
  if (t.reservePad) {
    if (const auto reserve_fout = schrijf_atomair(*t.reservePad, *inhoud)) {
      if (opnieuw_te_melden(reserve_gemeld)) {
        log_waarschuwing(kDoelOpslag, "de reservekopie bijwerken mislukt: {}", reserve_fout.message());
        gemeld_nu(reserve_gemeld);
      }
    } else {
      reserve_gemeld.store(0);
      if (fout && !t.reserveNieuwer && !zet_merk(nieuwer_merk(*t.reservePad))) t.reserveNieuwer = true;
    }
  }
  // After a failure laatstBewaard and bewaardBij stay as they were, so the next publish tries again.
  if (fout) return true;
  t.laatstBewaard = std::move(*inhoud);
  t.bewaardBij = t.wijzigingen;
  return true;
}

// Building the state file's text (and reading the file at start) takes many times its size for a
// moment. The allocator keeps what was freed in the pool of the thread that built it, resident
// for the life of the program, until it is handed back. That is done once things went quiet: the
// next build takes the pages back at several times the cost of the build itself, so a burst of
// changes pays for it once.
void geef_geheugen_terug(bool gebouwd, Tijd nu) {
  if (gebouwd) {
    geheugen_terug_op.store(plus_sat(nu, kGeheugenTerugNa));
    return;
  }
  Tijd op = geheugen_terug_op.load();
  if (op == 0 || nu < op || !geheugen_terug_op.compare_exchange_strong(op, 0)) return;
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// Step 6: the tray view, handed to the main thread only when it changed.
void bied_blad_aan(const std::shared_ptr<schil::App>& app, const Toestand& t, Tijd nu) {
  const auto record = app->zoek<BladRecord>();
  if (!record) return;
  Bladteksten nieuw = bereken_bladteksten(t, nu);
  std::optional<Bladteksten> vorig;
  {
    std::lock_guard slot(record->mutex);
    if (record->laatste && *record->laatste == nieuw) return;
    vorig = record->laatste;
    record->laatste = nieuw;
  }
  if (!record->ververs) return;
  (void)app->lus().op_hoofddraad([app, record, nieuw = std::move(nieuw), vorig = std::move(vorig)] {
    record->ververs(app, nieuw, vorig);
  });
}

// Step 7: start at login on the rising edge of its need.
void bewaak_meestarten(const std::shared_ptr<schil::App>& app, Toestand& t, Tijd nu) {
  // Also while a group's closed vault binds this device beyond its own settings.
  const BindendSlot slot = bindend_slot(t.boek, t.kern.staat, t.kern.zone, nu);
  const bool nodig = meestarten_nodig(slot.staat().config);
  if (nodig && !t.meestartenAan) {
    auto gedaan = std::make_shared<std::promise<void>>();
    t.meestartenGehouden = gedaan->get_future().share();
    std::error_code fout;
    std::thread draad = start_draad("", [app, gedaan] {
      houd_meestarten_aan(app);
      gedaan->set_value();
    }, fout);
    if (draad.joinable()) {
      draad.detach();
    } else {
      log_waarschuwing(kDoelMeestarten, "start bij inloggen aanzetten mislukt: {}", fout.message());
      gedaan->set_value();
    }
  }
  t.meestartenAan = nodig;
}

// Before step 4: compare the sync sections with the group's once per change, before the snapshot
// that shows which of them stay here. A section past what the group keeps is not sent
// (bouw_syncverzoek), so it wakes no sync: waking for it would loop. Settings that stayed here and
// fit again are merged back into the group's first (volg_hier_gebleven), so that the snapshot, the
// file and the next request all hold what the merge gave; where this device's own values gave way
// the user is told, once, as the note of their start goes with it.
void keur_secties(schil::App& app, SectieKeuring& k, Toestand& t, Tijd nu) {
  if (!t.boek.koppeling) {
    k = {};
    return;
  }
  if (k.bij == t.wijzigingen) return;
  k = {.bij = t.wijzigingen};
  for (std::string_view sectie : kSecties) {
    SectieStand stand = sectie_stand(t.boek, sectie, t.kern.staat, t.bureaublad, nu);
    if (sectie == "config") {
      if (const auto weer = volg_hier_gebleven(t.boek, t.kern.staat, t.kern.zone, nu, stand)) {
        if (weer->geweken) toon_bericht(app, weer_gedeeld_tekst(*weer), Stijl::info);
        stand = sectie_stand(t.boek, sectie, t.kern.staat, t.bureaublad, nu);
      }
    }
    switch (stand) {
      case SectieStand::teSturen:
        k.teSturen = true;
        break;
      case SectieStand::blijftHier:
        k.blijftHier.push_back(sectie);
        break;
      case SectieStand::gelijk:
        break;
    }
  }
}

// Step 8: wake the sync task when the group has something to hear.
void wek_sync_waar_nodig(schil::App& app, Toestand& t, const SectieKeuring& secties, Tijd nu) {
  if (!t.boek.koppeling) return;
  const Staat& s = t.kern.staat;
  if (s.config.vangnet && s.vangnetUitVanaf && *s.vangnetUitVanaf <= nu && min_sat(nu, t.vangnetGewekt) > 19'999) {
    t.vangnetGewekt = nu;
    wek_sync(app);
    return;
  }
  if (t.boek.wisGepland || !t.boek.wachtrij.empty() || secties.teSturen) wek_sync(app);
}

}  // namespace

Bladteksten bereken_bladteksten(const Toestand& t, Tijd nu) {
  const Staat& s = t.kern.staat;
  const bool brandt = ronde_brandt(s, nu);
  const bool chips = s.config.strictChips && !s.knownRoles.empty();
  Bladteksten b;
  if (brandt) {
    b.status = tekst("De vlam brandt · nog {}", duur_label(min_sat(*s.roundEndsAt, nu) / 1000, true));
  } else if (s.phase == Fase::awaitingHearth) {
    b.status = "Ronde klaar · je beloning wacht";
  } else if (s.pauseEndsAt && *s.pauseEndsAt > nu) {
    b.status = tekst("Pauze tot {}", tijdstip_label(*s.pauseEndsAt, nu, t.kern.zone));
  } else if (s.scrollEndsAt && *s.scrollEndsAt > nu) {
    b.status = tekst("Het slot is open tot {}", tijdstip_label(*s.scrollEndsAt, nu, t.kern.zone));
  } else if (s.config.slotModus == SlotModus::schema || s.tegoedSeconds < 60) {
    b.status = "De vlam wacht op jou";
  } else {
    b.status = tekst("De vlam wacht · {} tegoed", duur_label(s.tegoedSeconds, false));
  }

  switch (s.phase) {
    case Fase::atHearth:
    case Fase::carried:
      b.knop = chips ? "Tik je chip met je telefoon" : tekst("Ontsteek de vlam · {} min", focus_minuten(s.config));
      b.knopSoort = chips ? 2 : 0;
      break;
    case Fase::burning:
      b.knopSoort = 2;
      break;
    case Fase::awaitingHearth:
      b.knop = chips ? "Tik je chip met je telefoon" : "Haal je beloning op";
      b.knopSoort = chips ? 2 : 1;
      break;
  }

  if (brandt && t.voorkeuren.tijdInMenubalk) {
    // Seconds left, rounded up: a round with 999 ms left still shows 0:01.
    const std::int64_t s_over = std::max<std::int64_t>(0, deel_omhoog(min_sat(*s.roundEndsAt, nu), 1000));
    b.titel = tekst("{}:{:02}", s_over / 60, s_over % 60);
  }
  b.tooltip = tekst("Torvel · {}", b.status);
  const BijwerkStand& w = t.bijwerken;
  if ((w.stand == BijwerkFase::beschikbaar || w.stand == BijwerkFase::klaar) && heeft_updatelijst() && w.versie) {
    b.bijwerken = tekst("Werk bij naar versie {}\u2026", *w.versie);
  }
  b.stop = stop_tekst(stop_blokkade(t, nu));
  b.brandt = brandt;
  return b;
}

void toon_bericht(schil::App& app, std::string_view tekst_, Stijl stijl) {
  nlohmann::ordered_json inhoud;
  inhoud["tekst"] = tekst_;
  inhoud["stijl"] = stijl_tekst(stijl);
  (void)app.vensters().stuur_alle_gemaakt("bericht", json_tekst(inhoud));
}

void toon_melding(schil::App& app, const std::string& titel, const std::string& tekst_) {
  const auto uitkomst = app.meldingen().toon(titel, tekst_);
  if (!uitkomst) log_waarschuwing(kDoelKern, "melding tonen mislukt: {}", uitkomst.fout().tekst);
}

void wek_sync(schil::App& app) {
  if (const auto net = app.zoek<Net>()) net->syncNu.meld();
}

void publiceer(const std::shared_ptr<schil::App>& app, Toestand& t, Tijd nu) {
  const bool wis = verwerk_uitgaand(*app, t);
  verwerk_feiten(t, wis);
  // Without the app's own record (a bare publish in a bench) the sections are compared afresh.
  SectieKeuring eenmalig;
  const auto bewaard = app->zoek<SectieKeuring>();
  SectieKeuring& secties = bewaard ? *bewaard : eenmalig;
  keur_secties(*app, secties, t, nu);
  verstuur_beeld(*app, t, secties, nu, app_klok().verschil());
  const bool was_mislukt = t.bewarenMislukt;
  geef_geheugen_terug(bewaar(*app, t), nu);
  // The snapshot tells whether saving fails, so a window that connects later shows it too: when
  // this save changed that, the snapshot goes out again.
  if (t.bewarenMislukt != was_mislukt) {
    t.beeldMerk.reset();
    verstuur_beeld(*app, t, secties, nu, app_klok().verschil());
  }
  bied_blad_aan(app, t, nu);
  bewaak_meestarten(app, t, nu);
  wek_sync_waar_nodig(*app, t, secties, nu);
}

void verbind_publiceer(Gedeeld& gedeeld, const std::shared_ptr<schil::App>& app) {
  if (!app->zoek<SectieKeuring>()) app->beheer(std::make_shared<SectieKeuring>());
  gedeeld.zet_publiceer([zwak = std::weak_ptr<schil::App>(app)](Toestand& t, Tijd nu) {
    if (const auto app = zwak.lock()) publiceer(app, t, nu);
  });
}

}  // namespace torvel
