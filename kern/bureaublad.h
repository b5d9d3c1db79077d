#pragma once

// The block lists: site rules, and the blocked apps per operating system. Lists keep their order.

#include <string>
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

}  // namespace torvel
