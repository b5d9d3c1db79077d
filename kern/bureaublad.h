#pragma once

// The block lists: site rules, and the blocked apps per operating system. Lists keep their order.

#include <string>
#include <string_view>
#include <vector>

namespace torvel {

struct AppRef {
  std::string id;    // the executable's file name on Windows, the bundle id on macOS
  std::string naam;  // the name shown to the user
  friend bool operator==(const AppRef&, const AppRef&) = default;
};

struct Bureaublad {
  std::vector<std::string> sites;  // site rules: a host, optionally a slash and a path
  std::vector<AppRef> appsMacos;
  std::vector<AppRef> appsWindows;
  friend bool operator==(const Bureaublad&, const Bureaublad&) = default;
};

// Edits of this platform's lists by the user. Adding only tightens the lock; whether a removal
// may loosen it now is the caller's question. App ids compare with ASCII case folding (Windows
// file names), site rules byte for byte. Each returns whether the list changed.

// Appends {id, naam} as given, unless an app with that id is on the list: that entry keeps its
// own spelling and name.
bool voeg_app_toe(Bureaublad& b, std::string id, std::string naam);
// Removes every app with that id, keeping the order of the rest.
bool haal_app_weg(Bureaublad& b, std::string_view id);

// The site rules of what the user typed, in input order, repeats kept; unusable input is dropped.
// Each is written as normaliseer_site writes it: every spelling of one site ("MÜNCHEN.de",
// "xn--mnchen-3ya.de", full-width letters) gives the same readable text ("münchen.de").
std::vector<std::string> normaliseer_sites(const std::vector<std::string>& invoer);
// Appends each rule whose site is not on the list yet (a rule given twice is stored once). A list
// from an earlier version or another device may hold a site in another spelling: that entry
// stands for it, and nothing is added. Returns, per rule, the entry that holds it now.
std::vector<std::string> voeg_sites_toe(Bureaublad& b, const std::vector<std::string>& regels);
// Removes every rule equal to one of `regels`, together with the other spellings of that site on
// the list, keeping the order of the rest. A text not on the list removes nothing, so
// "YouTube.com" does not remove "youtube.com": the caller passes entries as stored.
bool haal_sites_weg(Bureaublad& b, const std::vector<std::string>& regels);

}  // namespace torvel
