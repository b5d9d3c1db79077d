#include "kern/json_lezer.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "kern/tekst.h"
#include "kern/uittreksel.h"

namespace torvel {

namespace {

// How far nlohmann's lexer has read. The lexer reads through our iterator, one byte at a time,
// so the iterator can tell where every token it reports ends.
struct Spoor {
  const char* begin = nullptr;
  const char* gelezen = nullptr;  // one past the last byte handed to the lexer
  bool eof_gezien = false;        // the lexer asked past the end of the text
};

class SpoorIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  SpoorIterator(const char* p, Spoor* spoor) : p_(p), spoor_(spoor) {}
  reference operator*() const { return *p_; }
  SpoorIterator& operator++() {
    spoor_->gelezen = ++p_;
    return *this;
  }
  SpoorIterator operator++(int) {
    SpoorIterator oud = *this;
    ++*this;
    return oud;
  }
  // The adapter compares with the end before every byte it reads: equality means end of text.
  friend bool operator==(const SpoorIterator& a, const SpoorIterator& b) {
    const bool gelijk = a.p_ == b.p_;
    if (gelijk) a.spoor_->eof_gezien = true;
    return gelijk;
  }

 private:
  const char* p_;
  Spoor* spoor_;
};

bool is_witruimte_json(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// nlohmann's texts start with "[json.exception.parse_error.101] parse error at line 1, column 2: ";
// the position is told our way, so only the message after that is kept. The text it quotes (what
// it read last, a number too large) is cut to an excerpt.
std::string syntax_bericht(const std::string& wat) {
  std::string_view s = wat;
  if (const auto haak = s.find("] "); s.starts_with("[json.exception.") && haak != s.npos) {
    s.remove_prefix(haak + 2);
  }
  if (const auto dubbelepunt = s.find(": "); s.starts_with("parse error") && dubbelepunt != s.npos) {
    s.remove_prefix(dubbelepunt + 2);
  }
  const auto open = s.find('\'');
  const auto dicht = s.rfind('\'');
  if (open == s.npos || dicht <= open) return std::string(s);
  return tekst("{}{}{}", s.substr(0, open + 1), uittreksel(s.substr(open + 1, dicht - open - 1)), s.substr(dicht));
}

bool heeft_fractie_of_exponent(std::string_view getal) {
  return getal.find_first_of(".eE") != std::string_view::npos;
}

}  // namespace

// Turns nlohmann's SAX callbacks into the reader's token list.
class JsonLezer::Opnemer {
 public:
  Opnemer(std::vector<Teken>& tekens, Spoor& spoor) : tekens_(tekens), spoor_(spoor) {}

  bool null() { return voeg_toe(Teken{Soort::null}); }
  bool boolean(bool b) {
    Teken t{Soort::vlag};
    t.vlag = b;
    return voeg_toe(std::move(t));
  }
  bool number_integer(std::int64_t v) { return geheel(v); }
  bool number_unsigned(std::uint64_t v) {
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return geheel(static_cast<std::int64_t>(v));
    }
    Teken t{Soort::groot_geheel};
    t.vlag = true;
    t.ongetekend = v;
    t.fractie = static_cast<double>(v);
    t.tekst = std::to_string(v);
    return voeg_toe_getal(std::move(t));
  }
  bool number_float(double v, const std::string& geschreven) {
    // nlohmann falls back to a double for an integer beyond 64 bits; it is still an integer.
    Teken t{heeft_fractie_of_exponent(geschreven) ? Soort::fractie : Soort::groot_geheel};
    t.fractie = v;
    t.tekst = geschreven;
    return voeg_toe_getal(std::move(t));
  }
  bool string(std::string& s) { return voeg_toe(tekst_teken(Soort::tekst, s)); }
  bool binary(Json::binary_t&) { return true; }  // never reported for JSON text
  bool key(std::string& s) { return voeg_toe(tekst_teken(Soort::sleutel, s)); }
  bool start_object(std::size_t) { return open(Soort::object); }
  bool end_object() { return sluit(Soort::einde_object); }
  bool start_array(std::size_t) { return open(Soort::lijst); }
  bool end_array() { return sluit(Soort::einde_lijst); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    voeg_fout_toe(gelezen(), syntax_bericht(ex.what()));
    return false;
  }

  void voeg_fout_toe(std::size_t eind, std::string bericht) {
    Teken t{Soort::fout};
    t.tekst = std::move(bericht);
    t.eind = eind;
    tekens_.push_back(std::move(t));
  }
  std::size_t gelezen() const { return static_cast<std::size_t>(spoor_.gelezen - spoor_.begin); }

