/*
 * These tests pin down the fingerprint helpers, the configured policy string, how script
 * fingerprints are merged into a policy, and which pages count as holding an inline script. Each
 * table-driven test feeds its cases through a single call and prints the input on failure.
 */
#include "config/beleid.h"

#include <gtest/gtest.h>

#include "config/vingerafdruk.h"

namespace torvel {
namespace {

// The expected strings are fixed outputs. The last check needs only the length: 32 digest bytes
// are 44 Base64 characters, and the quotes plus "sha256-" add 9, giving 53 even for a 1 MiB input.
TEST(Vingerafdruk, Sha256InBase64) {
  EXPECT_EQ(sha256_base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(script_hash(std::string(1 << 20, '\0')).size(), 53u);
}

TEST(Beleid, IngesteldBeleid) {
  EXPECT_EQ(kBeleid.size(), 149u);
  EXPECT_EQ(kKanaalHerkomst.size(), 20u);
  // The call channel's origin is the policy's last source, so the two constants must stay in step.
  EXPECT_TRUE(kBeleid.ends_with(std::string(" ") + std::string(kKanaalHerkomst)));
  EXPECT_EQ(kBeleid.find("script-src"), std::string_view::npos);
}

TEST(Beleid, ScriptHashesKomenInScriptSrc) {
  const std::string_view twee[] = {"'sha256-A='", "'sha256-B='"};
  // From first to last, the cases show that a missing directive is appended with 'self' first and
  // that no fingerprints leave the policy unchanged. They also show that an existing directive
  // keeps its sources and gains 'self'. Directive names match regardless of case, and a source
  // already present is not repeated. Stray spaces, empty directives and a trailing ";" are
  // dropped, and an empty policy yields script-src alone.
  const struct {
    std::string_view beleid;
    std::span<const std::string_view> hashes;
    std::string_view verwacht;
  } gevallen[] = {
      {kBeleid, twee,
       "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
       "font-src 'self' data:; connect-src 'self' ipc: http://tvl.localhost; "
       "script-src 'self' 'sha256-A=' 'sha256-B='"},
      {kBeleid, {}, kBeleid},  // nothing to add: nothing changes
      {"script-src https://cdn.example; img-src *", twee,
       "script-src https://cdn.example 'self' 'sha256-A=' 'sha256-B='; img-src *"},
      {"Script-Src 'self' 'sha256-A='", twee, "Script-Src 'self' 'sha256-A=' 'sha256-B='"},
      {"  default-src   'self' ;; upgrade-insecure-requests;", twee,
       "default-src 'self'; upgrade-insecure-requests; script-src 'self' 'sha256-A=' "
       "'sha256-B='"},
      {"", twee, "script-src 'self' 'sha256-A=' 'sha256-B='"},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(beleid_met_hashes(g.beleid, g.hashes), g.verwacht) << g.beleid;
  }
}

// A src attribute makes a script external, even with spaces around "=", a newline before it or
// upper case. "data-src" is not src, and tag names like "scripted-ding" are not scripts. One
// inline script among external ones is enough. An unterminated "<script" also counts as inline.
TEST(Beleid, HerkentEenScriptInDePagina) {
  const struct {
    std::string_view pagina;
    bool ingebed;
  } gevallen[] = {
      {R"(<script type="module" src="/assets/a.js"></script>)", false},
      {R"(<SCRIPT SRC='/a.js'></SCRIPT>)", false},
      {R"(<script src = "/a.js" defer></script>)", false},
      {R"(<script
            src="/a.js"></script>)", false},
      {"<p>no scripts here</p><scripted-ding></scripted-ding>", false},
      {"<script>alert(1)</script>", true},
      {R"(<script type="module">import "/a.js"</script>)", true},
      {R"(<script data-src="/a.js">alert(1)</script>)", true},
      {R"(<script src="/a.js"></script><script>alert(1)</script>)", true},
      {R"(<script type="importmap">{}</script>)", true},
      {"<script", true},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(heeft_ingebed_script(g.pagina), g.ingebed) << g.pagina;
  }
}

}  // namespace
}  // namespace torvel
