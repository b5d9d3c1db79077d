#include "app/blokkade/verwijzing.h"

#include <algorithm>

#include "kern/tekst.h"
#include "platform/windows/bekende_browsers.h"

namespace torvel {
namespace {

constexpr std::string_view kReageertNiet = "de browser reageert niet";

bool heeft_stuurteken(std::string_view adres) {
  for (std::size_t pos = 0; pos < adres.size();) {
    const char32_t c = lees_scalar(adres, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

bool te_bedienen(const VensterInfo& info) {
  if (info.browser != static_cast<std::uint8_t>(windows::BrowserSoort::chromium) &&
      info.browser != static_cast<std::uint8_t>(windows::BrowserSoort::firefox)) {
    return false;
  }
  const windows::BekendeBrowser* rij = windows::bekende_browser(info.exe);
  return rij == nullptr || rij->adresbalk;
}

}  // namespace

VerwijsStap volgende_verwijzing(std::optional<Verwijzing>& laatste, std::uint32_t pid, std::uint64_t nu) {
  if (laatste && laatste->pid == pid) {
    if (nu - std::min(nu, laatste->tijd) < kVerwijsPauze) return VerwijsStap::wacht;
    laatste->tijd = nu;
    if (laatste->aantal >= kVerwijzingen) {
      laatste->aantal = kVerwijzingen - 1;
      return VerwijsStap::schild;
    }
    ++laatste->aantal;
    return VerwijsStap::verwijs;
  }
  laatste = Verwijzing{nu, pid, 1};
  return VerwijsStap::verwijs;
}

std::uint64_t verleg_wachttijd(std::string_view adres) {
  return std::min<std::uint64_t>(10 * aantal_scalars(trim(adres)), 4'000) + 1'900;
}

std::optional<std::string> verleg_adres(windows::UiaVerzoeker& verzoeker, windows::Monotoon& klok,
                                        const VensterInfo& info, std::string_view adres) {
  const std::string klein = ascii_klein(adres.substr(0, 8));
  if (!klein.starts_with("http://") && !klein.starts_with("https://")) return "alleen http- en https-adressen";
  if (heeft_stuurteken(adres)) return "het adres bevat stuurtekens";
  if (!te_bedienen(info)) return "van deze browser kunnen we de adresbalk niet bedienen";
  auto antwoord = std::make_shared<windows::Antwoordplek>();
  windows::Verleg verzoek{antwoord,  std::string(adres), klok.ms() + kVerlegTermijn,
                          info.venster, info.pid, static_cast<windows::BrowserSoort>(info.browser)};
  const auto uitkomst =
      verzoeker.stuur(std::move(verzoek), antwoord, std::chrono::milliseconds(verleg_wachttijd(adres)));
  if (!uitkomst) return std::string(kReageertNiet);
  return *uitkomst;
}

}  // namespace torvel