 private:
  static Teken tekst_teken(Soort soort, std::string& s) {
    Teken t{soort};
    t.tekst = std::move(s);
    return t;
  }
  bool geheel(std::int64_t v) {
    Teken t{Soort::geheel};
    t.geheel = v;
    return voeg_toe_getal(std::move(t));
  }
  bool voeg_toe(Teken t) {
    t.eind = gelezen();
    tekens_.push_back(std::move(t));
    return true;
  }
  // The lexer knows a number has ended only once it has read the byte after it.
  bool voeg_toe_getal(Teken t) {
    t.eind = gelezen() - (spoor_.eof_gezien ? 0 : 1);
    tekens_.push_back(std::move(t));
    return true;
  }
  bool open(Soort soort) {
    if (++diepte_ > kMaxDiepte) {
      voeg_fout_toe(gelezen(), "recursion limit exceeded");
      return false;
    }
    return voeg_toe(Teken{soort});
  }
  bool sluit(Soort soort) {
    --diepte_;
    return voeg_toe(Teken{soort});
  }

  std::vector<Teken>& tekens_;
  Spoor& spoor_;
  int diepte_ = 0;
};

JsonLezer::JsonLezer(std::string_view tekst, Bron bron) : tekst_(tekst), bron_(bron) {
  Spoor spoor{tekst.data(), tekst.data(), false};
  Opnemer opnemer(tekens_, spoor);
  // nlohmann skips a byte-order mark silently; to this program's files it is not whitespace.
  if (tekst.starts_with("\xEF\xBB\xBF")) {
    opnemer.voeg_fout_toe(1, "syntax error while parsing value - unexpected byte-order mark");
    return;
  }
  const SpoorIterator begin(tekst.data(), &spoor);
  const SpoorIterator eind(tekst.data() + tekst.size(), &spoor);
  const bool heel = Json::sax_parse(begin, eind, &opnemer, Json::input_format_t::json, /*strict=*/false,
                                    /*ignore_comments=*/false);
  if (!heel) return;
  // Not strict above, so that text after the value gets this program's own error.
  std::size_t i = tekens_.empty() ? 0 : tekens_.back().eind;
  while (i < tekst.size() && is_witruimte_json(tekst[i])) ++i;
  if (i < tekst.size()) opnemer.voeg_fout_toe(i + 1, "trailing characters");
}

const JsonLezer::Teken& JsonLezer::kijk() const {
  static const Teken einde{};
  return volgende_ < tekens_.size() ? tekens_[volgende_] : einde;
}

JsonLezer::Soort JsonLezer::volgende() const { return kijk().soort; }

const JsonLezer::Teken& JsonLezer::neem() {
  const Teken& t = kijk();
  if (volgende_ < tekens_.size()) {
    ++volgende_;
    laatste_eind_ = t.eind;
  }
  return t;
}

bool JsonLezer::mag_lezen() {
  if (mislukt()) return false;
  if (volgende() == Soort::fout) return fout_op(kijk().eind, kijk().tekst);
  return true;
}

bool JsonLezer::fout_op(std::size_t eind, std::string_view bericht) {
  if (mislukt()) return false;
  if (uit_waarde()) {
    fout_ = bericht;
    return false;
  }
  eind = std::min(eind, tekst_.size());
  const std::string_view voor = tekst_.substr(0, eind);
  const std::size_t regel = 1 + static_cast<std::size_t>(std::count(voor.begin(), voor.end(), '\n'));
  const std::size_t nl = voor.rfind('\n');
  const std::size_t kolom = nl == std::string_view::npos ? eind : eind - nl - 1;
  fout_ = tekst("{} at line {} column {}", bericht, regel, kolom);
  return false;
}

bool JsonLezer::fout(std::string_view bericht) { return fout_op(laatste_eind_, bericht); }

bool JsonLezer::fout_bij_volgende(std::string_view bericht) {
  return fout_op(volgende_ < tekens_.size() ? kijk().eind : laatste_eind_, bericht);
}

std::string JsonLezer::beschrijf_volgende() const {
  const Teken& t = kijk();
  switch (t.soort) {
    case Soort::null:
      return "null";
    case Soort::vlag:
      return tekst("boolean `{}`", t.vlag);
    case Soort::geheel:
      return tekst("integer `{}`", t.geheel);
    case Soort::groot_geheel:
      return tekst("integer `{}`", uittreksel(t.tekst));
    case Soort::fractie:
      return tekst("floating point `{}`", uittreksel(t.tekst));
    case Soort::tekst:
      return tekst("string {}", json_tekst(Json(uittreksel(t.tekst))));
    case Soort::object:
      return "map";
    case Soort::lijst:
      return "sequence";
    default:
      return "end of input";
  }
}

