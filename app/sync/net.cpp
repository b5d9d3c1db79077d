/*
 * Sends the program's JSON requests to the sync service over libcurl and turns each outcome into a
 * NetAntwoord: parsed JSON for a 2xx, a status for another answer, or a connection failure.
 * post_json checks the address and token, sets up one easy handle with strict TLS, time-outs and a
 * reply size cap, and reads the body through schrijf into an Ontvangst. Failures with no usable
 * answer go through meld_reden, which logs each new reason once per Net. net_verzoek moves
 * post_json onto the App's blocking pool. The rest builds the Net and announces or resets the
 * group coupling in the shared state.
 */
#include "app/sync/net.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "app/gedeeld.h"
#include "app/logboek.h"
#include "app/opstarten.h"
#include "app/publiceer.h"
#include "kern/reken.h"
#include "kern/tekst.h"
#include "kern/vuurgrenzen.h"

#ifndef TORVEL_SYNC_ADRES
#define TORVEL_SYNC_ADRES "https://vuur.torvel.nl"
#endif

namespace torvel {
namespace {

constexpr std::string_view kNetDoel = "torvel_lib::syncnet";

bool start_curl() {
  // A function-local static, so libcurl's global set-up runs once even with several threads
  // calling; a failed set-up is remembered and every later post_json is refused.
  static const bool gestart = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return gestart;
}

// The body collected by schrijf for one transfer; max is the cap, and te_groot tells a size
// overrun apart from other transfer failures.
struct Ontvangst {
  std::string inhoud;
  std::uint64_t max = 0;
  bool te_groot = false;
};

std::size_t schrijf(char* data, std::size_t grootte, std::size_t aantal, void* gebruiker) noexcept {
  auto& o = *static_cast<Ontvangst*>(gebruiker);
  const std::size_t lengte = grootte * aantal;
  // The room left is max minus the bytes held, with min keeping the subtraction from wrapping
  // below zero. With max 100 and 90 bytes held, a chunk of 20 exceeds the room of 10. Returning 0
  // makes libcurl end the transfer with a write error.
  if (lengte > o.max - std::min<std::uint64_t>(o.max, o.inhoud.size())) {
    o.te_groot = true;
    return 0;
  }
  try {
    o.inhoud.append(data, lengte);
  } catch (...) {
    // An allocation failure is also reported as 0 bytes taken, so libcurl stops rather than
    // letting the exception cross into C code.
    return 0;
  }
  return lengte;
}

// Converts to the long milliseconds that libcurl's time-out options take, passing the count
// through klem with 1 and LONG_MAX as bounds.
long als_ms(std::chrono::milliseconds t) { return static_cast<long>(klem(t.count(), 1, LONG_MAX)); }

// The host of an http(s) address, without port or brackets.
std::string_view host_van(std::string_view adres) {
  // No scheme gives an empty host, which adres_toegestaan refuses.
  const auto schema = adres.find("://");
  if (schema == std::string_view::npos) return {};
  std::string_view rest = adres.substr(schema + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.find('@') != std::string_view::npos) return {};
  if (!rest.empty() && rest.front() == '[') return rest.substr(1, rest.find(']') - 1);
  return rest.substr(0, rest.find(':'));
}

// Why a transfer failed, in words a reader of the log can act on; libcurl's own text goes beside it.
std::string reden_van(CURLcode code, std::string_view adres, const std::string& cas) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return tekst("de naam {} is niet te vinden", Extern{host_van(adres)});
    case CURLE_COULDNT_CONNECT:
      return "de verbinding werd geweigerd of kwam niet tot stand";
    case CURLE_OPERATION_TIMEDOUT:
      return "geen antwoord binnen de tijd";
    case CURLE_PEER_FAILED_VERIFICATION:
      return tekst("het certificaat van de dienst wordt niet vertrouwd; vertrouwd worden {}",
                   cas.empty() ? std::string("de certificaten van het systeem") : tekst("alleen die in {}", Extern{cas}));
    case CURLE_SSL_CACERT_BADFILE:
      return tekst("de vertrouwde certificaten in {} zijn niet te lezen", Extern{cas});
    case CURLE_SSL_CONNECT_ERROR:
      return "de TLS-verbinding kwam niet tot stand";
    default:
      // Codes without a sentence of their own fall back to libcurl's short description.
      return curl_easy_strerror(code);
  }
}

