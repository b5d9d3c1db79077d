#include "kern/zone.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include <date/date.h>

#include "kern/reken.h"
#include "kern/tekst.h"

namespace torvel {

// The rule text of the TZ variable: standard time, and optionally daylight time with the two
// yearly changes between them.
struct RegelTekst {
  // A yearly change: a day of the year and the local clock time on it.
  struct Wissel {
    enum class Soort { juliaans, dagnummer, maand } soort = Soort::maand;
    int n = 0;                  // juliaans: 1..365 without 29 February; dagnummer: 0..365
    int maand = 0, week = 0, weekdag = 0;  // maand: month 1..12, week 1..5 (5 the last), 0 = Sunday
    std::int32_t tijd = 7200;   // seconds after local midnight, -167 h .. 167 h
  };
  std::int32_t standaard = 0;  // offsets east of UTC in seconds
  std::optional<std::int32_t> zomer;
  Wissel begin, einde;
};

// The instants (seconds since the epoch) at which daylight time begins and ends in one year.
struct ZoneWissels {
  std::int64_t begin, einde;
};

struct ZoneRegels {
  std::string naam;
  std::vector<std::int64_t> overgangen;  // ascending, seconds since the epoch
  std::vector<std::int32_t> offset_vanaf;  // the offset from each transition on
  std::int32_t offset_ervoor = 0;          // before the first transition, or always without any
  std::optional<RegelTekst> staart;        // after the last transition; alone when there are none
  std::vector<ZoneWissels> vooraf;      // the changes of `staart` in the years most used
  bool alleen_regeltekst = false;
  // Leap seconds of the "right/" files: from `moment` on, `correctie` seconds are subtracted.
  struct Schrikkel {
    std::int64_t moment;
    std::int64_t correctie;
  };
  std::vector<Schrikkel> schrikkels;
};

namespace {

constexpr std::int64_t kDag = 86'400;
constexpr std::int32_t kMaxOffset = 25 * 3600;

// --- the rule text ---

class Lezer {
 public:
  explicit Lezer(std::string_view tekst) : t_(tekst) {}
  bool klaar() const { return i_ >= t_.size(); }
  char kijk() const { return klaar() ? '\0' : t_[i_]; }
  bool neem(char c) {
    if (kijk() != c) return false;
    ++i_;
    return true;
  }
  std::optional<int> getal(int max) {
    const std::size_t begin = i_;
    int waarde = 0;
    while (!klaar() && std::isdigit(static_cast<unsigned char>(t_[i_])) && i_ - begin < 4) {
      waarde = waarde * 10 + (t_[i_] - '0');
      ++i_;
    }
    if (i_ == begin || waarde > max) return std::nullopt;
    return waarde;
  }
  // A zone abbreviation: three or more letters, or "<...>" of letters, digits and signs.
  bool naam() {
    const std::size_t begin = i_;
    if (neem('<')) {
      while (!klaar() && (std::isalnum(static_cast<unsigned char>(kijk())) || kijk() == '+' || kijk() == '-')) ++i_;
      return i_ - begin - 1 >= 3 && neem('>');
    }
    while (!klaar() && std::isalpha(static_cast<unsigned char>(kijk()))) ++i_;
    return i_ - begin >= 3;
  }
  // [+-]hh[:mm[:ss]] in seconds, the sign as written.
  std::optional<std::int32_t> duur(int max_uur) {
    const bool min = neem('-');
    if (!min) neem('+');
    const auto uur = getal(max_uur);
    if (!uur) return std::nullopt;
    std::int32_t s = *uur * 3600;
    if (neem(':')) {
      const auto m = getal(59);
      if (!m) return std::nullopt;
      s += *m * 60;
      if (neem(':')) {
        const auto sec = getal(59);
        if (!sec) return std::nullopt;
        s += *sec;
      }
    }
    return min ? -s : s;
  }
  std::optional<RegelTekst::Wissel> wissel() {
    RegelTekst::Wissel w;
    using Soort = RegelTekst::Wissel::Soort;
    if (neem('M')) {
      const auto m = getal(12);
      if (!m || *m < 1 || !neem('.')) return std::nullopt;
      const auto week = getal(5);
      if (!week || *week < 1 || !neem('.')) return std::nullopt;
      const auto dag = getal(6);
      if (!dag) return std::nullopt;
      w.soort = Soort::maand;
      w.maand = *m;
      w.week = *week;
      w.weekdag = *dag;
    } else if (neem('J')) {
      const auto n = getal(365);
      if (!n || *n < 1) return std::nullopt;
      w.soort = Soort::juliaans;
      w.n = *n;
    } else {
      const auto n = getal(365);
      if (!n) return std::nullopt;
      w.soort = Soort::dagnummer;
      w.n = *n;
    }
    if (neem('/')) {
      const auto tijd = duur(167);
      if (!tijd) return std::nullopt;
      w.tijd = *tijd;
    }
    return w;
  }

