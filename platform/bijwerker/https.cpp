/*
 * Runs one HTTPS GET through a libcurl easy handle and collects the body in memory. haal_https
 * refuses non-https addresses and early stop requests, then configures the handle. It points the
 * write and progress callbacks at one Ontvangst on its stack, where they record why they stopped
 * instead of throwing. After curl_easy_perform, uitkomst_fout turns those flags and libcurl's code
 * into one Fout. A finished transfer with a good status yields the collected bytes.
 */
#include "platform/bijwerker/https.h"

#include <curl/curl.h>

#include <climits>
#include <memory>

#include "kern/reken.h"
#include "kern/tekst.h"
#include "platform/bijwerker/release.h"

namespace torvel::bijwerker {

namespace {

bool start_curl() {
  // A function-local static is initialised once, even when first calls run at the same time, so
  // curl_global_init runs at most once per process. A failed start is remembered and never
  // retried.
  static const bool gestart = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return gestart;
}

// What the callbacks learn while the body arrives; they never let an exception into libcurl.
struct Ontvangst {
  const HttpsVerzoek& verzoek;
  CURL* handle = nullptr;
  std::vector<std::uint8_t> inhoud;
  bool begonnen = false;
  // Content length from the headers, empty when the answer gave none; it is passed on to per_stuk.
  std::optional<std::uint64_t> totaal;
  // Status of an answer outside 200 to 299, which uitkomst_fout reports as status.
  std::optional<long> foute_status;
  bool te_groot = false;
  bool afgebroken = false;
  std::optional<std::string> callback_fout;
};

bool is_goede_status(long status) { return status >= 200 && status <= 299; }

// The first chunk decides whether this answer's body is wanted at all.
bool begin_inhoud(Ontvangst& o) {
  long status = 0;
  curl_easy_getinfo(o.handle, CURLINFO_RESPONSE_CODE, &status);
  if (!is_goede_status(status)) {
    o.foute_status = status;
    return false;
  }
  // libcurl gives -1 for an unknown length, and then only the running check in schrijf limits the
  // size. Example: Content-Length 5000 with max_bytes 4096 stops before any byte is kept.
  curl_off_t lengte = -1;
  if (curl_easy_getinfo(o.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &lengte) == CURLE_OK && lengte >= 0) {
    o.totaal = static_cast<std::uint64_t>(lengte);
    if (*o.totaal > o.verzoek.max_bytes) {
      o.te_groot = true;
      return false;
    }
  }
  return true;
}

std::size_t schrijf(char* data, std::size_t grootte, std::size_t aantal, void* gebruiker) noexcept {
  auto& o = *static_cast<Ontvangst*>(gebruiker);
  const std::size_t lengte = grootte * aantal;  // libcurl always passes grootte 1
  try {
    if (o.verzoek.stop.stop_requested()) {
      o.afgebroken = true;
      return 0;
    }
    if (!o.begonnen) {
      o.begonnen = true;
      // Returning 0 makes libcurl abort the transfer; the flag that begin_inhoud set decides how
      // uitkomst_fout reports it.
      if (!begin_inhoud(o)) return 0;
    }
    // The subtraction cannot underflow, because inhoud.size() never exceeds max_bytes, while a sum
    // could overflow. Example: max_bytes 100, 90 held, a chunk of 20: 20 > 10 gives te_groot.
    if (lengte > o.verzoek.max_bytes - o.inhoud.size()) {
      o.te_groot = true;
      return 0;
    }
    o.inhoud.insert(o.inhoud.end(), data, data + lengte);
    if (o.verzoek.per_stuk) o.verzoek.per_stuk(lengte, o.totaal);
    return lengte;
  } catch (const std::exception& e) {
    o.callback_fout = e.what();
  } catch (...) {
    o.callback_fout = "onbekende fout";
  }
  return 0;
}

int voortgang(void* gebruiker, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto& o = *static_cast<Ontvangst*>(gebruiker);
  // A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK. This callback also runs
  // while no data arrives, so a stop does not wait for the next chunk.
  if (!o.verzoek.stop.stop_requested()) return 0;
  o.afgebroken = true;
  return 1;
}

long als_long_ms(std::chrono::milliseconds tijd) {
  // 0 would mean "no limit" to libcurl: the shortest limit is 1 ms.
  return static_cast<long>(klem(tijd.count(), 1, LONG_MAX));
}

Fout uitkomst_fout(const Ontvangst& o, CURLcode code, const char* foutbuffer) {
  const std::string& adres = o.verzoek.adres;
  // Order matters here. A callback that returned 0 makes libcurl report a write error, so the
  // callbacks' flags are checked before the code, and a stop outranks everything else.
  if (o.afgebroken || code == CURLE_ABORTED_BY_CALLBACK) {
    return {FoutSoort::afgebroken, tekst("Het ophalen van {} is afgebroken.", adres)};
  }
  if (o.callback_fout) {
    return {FoutSoort::anders, tekst("Het verwerken van {} mislukte: {}", adres, *o.callback_fout)};
  }
  if (o.te_groot || code == CURLE_FILESIZE_EXCEEDED) {
    return {FoutSoort::te_groot,
            tekst("Het antwoord van {} is groter dan {} bytes.", adres, o.verzoek.max_bytes)};
  }
  if (o.foute_status) {
    return {FoutSoort::status, tekst("{} antwoordde met status {}.", adres, *o.foute_status)};
  }
  // Only https is allowed, so a redirect to another scheme ends with this code.
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    return {FoutSoort::niet_https, tekst("{} stuurt door naar een adres zonder https.", adres)};
  }
  // libcurl fills foutbuffer with a more precise message on failure; when the buffer stays empty,
  // the generic text for the code is used.
  const std::string oorzaak = foutbuffer[0] != '\0' ? foutbuffer : curl_easy_strerror(code);
  return {FoutSoort::verbinding, tekst("Geen verbinding met {}: {}", adres, oorzaak)};
}

}  // namespace

