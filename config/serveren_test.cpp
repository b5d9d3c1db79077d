/*
 * Exercises Paginadienst over a small in-memory table. The tests cover path normalising and the
 * fallback chain, refused targets, window labels, which answers carry the policy header, one-time
 * decompression shared by copies, a table without a page, and the extension-to-type map.
 */
#include "config/serveren.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/inpakker/comprimeer.h"
#include "config/proef_middelen.h"
#include "config/vingerafdruk.h"

namespace torvel {
namespace {

// The page body that every fallback should end on.
constexpr std::string_view kPagina = "<!doctype html><title>Torvel</title>";

class Serveren : public ::testing::Test {
 protected:
  // The table holds keys with odd cases: an upper-case extension, a space in a name, binary bytes
  // with an embedded NUL, and a directory index.
  ProefMiddelen proef{{
      {"/index.html", std::string(kPagina)},
      {"/assets/app.js", "console.log('app')"},
      {"/assets/event.js", "console.log('event')"},
      {"/assets/stijl.css", "body{}"},
      {"/assets/nunito.woff2", std::string("wOF2\0\1", 6)},
      {"/uitleg.html", "<p>uitleg</p>"},
      {"/hulp/index.html", "<p>hulp</p>"},
      {"/beeld.PNG", "\x89PNG"},
      {"/data.bin", "\1\2\3"},
      {"/a b.txt", "spatie"},
  }};
  // Built from the fixture's table with the default policy.
  Paginadienst dienst{proef.middelen()};
};

// Every target here is served with 200, whether it hits a file directly, after decoding or
// normalising, or through a fallback.
TEST_F(Serveren, PadenEnTerugvalNaarDePagina) {
  const struct {
    std::string_view doel;
    std::string_view inhoud;
    std::string_view media_type;
  } gevallen[] = {
      {"/", kPagina, "text/html; charset=utf-8"},
      {"", kPagina, "text/html; charset=utf-8"},
      {"/index.html", kPagina, "text/html; charset=utf-8"},
      {"/?fragment=weg#x", kPagina, "text/html; charset=utf-8"},
      {"/assets/app.js", "console.log('app')", "text/javascript; charset=utf-8"},
      {"/assets/app.js?v=3", "console.log('app')", "text/javascript; charset=utf-8"},
      {"//assets///app.js", "console.log('app')", "text/javascript; charset=utf-8"},
      {"/./assets/./app.js", "console.log('app')", "text/javascript; charset=utf-8"},
      {"/assets/%61pp.js", "console.log('app')", "text/javascript; charset=utf-8"},
      {"/assets/stijl.css", "body{}", "text/css; charset=utf-8"},
      {"/assets/nunito.woff2", std::string_view("wOF2\0\1", 6), "font/woff2"},
      {"/beeld.PNG", "\x89PNG", "image/png"},
      {"/data.bin", "\1\2\3", "application/octet-stream"},
      {"/a%20b.txt", "spatie", "text/plain; charset=utf-8"},
      // Fallbacks: with ".html", with "/index.html", then the page itself.
      {"/uitleg", "<p>uitleg</p>", "text/html; charset=utf-8"},
      {"/hulp", "<p>hulp</p>", "text/html; charset=utf-8"},
      {"/hulp/", "<p>hulp</p>", "text/html; charset=utf-8"},
      {"/instellingen/apps", kPagina, "text/html; charset=utf-8"},
      {"/assets/ontbreekt.js", kPagina, "text/html; charset=utf-8"},
      {"/Index.html", kPagina, "text/html; charset=utf-8"},
  };
  // All requests come from "hoofd"; the window plays no part in the lookup once its label is
  // known.
  for (const auto& g : gevallen) {
    const Serveerantwoord a = dienst.serveer("hoofd", g.doel);
    EXPECT_EQ(a.status, 200u) << g.doel;
    EXPECT_EQ(a.inhoud, g.inhoud) << g.doel;
    EXPECT_EQ(a.media_type, g.media_type) << g.doel;
  }
}

// Each target must be refused with 400 rather than fall back to the page.
TEST_F(Serveren, WeigertPadenDieBuitenDeTabelWillen) {
  // The targets cover literal and encoded "..", encoded separators and backslashes, NUL and
  // newline, broken escapes, and targets that are not absolute paths.
  for (const std::string_view doel :
       {"/../etc/passwd", "/assets/../index.html", "/..", "/%2e%2e/x", "/%2E%2e/%2e%2e/x",
        "/assets%2fapp.js", "/assets%5capp.js", "/assets\\app.js", "/a%00b", "/a\nb", "/a%zz",
        "/a%4", "/a%", "assets/app.js", "http://127.0.0.1/index.html", "*"}) {
    const Serveerantwoord a = dienst.serveer("hoofd", doel);
    EXPECT_EQ(a.status, 400u) << doel;
    EXPECT_TRUE(a.inhoud.empty()) << doel;
    // A refused answer carries no body and no headers, not even the ones every served file gets.
    EXPECT_TRUE(a.koppen.empty()) << doel;
  }
}

// Window labels are compared exactly: case, a suffix or an empty label all give 404.
TEST_F(Serveren, ElkVensterKrijgtDezelfdePaginaAndereNiet) {
  for (const std::string_view venster : {"hoofd", "mini", "schild"}) {
    const Serveerantwoord a = dienst.serveer(venster, "/");
    EXPECT_EQ(a.status, 200u) << venster;
    EXPECT_EQ(a.inhoud, kPagina) << venster;
  }
  for (const std::string_view venster : {"", "Hoofd", "hoofd2", "proef"}) {
    const Serveerantwoord a = dienst.serveer(venster, "/");
    EXPECT_EQ(a.status, 404u) << venster;
    EXPECT_TRUE(a.inhoud.empty()) << venster;
  }
}

TEST_F(Serveren, AlleenPaginasKrijgenHetBeleid) {
  // The expected value is the default policy with the fixture's two script hashes added to
  // script-src, in table order.
  const std::string beleid =
      "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
      "font-src 'self' data:; connect-src 'self' ipc: http://tvl.localhost; script-src 'self' " +
      std::string(proef.hashes()[0]) + " " + std::string(proef.hashes()[1]);
  EXPECT_EQ(dienst.beleid_kop(), beleid);

  using Koppen = std::vector<std::pair<std::string, std::string>>;
  const Koppen gewoon = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"}};
  Koppen pagina = gewoon;
  pagina.emplace_back("Content-Security-Policy", beleid);
  // Fallbacks to the page count as pages too, including a missing ".js" key that ends on
  // "/index.html".
  for (const std::string_view doel : {"/", "/uitleg", "/hulp/", "/assets/ontbreekt.js"}) {
    EXPECT_EQ(dienst.serveer("mini", doel).koppen, pagina) << doel;
  }
  // Scripts, styles and images get only the two common headers.
  for (const std::string_view doel : {"/assets/app.js", "/assets/stijl.css", "/beeld.PNG"}) {
    EXPECT_EQ(dienst.serveer("mini", doel).koppen, gewoon) << doel;
  }
  // Scripts are admitted by hash; the policy carries no nonce.
  EXPECT_EQ(beleid.find("nonce"), std::string::npos);
}

// The stream is read only once: after the stored bytes are spoiled, both the original and a copy
// made earlier still answer from the cache.
TEST(ServerenBewaart, PaktElkBestandEenmaalUitMetZijnVingerafdruk) {
  const std::string inhoud = "console.log('een keer')";
  std::string stroom = comprimeer(inhoud);
  // The single table entry points at the live bytes of stroom, so overwriting stroom later spoils
  // what the table would decompress.
  const Middel tabel[] = {
      {"/assets/a.js",
       {reinterpret_cast<const unsigned char*>(stroom.data()), stroom.size()},
       inhoud.size()}};
  const Paginadienst dienst{Middelen(tabel, {})};
  // Copied before any request, so the copy shares the cache it will find filled.
  const Paginadienst kopie = dienst;
  const Serveerantwoord eerste = dienst.serveer("hoofd", "/assets/a.js");
  ASSERT_EQ(eerste.status, 200u);
  EXPECT_EQ(eerste.vingerafdruk, sha256_base64(inhoud));
  // The stored stream is spoiled: only the bytes kept from the first request can still answer.
  std::fill(stroom.begin(), stroom.end(), '\xff');
  // The later request uses another window and a query, and both must map to the same key.
  for (const Paginadienst* d : {&dienst, &kopie}) {
    const Serveerantwoord a = d->serveer("mini", "/assets/a.js?v=2");
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.inhoud, inhoud);
    EXPECT_EQ(a.vingerafdruk, eerste.vingerafdruk);
  }
}

// Without "/index.html" in the table, the chain of fallbacks runs out and the key, not the raw
// target, is named in the error.
TEST(ServerenZonderPagina, NietsGevonden) {
  ProefMiddelen proef({{"/assets/app.js", "x"}, {"/assets/b.css", "y"}});
  const Serveerantwoord a = Paginadienst(proef.middelen()).serveer("schild", "/ergens/heen");
  EXPECT_EQ(a.status, 404u);
  EXPECT_EQ(a.fout, "asset not found: /ergens/heen");
  EXPECT_TRUE(a.inhoud.empty());
}

// Covers a case-insensitive match, a double extension, no extension, a dot in a directory name, a
// bare extension and a trailing dot.
TEST(MediaType, NaarExtensie) {
  const struct {
    std::string_view sleutel;
    std::string_view verwacht;
  } gevallen[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/x.MJS", "text/javascript; charset=utf-8"},
      {"/assets/x.js.map", "application/json"},
      {"/icoon.svg", "image/svg+xml"},
      {"/favicon.ico", "image/x-icon"},
      {"/assets/f.woff", "font/woff"},
      {"/versie.json", "application/json"},
      {"/geen-extensie", "application/octet-stream"},
      {"/map.html/bestand", "application/octet-stream"},
      {"/.html", "text/html; charset=utf-8"},
      {"/x.", "application/octet-stream"},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(media_type(g.sleutel), g.verwacht) << g.sleutel;
  }
}

}  // namespace
}  // namespace torvel