 private:
  std::string_view t_;
  std::size_t i_ = 0;
};

std::optional<RegelTekst> lees_regeltekst(std::string_view tekst) {
  Lezer l(tekst);
  RegelTekst r;
  if (!l.naam()) return std::nullopt;
  const auto standaard = l.duur(24);
  if (!standaard) return std::nullopt;
  r.standaard = -*standaard;  // the text counts west of UTC
  if (l.klaar()) return r;
  if (!l.naam()) return std::nullopt;
  r.zomer = r.standaard + 3600;
  if (!l.klaar() && l.kijk() != ',') {
    const auto zomer = l.duur(24);
    if (!zomer) return std::nullopt;
    r.zomer = -*zomer;
  }
  if (l.klaar()) {
    // Daylight time without its changes: the C library's rules when it has no rule file of its
    // own, those of the United States.
    r.begin = {.maand = 3, .week = 2, .weekdag = 0};
    r.einde = {.maand = 11, .week = 1, .weekdag = 0};
    return r;
  }
  if (!l.neem(',')) return std::nullopt;
  const auto begin = l.wissel();
  if (!begin || !l.neem(',')) return std::nullopt;
  const auto einde = l.wissel();
  if (!einde || !l.klaar()) return std::nullopt;
  r.begin = *begin;
  r.einde = *einde;
  return r;
}

bool schrikkeljaar(std::int64_t jaar) { return (jaar % 4 == 0 && jaar % 100 != 0) || jaar % 400 == 0; }

std::int64_t dagnummer(int jaar, unsigned maand, unsigned dag) {
  return date::sys_days{date::year{jaar} / date::month{maand} / date::day{dag}}.time_since_epoch().count();
}

// The day (days since the epoch) of a yearly change in `jaar`.
std::int64_t wisseldag(const RegelTekst::Wissel& w, int jaar) {
  using Soort = RegelTekst::Wissel::Soort;
  const std::int64_t nieuwjaar = dagnummer(jaar, 1, 1);
  switch (w.soort) {
    case Soort::juliaans: return nieuwjaar + w.n - 1 + (schrikkeljaar(jaar) && w.n >= 60 ? 1 : 0);
    case Soort::dagnummer: return nieuwjaar + w.n;
    case Soort::maand: break;
  }
  const std::int64_t eerste = dagnummer(jaar, static_cast<unsigned>(w.maand), 1);
  const int weekdag_eerste = static_cast<int>(date::weekday{date::sys_days{date::days{eerste}}}.c_encoding());
  std::int64_t dag = (w.weekdag - weekdag_eerste + 7) % 7 + (w.week - 1) * 7;
  const auto lengte = static_cast<std::int64_t>(static_cast<unsigned>(
      (date::year{jaar} / date::month{static_cast<unsigned>(w.maand)} / date::last).day()));
  while (dag >= lengte) dag -= 7;
  return eerste + dag;
}

ZoneWissels wissels(const RegelTekst& r, int jaar) {
  return {wisseldag(r.begin, jaar) * kDag + r.begin.tijd - r.standaard,
          wisseldag(r.einde, jaar) * kDag + r.einde.tijd - *r.zomer};
}

// As the C library does: the changes of the UTC year of s, daylight time between them (around
// the new year when the end comes first). `vooraf` holds the changes of the years from kVoorafVan
// on, worked out once, since the clock's years are nearly always among them.
constexpr int kVoorafVan = 1970;
constexpr int kVoorafTot = 2200;
std::int32_t regel_offset(const RegelTekst& r, const std::vector<ZoneWissels>& vooraf, std::int64_t s) {
  if (!r.zomer) return r.standaard;
  s = klem(s, -kKalenderGrens, kKalenderGrens);
  const int jaar = static_cast<int>(date::year_month_day{date::sys_days{date::days{deel_omlaag(s, kDag)}}}.year());
  const std::size_t plek = static_cast<std::size_t>(jaar - kVoorafVan);
  const ZoneWissels w = jaar >= kVoorafVan && plek < vooraf.size() ? vooraf[plek] : wissels(r, jaar);
  const bool zomer = w.begin > w.einde ? (s < w.einde || s >= w.begin) : (s >= w.begin && s < w.einde);
  return zomer ? *r.zomer : r.standaard;
}

std::vector<ZoneWissels> wissels_vooraf(const std::optional<RegelTekst>& r) {
  std::vector<ZoneWissels> uit;
  if (!r || !r->zomer) return uit;
  for (int jaar = kVoorafVan; jaar < kVoorafTot; ++jaar) uit.push_back(wissels(*r, jaar));
  return uit;
}

// --- the zone file ---

class Bytes {
 public:
  explicit Bytes(std::span<const unsigned char> b) : b_(b) {}
  bool over(std::size_t n) const { return b_.size() - i_ >= n; }
  std::int64_t getal(int breedte) {
    std::uint64_t w = 0;
    for (int k = 0; k < breedte; ++k) w = (w << 8) | b_[i_++];
    if (breedte == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(w));
    return static_cast<std::int64_t>(w);
  }
  unsigned char byte() { return b_[i_++]; }
  void sla_over(std::size_t n) { i_ += n; }
  std::size_t plek() const { return i_; }
  std::span<const unsigned char> rest() const { return b_.subspan(i_); }

