/*
 * Implements the non-template readers by type, each handing the value to one JsonLezer reader, and
 * words the expected part of an unknown-variant message.
 */
#include "kern/json_vorm.h"

namespace torvel {

bool lees(JsonLezer& l, std::int64_t& doel) { return l.lees_i64(doel); }

bool lees(JsonLezer& l, std::uint8_t& doel) {
  std::int64_t waarde = 0;
  // The range check happens in the reader, so 300 or -1 fails as "expected u8" before the cast can
  // wrap.
  if (!l.lees_geheel(waarde, 0, 255, "u8")) return false;
  doel = static_cast<std::uint8_t>(waarde);
  return true;
}

bool lees(JsonLezer& l, bool& doel) { return l.lees_vlag(doel); }

bool lees(JsonLezer& l, std::string& doel) { return l.lees_tekst(doel); }

bool lees(JsonLezer& l, Json& doel) { return l.lees_waarde(doel); }

std::string varianten_tekst(const std::vector<std::string_view>& namen) {
  switch (namen.size()) {
    case 0:
      return "no variant";
    case 1:
      return tekst("`{}`", namen[0]);
    case 2:
      return tekst("`{}` or `{}`", namen[0], namen[1]);
    default: {
      std::string uit = "one of ";
      for (std::size_t i = 0; i < namen.size(); ++i) {
        if (i > 0) uit += ", ";
        uit += tekst("`{}`", namen[i]);
      }
      return uit;
    }
  }
}

}  // namespace torvel
