// The page host over the window model, with a small command dispatch, for the browser tests.
// Prints one JSON line {"herkomst", "adressen": {label: address}} on standard output and serves
// until its standard input closes.
//
// Commands: "echo" replies with its arguments; "weiger" rejects with "Dat mag niet."; "zend"
// {venster?, gebeurtenis, payload} sends an event to one window (or to all without venster) and
// replies null; "zet_beeld" {beeld} keeps a snapshot that "beeld" then replies with ("beeld"
// rejects until there is one). Every other name is unknown.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "config/middelen.h"
#include "config/serveren.h"
#include "config/vensters.h"
#include "config/vermogen.h"
#include "kern/json.h"
#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/paginahost.h"
#include "platform/schil/venstermodel.h"

using namespace torvel;
using namespace torvel::schil;

namespace {

// Called on the host's thread only.
bool verdeel(Vensters& vensters, std::string& beeld, std::string_view naam, const std::string& args,
             const Antwoorder& antwoord) {
  if (naam == "beeld") {
    if (beeld.empty()) {
      antwoord.weiger("Nog geen beeld.");
    } else {
      antwoord.geef(beeld);
    }
  } else if (naam == "zet_beeld") {
    const Json a = Json::parse(args, nullptr, false);
    beeld = a.is_object() && a.contains("beeld") ? json_tekst(a["beeld"]) : "";
    antwoord.geef("null");
  } else if (naam == "echo") {
    antwoord.geef(args);
  } else if (naam == "weiger") {
    antwoord.weiger("Dat mag niet.");
  } else if (naam == "zend") {
    const Json a = Json::parse(args, nullptr, false);
    if (!a.is_object() || !a.value("gebeurtenis", Json()).is_string()) {
      antwoord.weiger("Zend wil een gebeurtenis.");
      return true;
    }
    const std::string gebeurtenis = a["gebeurtenis"];
    const std::string payload = json_tekst(a.value("payload", Json()));
    const Gelukt g = a.contains("venster") && a["venster"].is_string()
                         ? vensters.stuur(a["venster"].get<std::string>(), gebeurtenis, payload)
                         : vensters.stuur_alle(gebeurtenis, payload);
    if (g) {
      antwoord.geef("null");
    } else {
      antwoord.weiger(g.fout().tekst);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  GebeurtenisLus lus;
  VensterModel vensters(lus, {});
  for (const std::string_view label : kVensters) {
    if (!vensters.maak(std::string(label), {})) return 1;
  }
  std::thread lusdraad([&] { (void)lus.draai({}); });

  auto gezag = Rechtengezag::maak();
  if (!std::holds_alternative<Rechtengezag>(gezag)) return 1;
  std::string beeld;
  auto host = PaginaHost::start(
      vensters, Paginadienst(proefpagina_middelen()),
      std::make_shared<const Rechtengezag>(std::move(std::get<Rechtengezag>(gezag))),
      [&](std::string naam, std::string args, Antwoorder antwoord) {
        return verdeel(vensters, beeld, naam, args, antwoord);
      },
      {});
  if (!host) {
    std::fprintf(stderr, "%s\n", host.fout().tekst.c_str());
    lus.sluit_af(1);
    lusdraad.join();
    return 1;
  }
  const std::unique_ptr<PaginaHost> h = std::move(host).waarde();

  nlohmann::ordered_json regel{{"herkomst", h->herkomst()}, {"adressen", Json::object()}};
  for (const std::string_view label : kVensters) {
    regel["adressen"][std::string(label)] = h->adres(label);
  }
  std::printf("%s\n", json_tekst(regel).c_str());
  std::fflush(stdout);

  for (std::string r; std::getline(std::cin, r);) {
  }
  lus.sluit_af(0);
  lusdraad.join();
  return 0;
}
