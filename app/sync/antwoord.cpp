/*
 * Reads the small JSON answers of the sync service into typed values. A missing or mistyped member
 * gives none rather than an exception, and integers are checked against the signed 64-bit range.
 */
#include "app/sync/antwoord.h"

#include <climits>

namespace torvel {
namespace {

// The member `sleutel` when it is an integer within the signed 64-bit range.
std::optional<std::int64_t> i64_van(const Json& o, const char* sleutel) {
  const auto it = o.find(sleutel);
  if (it == o.end()) return std::nullopt;
  // Unsigned values above INT64_MAX, such as 2^63, are refused; the cast would otherwise turn them
  // negative.
  if (it->is_number_unsigned()) {
    if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(it->get<std::uint64_t>());
  }
  // Negative integers pass here; floats, text and other types fall through to none.
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> tekst_van(const Json& j, const char* sleutel) {
  const auto it = j.find(sleutel);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<NieuweKoppeling> lees_nieuwe_koppeling(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto vuur = tekst_van(j, "vuur");
  auto apparaat = tekst_van(j, "apparaat");
  auto token = tekst_van(j, "token");
  if (!vuur || !apparaat || !token) return std::nullopt;
  // A missing or non-string door becomes the empty string, which welkom_tekst treats as no name.
  return NieuweKoppeling{std::move(*vuur), std::move(*apparaat), std::move(*token), tekst_van(j, "door").value_or("")};
}

std::optional<Aanvrager> lees_aanvrager(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto naam = tekst_van(j, "naam");
  auto platform = tekst_van(j, "platform");
  if (!naam || !platform) return std::nullopt;
  return Aanvrager{std::move(*naam), std::move(*platform)};
}

std::optional<CodeAntwoord> lees_code_antwoord(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto code = tekst_van(j, "code");
  auto geheim = tekst_van(j, "geheim");
  const auto verloopt = i64_van(j, "verloopt");
  if (!code || !geheim || !verloopt) return std::nullopt;
  return CodeAntwoord{std::move(*code), std::move(*geheim), *verloopt};
}

bool is_leesbaar_antwoord(const Json& a) {
  // Both checks on totalen are needed: contains alone would accept a totalen that is an array or a
  // number.
  return a.is_object() && i64_van(a, "versie") && i64_van(a, "tijdperk") && i64_van(a, "nu") &&
         a.contains("totalen") && a["totalen"].is_object();
}

bool is_nieuw(const Json& waarde) { return waarde.is_string() && waarde.get_ref<const std::string&>() == "nieuw"; }

bool wekt_sync(const Json& bericht, std::int64_t bekend) {
  if (!bericht.is_object()) return false;
  const auto t = bericht.find("t");
  if (t == bericht.end() || !is_nieuw(*t)) return false;
  const auto versie = i64_van(bericht, "versie");
  // Only a strictly newer version wakes a sync: versie 7 against a bekend of 7 does not.
  return versie && *versie > bekend;
}

}  // namespace torvel
