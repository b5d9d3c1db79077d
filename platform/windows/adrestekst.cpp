#include "platform/windows/adrestekst.h"

#include "kern/tekst.h"

namespace torvel::windows {
namespace {

std::string_view zonder_slash_eind(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string_view> zonder_voorvoegsel(std::string_view tekst, std::string_view voorvoegsel) {
  if (tekst.size() < voorvoegsel.size() || !gelijk_ascii_zonder_case(tekst.substr(0, voorvoegsel.size()), voorvoegsel)) {
    return std::nullopt;
  }
  return tekst.substr(voorvoegsel.size());
}

std::string_view normaliseer_adres(std::string_view adres) {
  std::string_view s = trim(adres);
  if (const auto rest = zonder_voorvoegsel(s, "https://")) {
    s = *rest;
  } else if (const auto rest2 = zonder_voorvoegsel(s, "http://")) {
    s = *rest2;
  }
  if (const auto rest = zonder_voorvoegsel(s, "www.")) s = *rest;
  return zonder_slash_eind(s);
}

std::string_view kaal_adres(std::string_view adres) {
  const std::string_view s = normaliseer_adres(adres);
  return zonder_slash_eind(s.substr(0, s.find_first_of("?#")));
}

std::string zonder_procentcodes(std::string_view tekst) {
  std::string uit = zonder_procenten(tekst);
  return is_geldig_utf8(uit) ? uit : std::string(tekst);
}

bool zelfde_adres(std::string_view a, std::string_view b) {
  const std::string_view na = normaliseer_adres(a);
  const std::string_view nb = normaliseer_adres(b);
  if (na.empty() || nb.empty()) return false;
  if (gelijk_ascii_zonder_case(na, nb)) return true;
  return gelijk_ascii_zonder_case(zonder_procentcodes(na), zonder_procentcodes(nb));
}

}  // namespace torvel::windows
