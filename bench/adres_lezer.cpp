// Reads a JSON array of texts on standard input and writes, for each, how the program reads it
// as an address and as a typed rule: [{"adres": host or null, "regel": rule or null}, ...].
// bench/url_orakel.mjs holds these beside a browser's reading of the same names.
#include <iostream>
#include <iterator>
#include <string>

#include "kern/adres.h"
#include "kern/json.h"

int main() {
  const std::string invoer{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const auto teksten = nlohmann::json::parse(invoer);
  nlohmann::json uit = nlohmann::json::array();
  for (const auto& tekst : teksten) {
    const auto adres = torvel::ontleed_adres(tekst.get<std::string>());
    const auto regel = torvel::normaliseer_site(tekst.get<std::string>());
    uit.push_back({{"adres", adres ? nlohmann::json(adres->host) : nlohmann::json(nullptr)},
                   {"regel", regel ? nlohmann::json(*regel) : nlohmann::json(nullptr)}});
  }
  std::cout << uit.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}
