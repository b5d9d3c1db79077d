// libFuzzer target for the sync service's request handling, fed as its server feeds it: the input
// is a stream of whole HTTP requests, read with the server's parser and size limits, each turned
// into the request the service handles (route, bearer token, body, source, time) and handled on
// the in-memory store; an upgrade to the live socket asks for live access instead. The first byte
// sets how far the service's clock moves between two requests (steps of 5 s), so that pairing
// codes can expire and look-ups can be rate limited.
//
// Tokens, codes, secrets and ids are random, so a request can refer to those that earlier answers
// of the same input gave out: "$T0".."$T9" (tokens), "$C0".. (codes), "$G0".. (secrets), "$A0"..
// (device ids) and "$V0".. (group ids) are replaced before the request is handled.
//
// Checks: no request ends in 500 (the in-memory store never fails, so a 500 is an exception the
// handling let through); every answer is a JSON object, with a "fout" text when it is not 2xx,
// and a refused request tells the live sockets nothing; and what the client reads of each answer
// it can read: a sync answer passes the client's checks and its strict reader, a new coupling, a
// pairing code or a device is read by the client's readers, and every live message wakes it.
// Built and run by fuzz/draai.sh, under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/sync/antwoord.h"
#include "dienst/dienst.h"
#include "dienst/server.h"
#include "fuzz/fuzzhulp.h"
#include "kern/registerstand.h"

using namespace torvel;
using fuzz::eis;
namespace http = boost::beast::http;

namespace {

// What the answers of one input gave out, by the letter of its placeholder.
using Uitgegeven = std::map<char, std::vector<std::string>>;

void onthoud(Uitgegeven& uit, char letter, const Json& waarde) {
  if (!waarde.is_string()) return;
  auto& lijst = uit[letter];
  if (lijst.size() < 10) lijst.push_back(waarde.get<std::string>());
}

std::string vul_in(std::string_view tekst, const Uitgegeven& uitgegeven) {
  std::string uit;
  for (std::size_t i = 0; i < tekst.size(); ++i) {
    if (tekst[i] == '$' && i + 2 < tekst.size() && tekst[i + 2] >= '0' && tekst[i + 2] <= '9') {
      const auto lijst = uitgegeven.find(tekst[i + 1]);
      const std::size_t n = static_cast<std::size_t>(tekst[i + 2] - '0');
      if (lijst != uitgegeven.end() && n < lijst->second.size()) {
        uit += lijst->second[n];
        i += 2;
        continue;
      }
    }
    uit.push_back(tekst[i]);
  }
  return uit;
}

// Holds an answer against what the client expects of it, and keeps what it gave out.
void toets(const std::string& pad, const dienst::DienstAntwoord& a, Uitgegeven& uitgegeven) {
  eis(a.status != 500);
  const Json lichaam = Json::parse(a.lichaam, nullptr, false);
  eis(!lichaam.is_discarded() && lichaam.is_object());
  if (a.status < 200 || a.status > 299) {
    eis(lichaam.contains("fout") && lichaam.at("fout").is_string());
    eis(a.berichten.empty() && a.sluitingen.empty());
    return;
  }
  for (const dienst::LiveBericht& b : a.berichten) {
    eis(wekt_sync(Json::parse(b.tekst, nullptr, false), 0));
  }
  if (pad == "/v1/sync") {
    eis(is_leesbaar_antwoord(lichaam));
    const auto stand = registerstand_uit_json(a.lichaam);
    eis(stand.gelukt());
    for (const Apparaat& apparaat : stand->apparaten) onthoud(uitgegeven, 'A', Json(apparaat.id));
  } else if (pad == "/v1/vuur" || (pad == "/v1/verzoek/haal" && lichaam.value("status", "") == "klaar")) {
    const auto k = lees_nieuwe_koppeling(lichaam);
    eis(k.has_value());
    onthoud(uitgegeven, 'T', lichaam.at("token"));
    onthoud(uitgegeven, 'A', lichaam.at("apparaat"));
    onthoud(uitgegeven, 'V', lichaam.at("vuur"));
  } else if (pad == "/v1/verzoek") {
    eis(lees_code_antwoord(lichaam).has_value());
    onthoud(uitgegeven, 'C', lichaam.at("code"));
    onthoud(uitgegeven, 'G', lichaam.at("geheim"));
  } else if (pad == "/v1/verzoek/bekijk") {
    eis(lees_aanvrager(lichaam).has_value());
  } else if (pad == "/v1/verzoek/keur") {
    eis(lichaam.contains("apparaat") && lees_aanvrager(lichaam.at("apparaat")).has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t grootte) {
  if (grootte == 0) return 0;
  const std::int64_t stap = std::int64_t{data[0]} * 5'000;
  std::string_view rest = fuzz::als_tekst(data + 1, grootte - 1);
  const dienst::ServerInstellingen server;
  dienst::Dienst dienst(dienst::maak_geheugen_opslag());
  Uitgegeven uitgegeven;
  std::vector<std::string> live;
  std::int64_t nu = fuzz::kNu;

  while (!rest.empty()) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(server.maxKop));
    parser.body_limit(server.maxLichaam);
    parser.eager(true);
    boost::beast::error_code fout;
    while (!parser.is_done() && !rest.empty()) {
      const std::size_t gelezen = parser.put(boost::asio::buffer(rest.data(), rest.size()), fout);
      rest.remove_prefix(gelezen);
      if (fout == http::error::need_more && gelezen == 0) break;
      if (fout && fout != http::error::need_more) break;
      fout = {};
    }
    if (!parser.is_done()) break;  // the server closes the connection
    const auto& v = parser.get();
    const auto kop = v.find(http::field::authorization);
    std::optional<std::string> token;
    if (kop != v.end()) token = dienst::bearer_token(vul_in(kop->value(), uitgegeven));

    if (boost::beast::websocket::is_upgrade(v)) {
      const dienst::LiveToegang toegang = dienst.live_toegang(token.value_or(""));
      if (toegang.status == 200) {
        dienst.zet_live(toegang.apparaat, true);
        live.push_back(toegang.apparaat);
      }
      continue;
    }
    if (v.method() != http::verb::post) continue;  // 405 without the service
    nu += stap;
    const std::string pad = vul_in(v.target(), uitgegeven);
    const dienst::DienstVerzoek verzoek{pad, token, vul_in(v.body(), uitgegeven), "127.0.0.1", nu};
    toets(pad, dienst.behandel(verzoek), uitgegeven);
  }
  for (const std::string& apparaat : live) dienst.zet_live(apparaat, false);
  return 0;
}
