/*
 * Holds the built-in catalogue of distracting sites as constant tables. It answers three
 * questions: the rows in order, the catalogue name of a stored site rule, and the catalogue as
 * JSON for the page. Each row points with a span into one of the per-site rule arrays, which have
 * static storage. So the rows, and the spans catalogus() hands out, stay valid for the whole
 * program. Lookups scan the table linearly; nothing is built at start-up.
 */
#include "kern/catalogus.h"

namespace torvel {
namespace {

// A fixed-size rule array; N is the row's rule count, one to three.
template <std::size_t N>
using Regels = std::array<std::string_view, N>;

// The rules live in arrays of their own so that each row can point at one to three of them.
constexpr Regels<1> kInstagram{"instagram.com"};
constexpr Regels<1> kTikTok{"tiktok.com"};
constexpr Regels<2> kX{"x.com", "twitter.com"};
constexpr Regels<1> kFacebook{"facebook.com"};
constexpr Regels<1> kReddit{"reddit.com"};
constexpr Regels<1> kSnapchat{"snapchat.com"};
constexpr Regels<2> kThreads{"threads.com", "threads.net"};
constexpr Regels<1> kLinkedIn{"linkedin.com"};
constexpr Regels<1> kPinterest{"pinterest.com"};
constexpr Regels<1> kBluesky{"bsky.app"};
constexpr Regels<1> kDiscord{"discord.com"};
constexpr Regels<1> kWhatsApp{"web.whatsapp.com"};
constexpr Regels<1> kTelegram{"web.telegram.org"};
constexpr Regels<1> k9Gag{"9gag.com"};
constexpr Regels<1> kYouTube{"youtube.com"};
constexpr Regels<1> kShorts{"youtube.com/shorts"};
constexpr Regels<1> kNetflix{"netflix.com"};
constexpr Regels<1> kTwitch{"twitch.tv"};
constexpr Regels<1> kDisney{"disneyplus.com"};
constexpr Regels<1> kPrime{"primevideo.com"};
constexpr Regels<2> kHbo{"hbomax.com", "max.com"};
constexpr Regels<1> kVideoland{"videoland.com"};
constexpr Regels<1> kNpo{"npo.nl"};
constexpr Regels<1> kKick{"kick.com"};
constexpr Regels<1> kDumpert{"dumpert.nl"};
constexpr Regels<1> kNu{"nu.nl"};
constexpr Regels<1> kNos{"nos.nl"};
constexpr Regels<1> kAd{"ad.nl"};
constexpr Regels<1> kTelegraaf{"telegraaf.nl"};
constexpr Regels<1> kGeenStijl{"geenstijl.nl"};
constexpr Regels<1> kTweakers{"tweakers.net"};
constexpr Regels<1> kHackerNews{"news.ycombinator.com"};
constexpr Regels<1> kBol{"bol.com"};
constexpr Regels<3> kAmazon{"amazon.nl", "amazon.com", "amazon.de"};
constexpr Regels<1> kMarktplaats{"marktplaats.nl"};
constexpr Regels<1> kVinted{"vinted.nl"};
constexpr Regels<1> kZalando{"zalando.nl"};
constexpr Regels<1> kAliExpress{"aliexpress.com"};
constexpr Regels<1> kTemu{"temu.com"};
constexpr Regels<1> kCoolblue{"coolblue.nl"};
constexpr Regels<2> kSteam{"steampowered.com", "steamcommunity.com"};
constexpr Regels<1> kChess{"chess.com"};
constexpr Regels<1> kLichess{"lichess.org"};
constexpr Regels<1> kRoblox{"roblox.com"};
constexpr Regels<1> kEpic{"epicgames.com"};
constexpr Regels<1> kPoki{"poki.com"};

using enum SiteGroep;

// The 46 must equal the number of rows below. More rows fail to compile. Fewer leave trailing rows
// value-initialized, with an empty name, no rules and the group sociaal. Row order is both the
// tile order and the JSON order.
constexpr std::array<CatalogusRij, 46> kCatalogus{{
    {"Instagram", kInstagram, sociaal},
    {"TikTok", kTikTok, sociaal},
    {"X", kX, sociaal},
    {"Facebook", kFacebook, sociaal},
    {"Reddit", kReddit, sociaal},
    {"Snapchat", kSnapchat, sociaal},
    {"Threads", kThreads, sociaal},
    {"LinkedIn", kLinkedIn, sociaal},
    {"Pinterest", kPinterest, sociaal},
    {"Bluesky", kBluesky, sociaal},
    {"Discord", kDiscord, sociaal},
    {"WhatsApp Web", kWhatsApp, sociaal},
    {"Telegram Web", kTelegram, sociaal},
    {"9GAG", k9Gag, sociaal},
    {"YouTube", kYouTube, video},
    {"YouTube Shorts", kShorts, video},
    {"Netflix", kNetflix, video},
    {"Twitch", kTwitch, video},
    {"Disney+", kDisney, video},
    {"Prime Video", kPrime, video},
    {"HBO Max", kHbo, video},
    {"Videoland", kVideoland, video},
    {"NPO Start", kNpo, video},
    {"Kick", kKick, video},
    {"Dumpert", kDumpert, video},
    {"NU.nl", kNu, nieuws},
    {"NOS", kNos, nieuws},
    {"AD", kAd, nieuws},
    {"De Telegraaf", kTelegraaf, nieuws},
    {"GeenStijl", kGeenStijl, nieuws},
    {"Tweakers", kTweakers, nieuws},
    {"Hacker News", kHackerNews, nieuws},
    {"Bol", kBol, winkelen},
    {"Amazon", kAmazon, winkelen},
    {"Marktplaats", kMarktplaats, winkelen},
    {"Vinted", kVinted, winkelen},
    {"Zalando", kZalando, winkelen},
    {"AliExpress", kAliExpress, winkelen},
    {"Temu", kTemu, winkelen},
    {"Coolblue", kCoolblue, winkelen},
    {"Steam", kSteam, spel},
    {"Chess.com", kChess, spel},
    {"Lichess", kLichess, spel},
    {"Roblox", kRoblox, spel},
    {"Epic Games", kEpic, spel},
    {"Poki", kPoki, spel},
}};

}  // namespace

// The span views the static table, so a caller may keep it and read it without copying.
std::span<const CatalogusRij> catalogus() { return kCatalogus; }

std::string_view sitegroep_tekst(SiteGroep groep) {
  switch (groep) {
    case SiteGroep::sociaal:
      return "sociaal";
    case SiteGroep::video:
      return "video";
    case SiteGroep::nieuws:
      return "nieuws";
    case SiteGroep::winkelen:
      return "winkelen";
    case SiteGroep::spel:
      return "spel";
  }
  // Reached only for a value outside the five enumerators, as after a cast; such a value reads as
  // sociaal.
  return "sociaal";
}

// Scans every rule of every row, 52 in all. Since no rule occurs twice, the first match is the
// only one. The comparison is exact, so "YouTube.com" or "youtube.com/" find nothing.
std::optional<std::string_view> catalogus_naam(std::string_view regel) {
  for (const CatalogusRij& rij : kCatalogus) {
    for (std::string_view domein : rij.domeinen) {
      if (domein == regel) return rij.naam;
    }
  }
  return std::nullopt;
}

// ordered_json keeps members in insertion order. That fixes the member order of each row object
// and lets the output be compared as text.
nlohmann::ordered_json catalogus_json() {
  nlohmann::ordered_json rijen = nlohmann::ordered_json::array();
  for (const CatalogusRij& rij : kCatalogus) {
    nlohmann::ordered_json domeinen = nlohmann::ordered_json::array();
    for (std::string_view domein : rij.domeinen) domeinen.push_back(domein);
    // In nlohmann, a braced list of two-element pairs with string keys becomes a JSON object.
    rijen.push_back({{"naam", rij.naam}, {"domeinen", std::move(domeinen)}, {"groep", sitegroep_tekst(rij.groep)}});
  }
  return rijen;
}

}  // namespace torvel