// The bearer header line for a token, or none when the token cannot be a header value. libcurl
// sends no debug output here, so the header never shows.
std::optional<std::string> met_token(const std::string& token) {
  // Rejecting the token here means a CR or LF in it can never add a header line of its own.
  if (!is_tokentekst(token)) return std::nullopt;
  return "Authorization: Bearer " + token;
}

}  // namespace

bool is_tokentekst(std::string_view token) {
  if (token.empty()) return false;
  for (const char c : token) {
    const auto u = static_cast<unsigned char>(c);
    // Space, control bytes and every byte of a multi-byte UTF-8 character fall outside this range,
    // so "a b" and "tëst" are both rejected.
    if (u < 0x21 || u > 0x7E) return false;
  }
  return true;
}

// Exact matches only: "127.0.0.1.evil.nl" is not loopback, and "[::1]" arrives here as "::1"
// because host_van strips the brackets.
bool is_loopback_host(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

std::string basisadres(std::string_view ingebouwd) {
  std::string_view s = trim(ingebouwd);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

bool adres_toegestaan(std::string_view adres) {
  // https needs only a host; plain http is allowed for loopback hosts alone, and any other scheme
  // is refused.
  if (adres.starts_with("https://")) return !host_van(adres).empty();
  if (!adres.starts_with("http://")) return false;
  return is_loopback_host(host_van(adres));
}

void meld_reden(const Net& net, std::string_view reden, std::string_view detail) {
  // Taken before the lock: a log that started over since the last report makes the same reason
  // worth logging again.
  const std::uint64_t begin = logboek_herbegonnen();
  {
    const std::lock_guard slot(net.redenSlot);
    // Check and update happen under one lock, so two threads failing with the same reason log it
    // once. An empty reason is stored too, which makes the next failure new after an answer: 503,
    // 503, answer, 503 logs twice.
    if (net.gemeldeReden == reden && (reden.empty() || net.gemeldBijBegin == begin)) return;
    net.gemeldeReden = reden;
    net.gemeldBijBegin = begin;
  }
  // The log call runs outside redenSlot, so logging never holds up other requests' bookkeeping.
  if (reden.empty()) return;
  if (detail.empty()) {
    log_waarschuwing(kNetDoel, "geen verbinding met de syncdienst {}: {}", Extern{net.adres}, reden);
  } else {
    log_waarschuwing(kNetDoel, "geen verbinding met de syncdienst {}: {} ({})", Extern{net.adres}, reden, Extern{detail});
  }
}

std::shared_ptr<Net> nieuw_net() {
  HttpInstellingen http;
  // A service with a certificate of its own authority (or a self-signed one): trusted by this file
  // of authorities instead of the system's.
  if (const char* cas = std::getenv("TORVEL_SYNC_CA"); cas != nullptr && *cas != '\0') http.vertrouwdeCas = cas;
  // This build can be pointed at another service, as the whole-program tests do with theirs on
  // loopback; the rules for addresses hold for it all the same.
  if (const char* ander = std::getenv("TORVEL_SYNC_ADRES"); ander != nullptr && *ander != '\0') {
    // An address from the environment still has to pass adres_toegestaan in the overload below.
    return nieuw_net(ander, std::move(http));
  }
  // The trailing newline is removed again by basisadres's trim.
  return nieuw_net(TORVEL_SYNC_ADRES "\n", std::move(http));
}

std::shared_ptr<Net> nieuw_net(std::string_view adres, HttpInstellingen http) {
  auto net = std::make_shared<Net>();
  net->adres = basisadres(adres);
  // A refused address still yields a Net; post_json then refuses each request on it without
  // sending anything.
  if (!adres_toegestaan(net->adres)) {
    log_waarschuwing(kNetDoel, "het adres van de syncdienst gebruikt geen https; er wordt niet gesynct");
  }
  // Set after the caller's settings are taken, so whatever User-Agent they carried is replaced.
  http.gebruiker = tekst("Torvel/{} ({})", lopende_versie(), "windows");
  net->http = std::move(http);
  net->vuurMaken.meld();
  return net;
}

NetAntwoord post_json(const Net& net, std::string_view pad, const nlohmann::ordered_json& lichaam,
                      const std::optional<std::string>& token) {
  // Refused before any connection is tried, as is the case when libcurl's global set-up failed.
  if (!adres_toegestaan(net.adres) || !start_curl()) return NetFout::verbinding();
  const std::string adres = net.adres + std::string(pad);
  // The replace error handler puts a replacement character in place of invalid UTF-8 instead of
  // throwing, so any body can be sent.
  const std::string tekst_lichaam = lichaam.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  // A token that cannot be a header value is never sent.
  std::optional<std::string> kop;
  if (token) {
    kop = met_token(*token);
    // A token that cannot be a header value fails the request as if there were no connection,
    // without it being sent.
    if (!kop) return NetFout::verbinding();
  }
  struct curl_slist* koppen = curl_slist_append(nullptr, "Content-Type: application/json");
  if (kop) koppen = curl_slist_append(koppen, kop->c_str());
  // Both the header list and the handle are released on every return; the list must stay alive
  // until curl_easy_perform has finished.
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> koppen_houder(koppen, curl_slist_free_all);
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  // curl_slist_append returns null when it cannot allocate.
  if (!handle || koppen == nullptr) return NetFout::verbinding();

  Ontvangst o;
  o.max = net.http.maxBytes;
  CURL* h = handle.get();
  // Only the address's own scheme is allowed as a protocol.
  const bool https = adres.starts_with("https://");
  const std::string cas = net.http.vertrouwdeCas.string();
  // The chain stops at the first option libcurl rejects, and any rejection fails the request
  // before sending. POSTFIELDS is not copied by libcurl, so tekst_lichaam has to outlive the
  // transfer, which it does as a local.
  const bool ingesteld =
      curl_easy_setopt(h, CURLOPT_URL, adres.c_str()) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, https ? "https" : "http") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
      (cas.empty() || curl_easy_setopt(h, CURLOPT_CAINFO, cas.c_str()) == CURLE_OK) &&
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, als_ms(net.http.verbinden)) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, als_ms(net.http.totaal)) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::uint64_t>(o.max, kI64Max))) == CURLE_OK &&
      (net.http.gebruiker.empty() || curl_easy_setopt(h, CURLOPT_USERAGENT, net.http.gebruiker.c_str()) == CURLE_OK) &&
      curl_easy_setopt(h, CURLOPT_HTTPHEADER, koppen) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, tekst_lichaam.c_str()) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(tekst_lichaam.size())) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, schrijf) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &o) == CURLE_OK;
  // Zeroed so the detail is empty when libcurl writes no message.
  char detail[CURL_ERROR_SIZE] = {};
  if (!ingesteld || curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail) != CURLE_OK) return NetFout::verbinding();
  if (const CURLcode code = curl_easy_perform(h); code != CURLE_OK) {
    // An overrun shows as a write error from libcurl; te_groot picks the size message instead of
    // libcurl's wording.
    if (o.te_groot) {
      meld_reden(net, tekst("het antwoord is groter dan {} bytes", o.max));
    } else {
      meld_reden(net, reden_van(code, adres, cas), detail);
    }
    return NetFout::verbinding();
  }
  long status = 0;
  // status stays 0 if libcurl cannot report it, and 0 then falls into the non-2xx branch below.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // A 5xx counts as no usable answer: logged once per new reason and returned as a connection
  // failure.
  if (status >= 500 && status <= 599) {
    meld_reden(net, tekst("de dienst antwoordde {}", status));
    return NetFout::verbinding();
  }
  if (status < 200 || status > 299) {
    // Any other non-2xx is still an answer from the service, so the logged reason is cleared and
    // the caller gets the status itself.
    meld_reden(net, "");
    return NetFout::met_status(static_cast<std::uint16_t>(klem(status, 0, 65535)));
  }
  // allow_exceptions is false, so a body that is not JSON, an empty one included, comes back
  // discarded instead of throwing.
  Json waarde = Json::parse(o.inhoud, nullptr, false);
  if (waarde.is_discarded()) {
    meld_reden(net, "het antwoord van de dienst is geen JSON");
    return NetFout::verbinding();
  }
  meld_reden(net, "");
  return waarde;
}