const std::string& JsonLezer::volgende_tekst() const {
  static const std::string leeg;
  const Teken& t = kijk();
  return t.soort == Soort::tekst || t.soort == Soort::sleutel ? t.tekst : leeg;
}

bool JsonLezer::verkeerd_type(std::string_view verwacht) {
  if (!mag_lezen()) return false;
  return fout_bij_volgende(tekst("invalid type: {}, expected {}", beschrijf_volgende(), verwacht));
}

bool JsonLezer::lees_i64(std::int64_t& doel) {
  return lees_geheel(doel, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                     "i64");
}

bool JsonLezer::lees_geheel(std::int64_t& doel, std::int64_t laag, std::int64_t hoog, std::string_view verwacht) {
  if (!mag_lezen()) return false;
  const Teken& t = kijk();
  const bool geheel = t.soort == Soort::geheel || t.soort == Soort::groot_geheel;
  if (!geheel) return verkeerd_type(verwacht);
  if (t.soort == Soort::groot_geheel || t.geheel < laag || t.geheel > hoog) {
    return fout_bij_volgende(tekst("invalid value: {}, expected {}", beschrijf_volgende(), verwacht));
  }
  doel = neem().geheel;
  return true;
}

bool JsonLezer::lees_vlag(bool& doel) {
  if (!mag_lezen()) return false;
  if (volgende() != Soort::vlag) return verkeerd_type("a boolean");
  doel = neem().vlag;
  return true;
}

bool JsonLezer::lees_tekst(std::string& doel) {
  if (!mag_lezen()) return false;
  if (volgende() != Soort::tekst) return verkeerd_type("a string");
  doel = neem().tekst;
  return true;
}

bool JsonLezer::neem_null() {
  if (!mag_lezen() || volgende() != Soort::null) return false;
  neem();
  return true;
}

bool JsonLezer::sla_over() {
  if (!mag_lezen()) return false;
  int diepte = 0;
  do {
    if (!mag_lezen()) return false;
    switch (neem().soort) {
      case Soort::object:
      case Soort::lijst:
        ++diepte;
        break;
      case Soort::einde_object:
      case Soort::einde_lijst:
        --diepte;
        break;
      case Soort::einde:
        return fout("EOF while parsing a value");
      default:
        break;
    }
  } while (diepte > 0);
  return true;
}

bool JsonLezer::lees_waarde(Json& doel) {
  if (!mag_lezen()) return false;
  Json waarde;
  if (!bouw_waarde(waarde)) return false;
  doel = std::move(waarde);
  return true;
}

// Recursion is bounded: the token list holds no nesting deeper than kMaxDiepte.
bool JsonLezer::bouw_waarde(Json& doel) {
  if (!mag_lezen()) return false;
  switch (volgende()) {
    case Soort::object: {
      doel = Json::object();
      return lees_object("a map", [&](const std::string& naam) {
        // A parsed value can hold a member only once; keeping one of two would silently drop the other.
        if (doel.contains(naam)) return fout(tekst("duplicate field `{}`", uittreksel(naam)));
        return bouw_waarde(doel[naam]);
      });
    }
    case Soort::lijst: {
      doel = Json::array();
      return lees_lijst("a sequence", [&](std::size_t) {
        doel.push_back(Json());
        return bouw_waarde(doel.back());
      });
    }
    case Soort::einde:
      return fout("EOF while parsing a value");
    default:
      break;
  }
  const Teken& t = neem();
  switch (t.soort) {
    case Soort::null:
      doel = nullptr;
      break;
    case Soort::vlag:
      doel = t.vlag;
      break;
    case Soort::geheel:
      doel = t.geheel;
      break;
    case Soort::groot_geheel:
      doel = t.vlag ? Json(t.ongetekend) : Json(t.fractie);
      break;
    case Soort::fractie:
      doel = t.fractie;
      break;
    default:  // tekst; keys and closing tokens never stand where a value begins
      doel = t.tekst;
      break;
  }
  return true;
}

bool JsonLezer::afsluiten() {
  if (!mag_lezen()) return false;
  if (volgende() != Soort::einde) return fout_bij_volgende("trailing characters");
  return true;
}

}  // namespace torvel
