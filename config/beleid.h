#pragma once

// The content security policy of the pages. Pages load everything from their own origin, images
// also from data and blob addresses, fonts also from data addresses, and may connect only to their
// own origin and to the shell's call channel. Inline styles are allowed because the front end
// needs them; scripts come from files only, named by their fingerprints when a page is served.

#include <span>
#include <string>
#include <string_view>

namespace torvel {

// The fixed address through which the pages on Windows send their calls to the shell.
inline constexpr std::string_view kKanaalHerkomst = "http://tvl.localhost";

// The policy as configured: no script-src yet, that is added when a page is served.
inline constexpr std::string_view kBeleid =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; connect-src 'self' ipc: http://tvl.localhost";

// The policy header of a page: `beleid` with the fingerprints of the scripts in script-src. The
// directive is added when the policy lacks it, and gets 'self' when it lacks that source; with no
// fingerprint it stays as it is. style-src is never touched: a fingerprint there would switch off
// its 'unsafe-inline'. Directives are written "name src src" and joined by "; ".
std::string beleid_met_hashes(std::string_view beleid,
                              std::span<const std::string_view> script_hashes);

// True when the page holds a <script> element without a src attribute: a script written inside
// the page, which the policy does not allow. The build step refuses such a page, so that the
// fault shows when the front end is packed rather than as a blank window.
bool heeft_ingebed_script(std::string_view pagina);

}  // namespace torvel
