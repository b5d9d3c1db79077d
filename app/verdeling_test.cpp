#include "app/verdeling.h"

#include <gtest/gtest.h>

#include "app/opdracht_testhulp.h"

namespace torvel {
namespace {

using proef::OpdrachtOpstelling;

TEST(Verdeling, OnbekendeNamenStartenNiets) {
  OpdrachtOpstelling o;
  for (const char* naam : {"", "Proef", "proef ", " proef", "pro", "proe", "proeff", "PROEF", "abcdef",
                           "start-ronde", "Command"}) {
    bool geantwoord = false;
    EXPECT_FALSE(verdeel_opdracht(o.app(), naam, "{}", [&](bool, std::string) { geantwoord = true; })) << naam;
    EXPECT_FALSE(geantwoord) << naam;
  }
  EXPECT_EQ(opdracht_onbekend("Doof"), "Command Doof not found");
}

TEST(Verdeling, ElkeOpdrachtKrijgtEenAntwoord) {
  OpdrachtOpstelling o;
  for (const char* naam : {"start_ronde", "doof", "haal_binnen", "leg_terug", "sla_pauze_over", "start_scroll",
                           "stop_scroll", "start_sleutel", "vangnet_aan", "vangnet_uit_aanvragen",
                           "vangnet_uit_annuleren", "schone_lei", "beeld", "log_regel", "proef", "wijzig_config",
                           "app_weg", "app_erbij", "sites_weg", "sites_erbij", "site_catalogus", "zet_bereik",
                           "zet_voorkeur", "browsers", "toestemming", "apps_lijst", "app_icoon", "zet_autostart",
                           "autostart_staat", "zoek_bijwerking", "werk_bij"}) {
    const auto antwoord = o.roep(naam);
    EXPECT_NE(antwoord, proef::nee("<onbekend>")) << naam;
    EXPECT_NE(antwoord, proef::nee("<geen antwoord>")) << naam;
  }
}

}  // namespace
}  // namespace torvel