 private:
  std::span<const unsigned char> b_;
  std::size_t i_ = 0;
};

struct Kop {
  char versie = 0;
  std::uint32_t utc = 0, std = 0, schrikkel = 0, overgang = 0, type = 0, tekens = 0;
};

std::optional<Kop> lees_kop(Bytes& b) {
  if (!b.over(44)) return std::nullopt;
  const std::span<const unsigned char> magie = b.rest().first(4);
  if (!std::equal(magie.begin(), magie.end(), "TZif")) return std::nullopt;
  b.sla_over(4);
  Kop k;
  k.versie = static_cast<char>(b.byte());
  b.sla_over(15);
  k.utc = static_cast<std::uint32_t>(b.getal(4));
  k.std = static_cast<std::uint32_t>(b.getal(4));
  k.schrikkel = static_cast<std::uint32_t>(b.getal(4));
  k.overgang = static_cast<std::uint32_t>(b.getal(4));
  k.type = static_cast<std::uint32_t>(b.getal(4));
  k.tekens = static_cast<std::uint32_t>(b.getal(4));
  if (k.type == 0 || k.type > 256 || k.overgang > 100'000 || k.schrikkel > 10'000 || k.tekens > 100'000 ||
      k.utc > k.type || k.std > k.type) {
    return std::nullopt;
  }
  return k;
}

std::size_t blok_lengte(const Kop& k, std::size_t tijd) {
  return k.overgang * (tijd + 1) + k.type * 6 + k.tekens + k.schrikkel * (tijd + 4) + k.std + k.utc;
}

std::optional<ZoneRegels> lees_zonebestand(std::span<const unsigned char> bytes) {
  Bytes b(bytes);
  auto kop = lees_kop(b);
  if (!kop) return std::nullopt;
  std::size_t tijd = 4;
  if (kop->versie >= '2') {
    // The first block holds 32-bit times only; the second, after its own header, the full ones.
    if (!b.over(blok_lengte(*kop, 4))) return std::nullopt;
    b.sla_over(blok_lengte(*kop, 4));
    kop = lees_kop(b);
    if (!kop) return std::nullopt;
    tijd = 8;
  }
  if (!b.over(blok_lengte(*kop, tijd))) return std::nullopt;

  ZoneRegels r;
  std::vector<std::uint8_t> type_van(kop->overgang);
  r.overgangen.resize(kop->overgang);
  for (auto& o : r.overgangen) o = b.getal(static_cast<int>(tijd));
  for (auto& t : type_van) t = b.byte();
  struct Type {
    std::int32_t offset;
    bool zomer;
  };
  std::vector<Type> types(kop->type);
  for (auto& t : types) {
    t.offset = static_cast<std::int32_t>(b.getal(4));
    t.zomer = b.byte() != 0;
    b.sla_over(1);
    if (t.offset > kMaxOffset || t.offset < -kMaxOffset) return std::nullopt;
  }
  b.sla_over(kop->tekens);
  std::int64_t vorige_schrikkel = INT64_MIN;
  for (std::uint32_t i = 0; i < kop->schrikkel; ++i) {
    const std::int64_t moment = b.getal(static_cast<int>(tijd));
    const std::int64_t correctie = b.getal(4);
    if (moment <= vorige_schrikkel) return std::nullopt;
    vorige_schrikkel = moment;
    r.schrikkels.push_back({moment, correctie});
  }
  b.sla_over(kop->std + kop->utc);
  if (!std::is_sorted(r.overgangen.begin(), r.overgangen.end())) return std::nullopt;
  for (const std::uint8_t t : type_van) {
    if (t >= types.size()) return std::nullopt;
    r.offset_vanaf.push_back(types[t].offset);
  }
  // Before the first transition: the first standard-time type, as the C library takes it.
  const auto standaard = std::find_if(types.begin(), types.end(), [](const Type& t) { return !t.zomer; });
  r.offset_ervoor = (standaard == types.end() ? types.front() : *standaard).offset;

  // The rule text that continues the transitions, between two line feeds at the end.
  if (tijd == 8 && b.over(2) && b.byte() == '\n') {
    const auto rest = b.rest();
    const auto einde = std::find(rest.begin(), rest.end(), static_cast<unsigned char>('\n'));
    if (einde != rest.end()) {
      const std::string tekst(rest.begin(), einde);
      if (!tekst.empty()) r.staart = lees_regeltekst(tekst);
    }
  }
  return r;
}

std::int64_t offset_op(const ZoneRegels& r, std::int64_t s) {
  std::int64_t offset = r.offset_ervoor;
  if (r.alleen_regeltekst) {
    offset = regel_offset(*r.staart, r.vooraf, s);
  } else if (!r.overgangen.empty() && s >= r.overgangen.front()) {
    if (r.staart && s >= r.overgangen.back()) {
      offset = regel_offset(*r.staart, r.vooraf, s);
    } else {
      const auto na = std::upper_bound(r.overgangen.begin(), r.overgangen.end(), s);
      offset = r.offset_vanaf[static_cast<std::size_t>(na - r.overgangen.begin()) - 1];
    }
  }
  if (!r.schrikkels.empty()) {
    const auto na = std::upper_bound(r.schrikkels.begin(), r.schrikkels.end(), s,
                                     [](std::int64_t w, const ZoneRegels::Schrikkel& k) { return w < k.moment; });
    if (na != r.schrikkels.begin()) offset -= std::prev(na)->correctie;
  }
  return offset;
}

}  // namespace

std::optional<Zone> Zone::genaamd(std::string_view naam, std::string_view map) {
  if (naam.empty()) return std::nullopt;
  std::string pad = naam.front() == '/' ? std::string(naam) : tekst("{}/{}", map, naam);
  std::ifstream bestand(pad, std::ios::binary);
  if (!bestand) return std::nullopt;
  std::vector<unsigned char> bytes;
  constexpr std::size_t kMax = 1 << 20;  // the largest zone files hold some tens of KiB
  char blok[4096];
  while (bestand.read(blok, sizeof blok) || bestand.gcount() > 0) {
    bytes.insert(bytes.end(), blok, blok + bestand.gcount());
    if (bytes.size() > kMax) return std::nullopt;
  }
  return uit_zonebestand(bytes, std::string(naam));
}

std::optional<Zone> Zone::uit_zonebestand(std::span<const unsigned char> bytes, std::string naam) {
  auto regels = lees_zonebestand(bytes);
  if (!regels) return std::nullopt;
  regels->naam = std::move(naam);
  regels->vooraf = wissels_vooraf(regels->staart);
  return Zone(std::make_shared<const ZoneRegels>(std::move(*regels)), 0);
}

std::optional<Zone> Zone::uit_regeltekst(std::string_view tekst) {
  auto regel = lees_regeltekst(tekst);
  if (!regel) return std::nullopt;
  ZoneRegels r;
  r.naam = std::string(tekst);
  r.staart = *regel;
  r.alleen_regeltekst = true;
  r.vooraf = wissels_vooraf(r.staart);
  return Zone(std::make_shared<const ZoneRegels>(std::move(r)), 0);
}

Zone Zone::vaste_offset(std::int32_t seconden_oost) { return Zone(nullptr, seconden_oost); }

std::int64_t kalender_seconden(std::int64_t t) {
  return in_kalender(t) ? deel_omlaag(t, 1000) : 0;
}

std::int64_t Zone::offset_seconden(std::int64_t t) const {
  if (regels_ == nullptr) return vast_;
  return offset_op(*regels_, kalender_seconden(t));
}

std::optional<std::int64_t> Zone::eerste_moment(std::int64_t lokale_seconden) const {
  if (regels_ == nullptr) return min_sat(lokale_seconden, vast_);
  // The offsets in force a day either side cover every reading but those of zones that change
  // twice within a day; of the instants they give, the earliest that shows this reading.
  std::optional<std::int64_t> beste;
  for (const std::int64_t rond : {min_sat(lokale_seconden, kDag), lokale_seconden, plus_sat(lokale_seconden, kDag)}) {
    const std::int64_t moment = min_sat(lokale_seconden, offset_op(*regels_, rond));
    if (plus_sat(moment, offset_op(*regels_, moment)) != lokale_seconden) continue;
    if (!beste || moment < *beste) beste = moment;
  }
  return beste;
}

std::string Zone::naam() const {
  if (regels_ != nullptr) return regels_->naam;
  const std::int64_t a = vast_ < 0 ? -static_cast<std::int64_t>(vast_) : vast_;
  return tekst("UTC{}{:02}:{:02}", vast_ < 0 ? '-' : '+', a / 3600, a / 60 % 60);
}

}  // namespace torvel