schil::Taak<NetAntwoord> net_verzoek(std::shared_ptr<schil::App> app, std::shared_ptr<Net> net, std::string pad,
                                    nlohmann::ordered_json lichaam, std::optional<std::string> token) {
  // Everything is moved into the lambda by value, and the captured shared_ptr keeps the Net alive
  // while the blocking pool runs the transfer.
  auto werk = [net, pad = std::move(pad), lichaam = std::move(lichaam), token = std::move(token)] {
    return post_json(*net, pad, lichaam, token);
  };
  co_return co_await app->taken().blokkerend(std::move(werk));
}

schil::Taak<NetAntwoord> net_verzoek(std::shared_ptr<schil::App> app, std::string pad, nlohmann::ordered_json lichaam,
                                    std::optional<std::string> token) {
  auto net = app->zoek<Net>();
  // With no managed Net the caller gets a connection failure and nothing is sent.
  if (!net) co_return NetFout::verbinding();
  co_return co_await net_verzoek(std::move(app), std::move(net), std::move(pad), std::move(lichaam), std::move(token));
}

std::string fout_tekst(const NetFout& fout) {
  // A connection failure gets this sentence whatever its status field holds.
  if (fout.soort == NetFout::Soort::verbinding) return "Geen verbinding. Probeer het zo nog eens.";
  switch (fout.status) {
    case 401:
    case 410:
      return "Dit apparaat hoort niet meer bij het vuur.";
    case 404:
      return "Die code klopt niet of is verlopen.";
    case 409:  // admitting one more device than a group holds
      return tekst("Een vuur telt hoogstens {} apparaten. Haal er eerst een weg.", vuurgrens::kMaxApparaten);
    case 429:
      return "Even rustig aan. Probeer het over een minuut opnieuw.";
    default:
      return tekst("Dat lukte niet (fout {}).", fout.status);
  }
}

