#include "dienst/dienst.h"

#include <sodium.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/tekst.h"
#include "kern/vuurgrenzen.h"

namespace torvel::dienst {
namespace {

using Json = nlohmann::json;
using Geordend = nlohmann::ordered_json;

constexpr std::size_t kMaxTekst = 200;        // names, platforms, codes, device ids, register names
constexpr std::size_t kMaxFeiten = 1000;      // per request
constexpr std::size_t kMaxRegisters = 32;     // per request
constexpr int kMaxDiepte = 32;

// What one group keeps (kern/vuurgrenzen.h). A register beyond it is refused with the whole
// request, and what the group held stays; of a fact, the service leaves out what it will not keep
// and counts the rest, so that no fact stops a device's queue. What an older service stored beyond
// the bounds stays readable.
using vuurgrens::kMaxDagen;
using vuurgrens::kMaxFeitId;
using vuurgrens::kMaxFeitIds;
using vuurgrens::RegisterGrens;

// Pairing codes: no 0/O, 1/I/L, so a code read aloud or off a screen cannot be mistaken.
constexpr std::string_view kCodeTekens = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr std::size_t kCodeLengte = 8;
// Close codes of the live socket.
constexpr std::uint16_t kSluitNormaal = 1000;
constexpr std::uint16_t kSluitVerwijderd = 4001;
constexpr std::uint16_t kSluitGewist = 4002;

DienstAntwoord antwoord(unsigned status, const Geordend& lichaam) {
  DienstAntwoord a;
  a.status = status;
  a.lichaam = lichaam.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}
DienstAntwoord fout(unsigned status, std::string_view reden) { return antwoord(status, {{"fout", reden}}); }
DienstAntwoord leeg() { return antwoord(200, Geordend::object()); }

// Nesting deeper than the cap is refused before parsing, so no value can exhaust the stack of a
// recursive writer later.
bool te_diep(std::string_view tekst) {
  int diepte = 0;
  bool in_tekst = false;
  bool ontsnapt = false;
  for (const char c : tekst) {
    if (in_tekst) {
      if (ontsnapt) ontsnapt = false;
      else if (c == '\\') ontsnapt = true;
      else if (c == '"') in_tekst = false;
    } else if (c == '"') {
      in_tekst = true;
    } else if (c == '[' || c == '{') {
      if (++diepte > kMaxDiepte) return true;
    } else if (c == ']' || c == '}') {
      --diepte;
    }
  }
  return false;
}

std::optional<Json> lees_object(std::string_view tekst) {
  if (te_diep(tekst)) return std::nullopt;
  Json j = Json::parse(tekst, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// A member that is an integer within the signed 64-bit range.
std::optional<std::int64_t> geheel(const Json& o, const char* sleutel) {
  const auto it = o.find(sleutel);
  if (it == o.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(kI64Max)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> korte_tekst(const Json& o, const char* sleutel) {
  const auto it = o.find(sleutel);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  const auto& s = it->get_ref<const std::string&>();
  if (s.size() > kMaxTekst) return std::nullopt;
  return s;
}

std::string willekeurig_hex(std::size_t bytes) {
  std::vector<unsigned char> b(bytes);
  randombytes_buf(b.data(), b.size());
  std::string uit(bytes * 2 + 1, '\0');
  sodium_bin2hex(uit.data(), uit.size(), b.data(), b.size());
  uit.pop_back();
  return uit;
}

std::string nieuwe_code() {
  std::string code;
  for (std::size_t i = 0; i < kCodeLengte; ++i) {
    code.push_back(kCodeTekens[randombytes_uniform(static_cast<std::uint32_t>(kCodeTekens.size()))]);
  }
  return code;
}

std::string normaliseer(std::string_view code) {
  std::string uit;
  for (const char c : code) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') uit.push_back(static_cast<char>(u - 'a' + 'A'));
    else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) uit.push_back(c);
  }
  return uit;
}

bool zelfde_geheim(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

Geordend nieuw_bericht(std::int64_t versie) { return Geordend{{"t", "nieuw"}, {"versie", versie}}; }

// The sentence the program shows for 429, also in the answer for whoever reads it there.
DienstAntwoord te_vaak() { return fout(429, "Even rustig aan. Probeer het over een minuut opnieuw."); }
DienstAntwoord onbekende_code() { return fout(404, "onbekende code"); }

// A wider network's budget: `maal` sources' worth.
Emmer voor_net(Emmer bron, unsigned maal) {
  return {bron.inhoud * maal, std::max<std::int64_t>(bron.perStuk / std::max(maal, 1u), 1)};
}

DienstAntwoord toegelaten(const VerzoekRij& rij) {
  return antwoord(200, {{"apparaat", {{"naam", rij.naam}, {"platform", rij.platform}}}});
}

// The token of an admitted device, made from the request's secret, which only the asking device
// knows and the store keeps as a hash only: a repeated poll can be given the same token again
// without the token itself being stored anywhere.
std::string token_uit_geheim(const std::string& geheim, const std::string& apparaat) {
  return hash_van("torvel-token\n" + geheim + "\n" + apparaat);
}

// Withdraws a request: the code is gone, and a device admitted with it that never picked up its
// token is no member.
void trek_in(Opslag& db, const VerzoekRij& rij) {
  db.wis_verzoek(rij.code);
  if (rij.apparaat.empty()) return;
  const auto apparaat = db.apparaat(rij.apparaat);
  if (apparaat && apparaat->tokenHash.empty()) db.wis_apparaat(apparaat->id);
}

struct Wie {
  ApparaatRij apparaat;
  VuurRij vuur;
};

std::variant<Wie, unsigned> wie_is(Opslag& opslag, const std::optional<std::string>& token) {
  if (!token || token->empty()) return 401u;
  // A removed device's token is one the store no longer knows.
  auto apparaat = opslag.apparaat_met_token(hash_van(*token));
  if (!apparaat) return 401u;
  auto vuur = opslag.vuur(apparaat->vuur);
  if (!vuur) return 401u;
  if (vuur->gewist) return 410u;
  return Wie{std::move(*apparaat), std::move(*vuur)};
}

// Who a device's token lets in, as the store says now: what `wie_is` answers for it.
LiveToegang toegang_uit(Opslag& db, const ApparaatRij& apparaat) {
  const auto vuur = db.vuur(apparaat.vuur);
  if (!vuur) return {401, {}, {}};
  if (vuur->gewist) return {410, {}, {}};
  return {200, vuur->id, apparaat.id};
}

struct SyncFeit {
  std::string k;
  std::optional<std::string> dag;
  std::int64_t r = 0, a = 0, f = 0, e = 0, s = 0, sl = 0, tg = 0, tt = 0;
};

struct SyncLichaam {
  std::int64_t versie = 0;
  std::int64_t tijdperk = 0;
  std::vector<SyncFeit> feiten;
  std::vector<std::pair<std::string, std::pair<std::string, std::int64_t>>> registers;  // name -> (w, b)
  bool wis = false;
};

std::optional<SyncLichaam> lees_sync(const Json& o) {
  SyncLichaam l;
  const auto versie = geheel(o, "versie");
  const auto tijdperk = geheel(o, "tijdperk");
  if (!versie || !tijdperk) return std::nullopt;
  l.versie = *versie;
  l.tijdperk = *tijdperk;
  if (const auto it = o.find("wis"); it != o.end()) {
    if (!it->is_boolean()) return std::nullopt;
    l.wis = it->get<bool>();
  }
  if (const auto it = o.find("feiten"); it != o.end()) {
    if (!it->is_array() || it->size() > kMaxFeiten) return std::nullopt;
    for (const Json& f : *it) {
      if (!f.is_object()) return std::nullopt;
      SyncFeit feit;
      // An id and a day key of any length: what the group does not keep of them as sent (a long
      // id, a key that is no date) it keeps otherwise or leaves out, and the fact still counts.
      const auto k = f.find("k");
      if (k == f.end() || !k->is_string()) return std::nullopt;
      feit.k = k->get<std::string>();
      if (const auto d = f.find("dag"); d != f.end() && !d->is_null()) {
        if (!d->is_string()) return std::nullopt;
        feit.dag = d->get<std::string>();
      }
      for (auto [sleutel, veld] : {std::pair{"r", &SyncFeit::r}, {"a", &SyncFeit::a}, {"f", &SyncFeit::f},
                                   {"e", &SyncFeit::e}, {"s", &SyncFeit::s}, {"sl", &SyncFeit::sl},
                                   {"tg", &SyncFeit::tg}, {"tt", &SyncFeit::tt}}) {
        if (!f.contains(sleutel)) continue;
        const auto g = geheel(f, sleutel);
        if (!g) return std::nullopt;
        feit.*veld = *g;
      }
      l.feiten.push_back(std::move(feit));
    }
  }
  if (const auto it = o.find("registers"); it != o.end()) {
    if (!it->is_object() || it->size() > kMaxRegisters) return std::nullopt;
    for (const auto& [naam, bod] : it->items()) {
      if (naam.empty() || naam.size() > kMaxTekst || !bod.is_object()) return std::nullopt;
      const auto b = geheel(bod, "b");
      if (!b || !bod.contains("w")) return std::nullopt;
      l.registers.push_back({naam, {bod["w"].dump(-1, ' ', false, Json::error_handler_t::replace), *b}});
    }
  }
  return l;
}

// Why the group may not keep this register value; none when it may.
std::optional<DienstAntwoord> register_buiten_grens(const std::string& naam, const std::string& w) {
  const RegisterGrens* grens = vuurgrens::register_grens(naam);
  if (!grens) {
    return fout(422, tekst("Een vuur bewaart geen register met de naam {}.", naam));
  }
  if (w.size() > grens->grootte) {
    return fout(413, tekst("Het register {} is groter dan de {} bytes die een vuur ervan bewaart.", naam,
                           grens->grootte));
  }
  return std::nullopt;
}

// The id a fact is remembered by: as sent, or for an empty id or one longer than a group keeps a
// digest of it, which no id of the program's own forms ("{letter}:...") can equal.
std::string feit_sleutel(const std::string& k) {
  if (!k.empty() && k.size() <= kMaxFeitId) return k;
  return "#" + hash_van(k).substr(0, 32);
}

}  // namespace

std::string hash_van(const std::string& geheim) {
  unsigned char uit[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(uit, reinterpret_cast<const unsigned char*>(geheim.data()), geheim.size());
  std::string hex(sizeof uit * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), uit, sizeof uit);
  hex.pop_back();
  return hex;
}

std::optional<std::string> bearer_token(std::string_view kopwaarde) {
  constexpr std::string_view kVoor = "Bearer ";
  if (!kopwaarde.starts_with(kVoor)) return std::nullopt;
  return std::string(kopwaarde.substr(kVoor.size()));
}

std::string nieuw_token() { return willekeurig_hex(32); }

Dienst::Dienst(std::unique_ptr<Opslag> opslag, DienstInstellingen instellingen)
    : opslag_(std::move(opslag)),
      instellingen_(instellingen),
      bekeken_(instellingen.bekijken, voor_net(instellingen.bekijken, instellingen.netMaal), instellingen.maxBronnen),
      foutPerBron_(instellingen.fouten, voor_net(instellingen.fouten, instellingen.netMaal), instellingen.maxBronnen),
      foutPerVuur_(instellingen.foutenPerVuur, instellingen.maxBronnen),
      vuren_(instellingen.vuren, voor_net(instellingen.vuren, instellingen.netMaal), instellingen.maxBronnen),
      vurenPerDag_(instellingen.vurenPerDag, voor_net(instellingen.vurenPerDag, instellingen.netMaal),
                   instellingen.maxBronnen),
      verzoeken_(instellingen.verzoeken, voor_net(instellingen.verzoeken, instellingen.netMaal),
                 instellingen.maxBronnen) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium start niet");
  opslag_->begin();
  try {
    for (const ApparaatRij& a : opslag_->apparaten_met_token()) {
      LiveToegang t = toegang_uit(*opslag_, a);
      if (t.status != 401) toegang_.insert_or_assign(a.tokenHash, std::move(t));
    }
    opslag_->bevestig();
  } catch (...) {
    opslag_->draai_terug();
    throw;
  }
}

void Dienst::noteer_toegang(const ApparaatRij& apparaat) {
  if (apparaat.tokenHash.empty()) return;
  toegangNieuw_.emplace_back(apparaat.tokenHash, toegang_uit(*opslag_, apparaat));
}

std::optional<DienstAntwoord> Dienst::afloop(const Toelating& toelating, std::int64_t nu) {
  std::lock_guard slot(mutex_);
  opslag_->begin();
  try {
    const auto rij = opslag_->verzoek(toelating.code);
    const auto apparaat = opslag_->apparaat(toelating.apparaat);
    opslag_->bevestig();
    // Picked up: the device joined, whatever it did after.
    if (rij && rij->apparaat == toelating.apparaat && rij->opgehaald != 0) return toegelaten(*rij);
    // Withdrawn, replaced by a new request of the asker, removed, or expired unpicked: the device
    // will never join with this code.
    if (!rij || rij->apparaat != toelating.apparaat || !apparaat || rij->verloopt < nu) {
      return onbekende_code();
    }
    return std::nullopt;
  } catch (...) {
    opslag_->draai_terug();
    return fout(500, "intern");
  }
}

void Dienst::zet_live(const std::string& apparaat, bool live) {
  std::lock_guard slot(mutex_);
  int& n = live_[apparaat];
  n += live ? 1 : -1;
  if (n <= 0) live_.erase(apparaat);
}

std::optional<std::string> Dienst::live_begroeting(const std::string& vuur, const std::string& apparaat) {
  std::lock_guard slot(mutex_);
  opslag_->begin();
  try {
    auto rij = opslag_->vuur(vuur);
    const auto lid = opslag_->apparaat(apparaat);
    opslag_->bevestig();
    if (!rij || rij->gewist || !lid || lid->vuur != vuur) return std::nullopt;
    return nieuw_bericht(rij->versie).dump();
  } catch (...) {
    opslag_->draai_terug();
    return std::nullopt;
  }
}

LiveToegang Dienst::live_toegang(const std::string& token) const {
  if (token.empty()) return {401, {}, {}};
  const std::string sleutel = hash_van(token);
  std::shared_lock slot(toegangSlot_);
  const auto it = toegang_.find(sleutel);
  if (it == toegang_.end()) return {401, {}, {}};
  return it->second;
}

DienstAntwoord Dienst::behandel(const DienstVerzoek& verzoek) {
  std::lock_guard slot(mutex_);
  afloopVeranderd_ = false;
  toegangNieuw_.clear();
  opslag_->begin();
  try {
    DienstAntwoord a = behandel_binnen(verzoek);
    if (a.status >= 200 && a.status <= 299) {
      opslag_->bevestig();
      if (afloopVeranderd_) ++verzoekStand_;
      if (!toegangNieuw_.empty()) {
        std::unique_lock schrijf(toegangSlot_);
        for (auto& [sleutel, toegang] : toegangNieuw_) {
          if (toegang.status == 401) toegang_.erase(sleutel);
          else toegang_.insert_or_assign(sleutel, std::move(toegang));
        }
      }
    } else {
      opslag_->draai_terug();
      a.berichten.clear();
      a.sluitingen.clear();
    }
    toegangNieuw_.clear();
    return a;
  } catch (const std::exception& e) {
    opslag_->draai_terug();
    toegangNieuw_.clear();
    return fout(500, "intern");
  }
}

DienstAntwoord Dienst::behandel_binnen(const DienstVerzoek& v) {
  Opslag& db = *opslag_;
  const auto lichaam = lees_object(v.lichaam);
  if (!lichaam) return fout(400, "ongeldig lichaam");
  const Json& o = *lichaam;

  const std::string& bron = v.bron;
  if (v.pad == "/v1/vuur") {
    const auto naam = korte_tekst(o, "naam");
    const auto platform = korte_tekst(o, "platform");
    if (!naam || !platform) return fout(400, "naam en platform ontbreken");
    // A new group is what lets a source make the service keep more: counted in a minute and in a day.
    if (!vuren_.vrij(bron, v.nu) || !vurenPerDag_.vrij(bron, v.nu)) return te_vaak();
    vuren_.tel(bron, v.nu);
    vurenPerDag_.tel(bron, v.nu);
    VuurRij vuur{willekeurig_hex(12)};
    ApparaatRij apparaat{willekeurig_hex(12), vuur.id, *naam, *platform};
    const std::string token = nieuw_token();
    apparaat.tokenHash = hash_van(token);
    apparaat.gezien = v.nu;
    db.zet_vuur(vuur);
    db.zet_apparaat(apparaat);
    noteer_toegang(apparaat);
    return antwoord(200, {{"vuur", vuur.id}, {"apparaat", apparaat.id}, {"token", token}, {"door", ""}});
  }

  if (v.pad.starts_with("/v1/verzoek") && v.pad != "/v1/verzoek/keur") return koppel_verzoek(v, o);

  // Everything below needs a device of a group.
  const bool bekend = v.pad == "/v1/sync" || v.pad == "/v1/vuur/wis" || v.pad == "/v1/apparaat/weg" ||
                      v.pad == "/v1/apparaat/naam" || v.pad == "/v1/verzoek/keur";
  if (!bekend) return fout(404, "onbekende route");
  auto wie_of = wie_is(db, v.token);
  if (const auto* status = std::get_if<unsigned>(&wie_of)) return fout(*status, "geen toegang");
  Wie& wie = std::get<Wie>(wie_of);
  VuurRij& vuur = wie.vuur;
  ApparaatRij& ik = wie.apparaat;
  ik.gezien = v.nu;
  db.zet_apparaat(ik);

  auto verhoog = [&](DienstAntwoord& a, const std::string& behalve) {
    vuur.versie = plus_sat(vuur.versie, 1);
    db.zet_vuur(vuur);
    a.berichten.push_back({vuur.id, behalve, nieuw_bericht(vuur.versie).dump()});
  };

  if (v.pad == "/v1/vuur/wis") {
    vuur.gewist = true;
    db.zet_vuur(vuur);
    for (const ApparaatRij& a : db.apparaten(vuur.id)) noteer_toegang(a);
    afloopVeranderd_ = true;
    DienstAntwoord a = leeg();
    a.sluitingen.push_back({vuur.id, "", kSluitGewist});
    return a;
  }

  if (v.pad == "/v1/apparaat/weg") {
    const auto id = korte_tekst(o, "apparaat");
    if (!id) return fout(400, "apparaat ontbreekt");
    auto doel = db.apparaat(*id);
    // Only within the caller's own group.
    if (!doel || doel->vuur != vuur.id) return fout(404, "onbekend apparaat");
    // Nothing of it stays: kept, removed devices would grow the group with every join and leave.
    db.wis_apparaat(doel->id);
    if (!doel->tokenHash.empty()) toegangNieuw_.emplace_back(doel->tokenHash, LiveToegang{401, {}, {}});
    afloopVeranderd_ = true;
    DienstAntwoord a = leeg();
    verhoog(a, doel->id);
    // 4001 tells a device that another one took it out. A device that leaves by itself already
    // knows, and would race its own "you left" with a warning that it was removed.
    a.sluitingen.push_back({vuur.id, doel->id, doel->id == ik.id ? kSluitNormaal : kSluitVerwijderd});
    return a;
  }

  if (v.pad == "/v1/apparaat/naam") {
    const auto naam = korte_tekst(o, "naam");
    if (!naam) return fout(400, "naam ontbreekt");
    ik.naam = *naam;
    db.zet_apparaat(ik);
    DienstAntwoord a = leeg();
    verhoog(a, ik.id);
    return a;
  }

  if (v.pad == "/v1/verzoek/keur") {
    const auto code = korte_tekst(o, "code");
    if (!code) return fout(400, "code ontbreekt");
    if (!foutPerBron_.vrij(bron, v.nu) || !foutPerVuur_.vrij(vuur.id, v.nu)) return te_vaak();
    auto rij = db.verzoek(normaliseer(*code));
    if (!rij || rij->verloopt < v.nu || !rij->apparaat.empty()) {
      foutPerBron_.tel(bron, v.nu);
      foutPerVuur_.tel(vuur.id, v.nu);
      return onbekende_code();
    }
    // Devices admitted by codes that expired unpicked count no longer.
    db.wis_verlopen_verzoeken(v.nu);
    if (std::ssize(db.apparaten(vuur.id)) >= vuurgrens::kMaxApparaten) {
      return fout(409, tekst("Een vuur telt hoogstens {} apparaten. Haal er eerst een weg.", vuurgrens::kMaxApparaten));
    }
    ApparaatRij nieuw{willekeurig_hex(12), vuur.id, rij->naam, rij->platform};
    nieuw.gezien = v.nu;
    db.zet_apparaat(nieuw);
    rij->vuur = vuur.id;
    rij->apparaat = nieuw.id;
    rij->door = ik.naam;
    db.zet_verzoek(*rij);
    DienstAntwoord a = toegelaten(*rij);
    a.toelating = Toelating{rij->code, nieuw.id};
    verhoog(a, ik.id);
    return a;
  }

  // /v1/sync
  const auto sync = lees_sync(o);
  if (!sync) return fout(400, "ongeldig syncverzoek");
  const std::int64_t nieuw = plus_sat(vuur.versie, 1);
  bool veranderd = false;
  for (const auto& [naam, bod] : sync->registers) {
    if (auto weigering = register_buiten_grens(naam, bod.first)) return std::move(*weigering);
  }
  if (sync->wis) {
    vuur.tijdperk = plus_sat(vuur.tijdperk, 1);
    vuur.tegoed = 0;
    vuur.rondes = 0;
    veranderd = true;
    // Nothing reads an earlier epoch again; kept, it would let wipes grow the group without end.
    db.wis_tijdperken_voor(vuur.id, vuur.tijdperk);
  }
  // Facts of an older epoch no longer count; with a wipe they belong to the new one.
  if (sync->wis || sync->tijdperk == vuur.tijdperk) {
    std::int64_t geteld = 0;
    std::optional<std::int64_t> dagenAantal;  // counted once, when a fact brings a new day
    for (const SyncFeit& f : sync->feiten) {
      const std::string k = feit_sleutel(f.k);
      if (!db.voeg_feit_toe(vuur.id, vuur.tijdperk, k, nieuw)) continue;
      ++geteld;
      veranderd = true;
      vuur.tegoed = plus_sat(vuur.tegoed, f.tg);
      vuur.rondes = plus_sat(vuur.rondes, f.tt);
      // A day key that is no date, or a new day past the days a group keeps: the fact counts for
      // the totals, and only its day figures are left out.
      if (!f.dag || !lees_dag_sleutel(*f.dag)) continue;
      std::optional<DagRij> dag = db.dag(vuur.id, vuur.tijdperk, *f.dag);
      if (!dag) {
        if (!dagenAantal) dagenAantal = db.dagen_aantal(vuur.id, vuur.tijdperk);
        if (*dagenAantal >= kMaxDagen) continue;
        ++*dagenAantal;
        dag = DagRij{vuur.id, vuur.tijdperk, *f.dag};
      }
      dag->r = plus_sat(dag->r, f.r);
      dag->a = plus_sat(dag->a, f.a);
      dag->f = plus_sat(dag->f, f.f);
      dag->e = plus_sat(dag->e, f.e);
      dag->s = plus_sat(dag->s, f.s);
      dag->sl = plus_sat(dag->sl, f.sl);
      dag->v = nieuw;
      db.zet_dag(*dag);
    }
    // The oldest ids make room, as many as came in: ids an older service kept beyond the bound stay.
    if (geteld > 0) {
      const std::int64_t teVeel = db.feiten_aantal(vuur.id, vuur.tijdperk) - kMaxFeitIds;
      if (teVeel > 0) db.vergeet_oudste_feiten(vuur.id, vuur.tijdperk, std::min(teVeel, geteld));
    }
  }
  std::vector<RegisterRij> registers = db.registers(vuur.id);
  Geordend afgewezen = Geordend::array();
  for (const auto& register_bod : sync->registers) {
    // Named apart: clang 14 cannot capture a structured binding in the lambda below.
    const std::string& naam = register_bod.first;
    const auto& bod = register_bod.second;
    auto it = std::find_if(registers.begin(), registers.end(), [&](const RegisterRij& r) { return r.naam == naam; });
    const std::int64_t huidig = it == registers.end() ? 0 : it->v;
    if (bod.second != huidig) {
      afgewezen.push_back(naam);
      continue;
    }
    RegisterRij rij{vuur.id, naam, bod.first, nieuw, ik.id};
    db.zet_register(rij);
    if (it == registers.end()) registers.push_back(std::move(rij));
    else *it = std::move(rij);
    veranderd = true;
  }
  if (veranderd) vuur.versie = nieuw;
  db.zet_vuur(vuur);

  const bool volledig = sync->tijdperk != vuur.tijdperk || sync->versie <= 0 || sync->versie > vuur.versie;
  const std::int64_t na = volledig ? kI64Min : sync->versie;
  Geordend regs = Geordend::object();
  for (const RegisterRij& r : registers) {
    if (r.v <= na) continue;
    regs[r.naam] = Geordend{{"w", Geordend::parse(r.w, nullptr, false)}, {"v", r.v}, {"door", r.door}};
  }
  // The store gives each day once: appended as they come, where a keyed insert would look through
  // every day before it, which costs seconds for the days a group may hold.
  Geordend dagen = Geordend::object();
  auto& dagrijen = static_cast<Geordend::object_t::Container&>(dagen.get_ref<Geordend::object_t&>());
  for (const DagRij& d : db.dagen(vuur.id, vuur.tijdperk, na)) {
    dagrijen.emplace_back(d.dag, Geordend{{"r", d.r}, {"a", d.a}, {"f", d.f}, {"e", d.e}, {"s", d.s}, {"sl", d.sl}});
  }
  Geordend apparaten = Geordend::array();
  for (const ApparaatRij& a : db.apparaten(vuur.id)) {
    // An admitted device belongs to the group once it has picked up its token.
    if (a.tokenHash.empty()) continue;
    apparaten.push_back(Geordend{{"id", a.id},
                                 {"ik", a.id == ik.id},
                                 {"naam", a.naam},
                                 {"live", live_.contains(a.id)},
                                 {"gezien", a.gezien},
                                 {"platform", a.platform}});
  }
  DienstAntwoord a = antwoord(200, Geordend{{"versie", vuur.versie},
                                            {"tijdperk", vuur.tijdperk},
                                            {"volledig", volledig},
                                            {"registers", std::move(regs)},
                                            {"afgewezen", std::move(afgewezen)},
                                            {"totalen", {{"tegoed", vuur.tegoed}, {"rondes", vuur.rondes}}},
                                            {"dagen", std::move(dagen)},
                                            {"apparaten", std::move(apparaten)},
                                            {"nu", v.nu}});
  if (veranderd) a.berichten.push_back({vuur.id, ik.id, nieuw_bericht(vuur.versie).dump()});
  return a;
}

DienstAntwoord Dienst::koppel_verzoek(const DienstVerzoek& v, const Json& o) {
  Opslag& db = *opslag_;
  const std::string& bron = v.bron;

  if (v.pad == "/v1/verzoek") {
    const auto naam = korte_tekst(o, "naam");
    const auto platform = korte_tekst(o, "platform");
    if (!naam || !platform) return fout(400, "naam en platform ontbreken");
    if (!verzoeken_.neem(bron, v.nu)) return te_vaak();
    db.wis_verlopen_verzoeken(v.nu);
    // The asker's earlier code is no longer the one it shows: admitting it must fail. Only the
    // device that holds that request's code and secret can say so; nothing else tells one asker
    // from another (two computers named alike behind one address each keep their own code).
    if (const auto vorige = o.find("vorige"); vorige != o.end() && vorige->is_object()) {
      const auto oude_code = korte_tekst(*vorige, "code");
      const auto oud_geheim = korte_tekst(*vorige, "geheim");
      auto oud = oude_code ? db.verzoek(normaliseer(*oude_code)) : std::nullopt;
      if (oud && oud_geheim && oud->opgehaald == 0 && zelfde_geheim(oud->geheimHash, hash_van(*oud_geheim))) {
        trek_in(db, *oud);
        afloopVeranderd_ = true;
      }
    }
    std::string code = nieuwe_code();
    while (db.verzoek(code)) code = nieuwe_code();
    const std::string geheim = willekeurig_hex(32);
    const std::int64_t verloopt = plus_sat(v.nu, instellingen_.codeGeldig);
    db.zet_verzoek(VerzoekRij{code, hash_van(geheim), *naam, *platform, verloopt});
    return antwoord(200, {{"code", code}, {"geheim", geheim}, {"verloopt", verloopt}});
  }

  if (v.pad == "/v1/verzoek/bekijk") {
    if (!bekeken_.neem(bron, v.nu) || !foutPerBron_.vrij(bron, v.nu)) return te_vaak();
    const auto code = korte_tekst(o, "code");
    if (!code) return fout(400, "code ontbreekt");
    const auto rij = db.verzoek(normaliseer(*code));
    if (!rij || rij->verloopt < v.nu || !rij->apparaat.empty()) {
      foutPerBron_.tel(bron, v.nu);
      return onbekende_code();
    }
    return antwoord(200, {{"naam", rij->naam}, {"platform", rij->platform}});
  }

  const bool annuleer = v.pad == "/v1/verzoek/annuleer";
  if (!annuleer && v.pad != "/v1/verzoek/haal") return fout(404, "onbekende route");
  const auto code = korte_tekst(o, "code");
  const auto geheim = korte_tekst(o, "geheim");
  if (!code || !geheim) return fout(400, "code en geheim ontbreken");
  auto rij = db.verzoek(normaliseer(*code));
  if (!rij || !zelfde_geheim(rij->geheimHash, hash_van(*geheim))) return onbekende_code();
  const bool opgehaald = rij->opgehaald != 0;
  if (opgehaald ? v.nu > plus_sat(rij->opgehaald, instellingen_.ophaalGeldig) : rij->verloopt < v.nu) {
    return onbekende_code();
  }
  if (annuleer) {
    trek_in(db, *rij);
    afloopVeranderd_ = true;
    return leeg();
  }
  if (rij->apparaat.empty()) return antwoord(200, {{"status", "wacht"}});
  auto apparaat = db.apparaat(rij->apparaat);
  if (!apparaat) return onbekende_code();
  const std::string token = token_uit_geheim(*geheim, apparaat->id);
  DienstAntwoord a = antwoord(200, {{"status", "klaar"},
                                    {"vuur", apparaat->vuur},
                                    {"apparaat", apparaat->id},
                                    {"token", token},
                                    {"door", rij->door}});
  if (opgehaald) {
    // The answer to the first pick-up got lost on the way: the same again.
    if (!zelfde_geheim(apparaat->tokenHash, hash_van(token))) return onbekende_code();
    return a;
  }
  apparaat->tokenHash = hash_van(token);
  apparaat->gezien = v.nu;
  db.zet_apparaat(*apparaat);
  noteer_toegang(*apparaat);
  rij->opgehaald = v.nu;
  rij->verloopt = std::max(rij->verloopt, plus_sat(v.nu, instellingen_.ophaalGeldig));
  db.zet_verzoek(*rij);
  afloopVeranderd_ = true;
  // The device list changed: the group hears of it at once.
  if (auto vuur = db.vuur(apparaat->vuur)) {
    vuur->versie = plus_sat(vuur->versie, 1);
    db.zet_vuur(*vuur);
    a.berichten.push_back({vuur->id, apparaat->id, nieuw_bericht(vuur->versie).dump()});
  }
  return a;
}

}  // namespace torvel::dienst
