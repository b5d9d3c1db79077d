/*
 * Compares parsed JSON values by content and writes JSON text. zelfde_inhoud matches integers by
 * numeric value whether they are stored signed or unsigned, and recurses into arrays and objects.
 * json_tekst writes compact text. json_tekst_snel and json_teksten copy plain strings straight in
 * and hand everything else to json_tekst. json_tekst_met writes an object's members in its own
 * order, with chosen values replaced by given raw text.
 */
#include "kern/json.h"

#include <algorithm>
#include <cstdint>

namespace torvel {

namespace {

using Soort = Json::value_t;

bool is_geheel(const Json& j) { return j.is_number_integer(); }  // signed or unsigned

// Only a signed value can be negative. So 5 stored as int64 and 5 stored as uint64 compare equal
// through uint64, while -1 and the uint64 maximum differ because only one is negative.
bool zelfde_geheel(const Json& a, const Json& b) {
  const bool a_neg = a.is_number_unsigned() ? false : a.get<std::int64_t>() < 0;
  const bool b_neg = b.is_number_unsigned() ? false : b.get<std::int64_t>() < 0;
  if (a_neg || b_neg) return a_neg && b_neg && a.get<std::int64_t>() == b.get<std::int64_t>();
  return a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

}  // namespace

bool zelfde_inhoud(const Json& a, const Json& b) {
  // An integer against a fraction is unequal, so 5 and 5.0 differ.
  if (is_geheel(a) || is_geheel(b)) return is_geheel(a) && is_geheel(b) && zelfde_geheel(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Soort::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!zelfde_inhoud(a[i], b[i])) return false;
      }
      return true;
    }
    case Soort::object: {
      if (a.size() != b.size()) return false;
      // Both maps are sorted by member name, so walking them side by side pairs equal names.
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i.key() != j.key() || !zelfde_inhoud(i.value(), j.value())) return false;
      }
      return true;
    }
    default:
      return a == b;  // null, boolean, fraction, text, binary: nlohmann's equality is exact here
  }
}

bool zelfde_inhoud(const std::map<std::string, Json>& a, const std::map<std::string, Json>& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || !zelfde_inhoud(i->second, j->second)) return false;
  }
  return true;
}

std::string json_tekst(const nlohmann::ordered_json& waarde) {
  // Indent -1 gives one line, ensure_ascii false keeps non-ASCII bytes as they are, and replace
  // writes invalid UTF-8 as U+FFFD instead of throwing.
  return waarde.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string json_tekst(const Json& waarde) {
  return waarde.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

template <typename J>
std::string tekst_met(const J& object, std::initializer_list<Vervanging> vervangen) {
  std::string uit = "{";
  for (auto lid = object.begin(); lid != object.end(); ++lid) {
    if (lid != object.begin()) uit += ',';
    uit += json_tekst(J(lid.key()));
    uit += ':';
    const auto* vervanging = std::find_if(vervangen.begin(), vervangen.end(),
                                          [&lid](const Vervanging& v) { return v.first == lid.key(); });
    if (vervanging != vervangen.end()) {
      uit += vervanging->second;
    } else {
      uit += json_tekst(lid.value());
    }
  }
  uit += '}';
  return uit;
}

}  // namespace

namespace {

// A plain text as it is; any other as json_tekst writes it.
void schrijf_tekst(std::string& uit, const std::string& s) {
  // Only printable ASCII without a quote or backslash needs no escape, so it is copied between
  // quotes. A text such as a"b goes through json_tekst.
  if (kale_tekst(s)) {
    uit += '"';
    uit += s;
    uit += '"';
  } else {
    uit += json_tekst(Json(s));
  }
}

void schrijf_waarde(std::string& uit, const Json& w) {
  switch (w.type()) {
    case Soort::string:
      schrijf_tekst(uit, w.get_ref<const std::string&>());
      return;
    case Soort::array: {
      uit += '[';
      bool eerst = true;
      for (const Json& e : w) {
        if (!eerst) uit += ',';
        eerst = false;
        schrijf_waarde(uit, e);
      }
      uit += ']';
      return;
    }
    case Soort::object: {
      uit += '{';
      bool eerst = true;
      for (auto it = w.begin(); it != w.end(); ++it) {
        if (!eerst) uit += ',';
        eerst = false;
        schrijf_tekst(uit, it.key());
        uit += ':';
        schrijf_waarde(uit, *it);
      }
      uit += '}';
      return;
    }
    default:
      uit += json_tekst(w);
  }
}

}  // namespace

// An empty text counts as plain.
bool kale_tekst(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7F && b != '"' && b != '\\';
  });
}

std::string json_teksten(const std::vector<std::string>& teksten) {
  // Two brackets, plus two quotes and a comma per text, one comma more than needed. This covers
  // the output exactly when all texts are plain; escaped texts may grow past it.
  std::size_t grootte = 2 + teksten.size() * 3;
  for (const std::string& t : teksten) grootte += t.size();
  std::string uit;
  uit.reserve(grootte);
  uit += '[';
  for (std::size_t i = 0; i < teksten.size(); ++i) {
    if (i > 0) uit += ',';
    schrijf_tekst(uit, teksten[i]);
  }
  uit += ']';
  return uit;
}

std::string json_tekst_snel(const Json& waarde) {
  std::string uit;
  schrijf_waarde(uit, waarde);
  return uit;
}

std::string json_tekst_met(const nlohmann::ordered_json& object, std::initializer_list<Vervanging> vervangen) {
  return tekst_met(object, vervangen);
}

std::string json_tekst_met(const Json& object, std::initializer_list<Vervanging> vervangen) {
  return tekst_met(object, vervangen);
}

}  // namespace torvel