std::optional<Koppeling> kopie_koppeling(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return std::nullopt;
  // Only a copy of the coupling leaves the read, so the state lock is held just for that copy.
  return gedeeld->lees([](const Toestand& t, Tijd) { return t.boek.koppeling; });
}

void meld_koppeling(schil::App& app) {
  std::optional<std::string> token;
  // No coupling leaves token empty, which announces that no group is joined.
  if (auto k = kopie_koppeling(app)) token = std::move(k->token);
  const auto net = app.zoek<Net>();
  if (!net) std::terminate();  // the set-up hook registers the Net before anything announces
  // zet_als_anders wakes receivers only for a changed token, but wek_sync below is called every
  // time.
  net->koppelingWacht.zet_als_anders(std::move(token));
  wek_sync(app);
}

bool reset_in(Toestand& t, const std::string& token) {
  // A coupling that has since been replaced, or removed, is left alone.
  if (!t.boek.koppeling || t.boek.koppeling->token != token) return false;
  t.boek = nieuw_boek();
  // Only the book, the live flag and the sync outcome are reset; other state, such as the kern's
  // balance, stays as it was.
  t.liveVerbonden = false;
  t.syncUitkomst = SyncUitkomst::geen;
  return true;
}

bool reset_als_zelfde_token(schil::App& app, const std::string& token) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return false;
  const bool gereset = gedeeld->schrijf([&](Toestand& t, Tijd) { return reset_in(t, token); });
  // Announced after schrijf has returned, so the state lock is no longer held when the watch is
  // updated.
  if (gereset) meld_koppeling(app);
  return gereset;
}

void ontkoppel_als_zelfde_vuur(const std::shared_ptr<schil::App>& app, const std::string& token,
                               std::string_view tekst_) {
  if (reset_als_zelfde_token(*app, token)) toon_bericht(*app, tekst_, Stijl::waarschuwing);
}

std::chrono::milliseconds wacht_terug(std::uint32_t n) {
  // The exponent is capped at 6 before pow, so even n near 4e9 costs nothing: n=0 gives 1 s, n=5
  // gives 32 s, and n≥6 gives 64 s capped to 60 s.
  const double basis = std::min(60.0, std::pow(2.0, std::min<std::uint32_t>(n, 6)));
  std::uint64_t r = 0;
  randombytes_buf(&r, sizeof r);
  // x lies from 0 to 0.9999, so the factor runs from 0.75 up to just under 1.25; for n=3 the wait
  // falls between 6000 and 9999 ms.
  const double x = static_cast<double>(r % 10'000) / 10'000.0;
  return std::chrono::milliseconds(static_cast<std::int64_t>(basis * (0.75 + 0.5 * x) * 1000.0));
}

}  // namespace torvel