Resultaat<std::vector<std::uint8_t>> haal_https(const HttpsVerzoek& verzoek) {
  if (!is_https_adres(verzoek.adres)) {
    return Fout{FoutSoort::niet_https, tekst("Het adres {} gebruikt geen https.", verzoek.adres)};
  }
  if (verzoek.stop.stop_requested()) {
    return Fout{FoutSoort::afgebroken, tekst("Het ophalen van {} is afgebroken.", verzoek.adres)};
  }
  if (!start_curl()) return Fout{FoutSoort::anders, "libcurl wilde niet starten."};
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return Fout{FoutSoort::anders, "libcurl wilde geen verzoek maken."};

  Ontvangst o{verzoek, handle.get()};
  char foutbuffer[CURL_ERROR_SIZE] = {};
  CURL* h = handle.get();
  const std::string cas = verzoek.vertrouwde_cas.string();
  // curl_off_t is signed, so a max_bytes beyond the largest signed 64-bit value is clamped first.
  const auto max_bytes = static_cast<curl_off_t>(std::min<std::uint64_t>(verzoek.max_bytes, kI64Max));

  // The && chain stops at the first option libcurl refuses. CAINFO is set only for a non-empty
  // path; otherwise the system's authorities apply. foutbuffer and o are locals that outlive
  // curl_easy_perform below, as libcurl needs.
  const bool ingesteld =
      curl_easy_setopt(h, CURLOPT_URL, verzoek.adres.c_str()) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
      (cas.empty() || curl_easy_setopt(h, CURLOPT_CAINFO, cas.c_str()) == CURLE_OK) &&
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, als_long_ms(verzoek.tijdslimiet)) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, max_bytes) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_USERAGENT, verzoek.gebruiker.c_str()) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_ERRORBUFFER, foutbuffer) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, schrijf) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &o) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, voortgang) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, &o) == CURLE_OK;
  if (!ingesteld) return Fout{FoutSoort::anders, "libcurl weigerde een instelling van het verzoek."};

  const CURLcode code = curl_easy_perform(h);
  // schrijf never runs for an answer without a body, so its status is read here. Example: a 404
  // with an empty body ends with CURLE_OK and is still reported as status.
  if (code == CURLE_OK && !o.foute_status) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (!is_goede_status(status)) o.foute_status = status;
  }
  if (code != CURLE_OK || o.foute_status) return uitkomst_fout(o, code, foutbuffer);
  return std::move(o.inhoud);
}

}  // namespace torvel::bijwerker
