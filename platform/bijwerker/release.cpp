/*
 * Reads the JSON release description strictly and picks out this build's package. parse_streng
 * parses with a callback that records the first duplicate key or the first container nested too
 * deep. lees_release then checks the members in a fixed order and returns the first fault as a
 * Fout, tagged niet_https only for a package address that is not https and beschrijving for every
 * other fault. tekst_lid handles the text members, and is_https_adres uses libcurl's URL parser to
 * check the scheme.
 */
#include "platform/bijwerker/release.h"

#include <curl/curl.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "kern/tekst.h"

namespace torvel::bijwerker {

#if defined(__x86_64__)
// Chosen at compile time from the processor macro; a build for any other processor stops at the
// #error.
const std::string_view kPlatform = "linux-x86_64";
#elif defined(__aarch64__)
const std::string_view kPlatform = "linux-aarch64";
#else
#error "Onbekende processor: geef het platform een naam in de beschrijving."
#endif

namespace {

// nlohmann gives the root container depth 0, so a root object holding 16 nested '[' reaches depth
// 16 and is rejected, while 15 is still accepted.
constexpr int kMaxDiepte = 16;
using Json = nlohmann::json;

// Every fault except the https one goes through here, so all of them carry
// FoutSoort::beschrijving.
Fout beschrijving_fout(std::string tekst) { return {FoutSoort::beschrijving, std::move(tekst)}; }

// Parses while watching what nlohmann lets pass: a member given twice (nlohmann keeps the last)
// and nesting beyond kMaxDiepte.
Resultaat<Json> parse_streng(std::string_view json) {
  // One key set per object that is still open. Arrays push no set because keys occur only directly
  // inside objects, so back() is always the innermost object.
  std::vector<std::set<std::string>> sleutels;
  // Holds the first problem only. Once it is set, the callback ignores all later events, including
  // the stack bookkeeping.
  std::optional<std::string> probleem;
  auto let_op = [&](int diepte, Json::parse_event_t gebeurtenis, Json& waarde) {
    if (probleem) return true;
    switch (gebeurtenis) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // The check runs on the start event, before any children, so the deep container is caught
        // even if it is empty.
        if (diepte >= kMaxDiepte) probleem = "De beschrijving is te diep genest.";
        if (gebeurtenis == Json::parse_event_t::object_start) sleutels.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!sleutels.empty()) sleutels.pop_back();
        break;
      case Json::parse_event_t::key:
        // insert reports false for a key already present in the same object. Equal keys in sibling
        // or nested objects do not clash, because each object gets a fresh set.
        if (!sleutels.empty() && !sleutels.back().insert(waarde.get<std::string>()).second) {
          probleem =
              tekst("De beschrijving noemt \"{}\" twee keer in één object.", waarde.get<std::string>());
        }
        break;
      default:
        break;
    }
    // Returning true keeps every element, so the parsed value is complete and the problem is
    // reported afterwards.
    return true;
  };
  try {
    // Exceptions are enabled and the whole input must be a single value, so trailing text such as
    // "} x", empty input or invalid UTF-8 throws.
    Json waarde = Json::parse(json.begin(), json.end(), let_op);
    // Checked only after a successful parse, so a syntax error anywhere wins over an earlier
    // duplicate key or over excess depth.
    if (probleem) return beschrijving_fout(*probleem);
    return waarde;
  } catch (const Json::exception& e) {
    return beschrijving_fout(tekst("De beschrijving is geen geldige JSON: {}", e.what()));
  } catch (const std::exception& e) {
    return beschrijving_fout(tekst("De beschrijving kon niet gelezen worden: {}", e.what()));
  }
}

// A text member: required ones must be there and be text; optional ones may also be null.
Resultaat<std::optional<std::string>> tekst_lid(const Json& object, std::string_view pad, const char* naam,
                                                bool verplicht) {
  const auto it = object.find(naam);
  // A null is absent only for optional members; a required null falls through to the type check
  // and reads as "geen tekst".
  if (it == object.end() || (!verplicht && it->is_null())) {
    if (verplicht) return beschrijving_fout(tekst("De beschrijving mist \"{}{}\".", pad, naam));
    return std::optional<std::string>{};
  }
  if (!it->is_string())
    return beschrijving_fout(tekst("\"{}{}\" in de beschrijving is geen tekst.", pad, naam));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

bool is_https_adres(std::string_view adres) {
  // The unique_ptr frees the URL handle on every return path, including the early failures.
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return false;
  const std::string kopie(adres);
  // With flags 0, libcurl rejects addresses without a scheme such as "//a/b" or "/download/x", and
  // addresses with a space in the host.
  if (curl_url_set(url.get(), CURLUPART_URL, kopie.c_str(), 0) != CURLUE_OK) return false;
  char* schema = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &schema, 0) != CURLUE_OK) return false;
  const bool https = std::string_view(schema) == "https";
  curl_free(schema);
  return https;
}

Resultaat<Release> lees_release(std::string_view json, std::string_view platform) {
  auto gelezen = parse_streng(json);
  if (!gelezen) return gelezen.fout();
  const Json& wortel = gelezen.waarde();
  if (!wortel.is_object()) return beschrijving_fout("De beschrijving is geen JSON-object.");

  Release release;
  auto versie = tekst_lid(wortel, "", "version", true);
  if (!versie) return versie.fout();
  release.versie = std::move(*versie.waarde());
  // "version" must be text and must also be accepted by lees_versie; "v1.0.1" fails here.
  auto semver = lees_versie(release.versie);
  if (!semver)
    return beschrijving_fout(tekst("\"{}\" in de beschrijving is geen geldige versie.", release.versie));
  release.semver = std::move(*semver);

  auto notities = tekst_lid(wortel, "", "notes", false);
  if (!notities) return notities.fout();
  release.notities = std::move(notities.waarde());
  auto datum = tekst_lid(wortel, "", "pubDate", false);
  if (!datum) return datum.fout();
  release.datum = std::move(datum.waarde());

  // Only the entry for `platform` is examined, so entries for other platforms may have any shape.
  const auto platforms = wortel.find("platforms");
  if (platforms == wortel.end()) return beschrijving_fout("De beschrijving mist \"platforms\".");
  if (!platforms->is_object()) return beschrijving_fout("\"platforms\" in de beschrijving is geen object.");
  const auto eigen = platforms->find(std::string(platform));
  if (eigen == platforms->end())
    return beschrijving_fout(tekst("De beschrijving noemt geen pakket voor {}.", platform));
  if (!eigen->is_object())
    return beschrijving_fout(tekst("\"platforms.{}\" in de beschrijving is geen object.", platform));
  // Makes messages name the full member, e.g. "platforms.p.url".
  const std::string pad = tekst("platforms.{}.", platform);
  auto adres = tekst_lid(*eigen, pad, "url", true);
  if (!adres) return adres.fout();
  release.adres = std::move(*adres.waarde());
  // Runs before the signature is read, so an http address reports niet_https even when "signature"
  // is missing too.
  if (!is_https_adres(release.adres)) {
    return Fout{FoutSoort::niet_https, tekst("Het pakketadres {} gebruikt geen https.", release.adres)};
  }
  auto handtekening = tekst_lid(*eigen, pad, "signature", true);
  if (!handtekening) return handtekening.fout();
  release.handtekening = std::move(*handtekening.waarde());
  // tekst_lid accepts "", so an empty signature needs its own check.
  if (release.handtekening.empty())
    return beschrijving_fout(tekst("\"{}signature\" in de beschrijving is leeg.", pad));
  return release;
}

}  // namespace torvel::bijwerker
