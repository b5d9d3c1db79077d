#pragma once

// Which top-level windows count as the windows of an app. Blocking calls through the window seam;
// any thread.

#include <cstddef>
#include <vector>

#include "platform/windows/systeem.h"

namespace torvel::windows {

inline constexpr std::size_t kMaxVensters = 4096;

// The enumeration callback: collects the window and asks to go on while fewer than kMaxVensters
// are collected.
bool verzamel_vensters(Hwnd venster, std::vector<Hwnd>& lijst);

// The top-level windows in z-order, at most kMaxVensters.
std::vector<Hwnd> bovenste_vensters(Vensterlijst& vensters);

// Visible, titled, without owner, no tool window and not cloaked (an unreadable cloak counts as
// none).
bool is_appvenster(Vensterlijst& vensters, Hwnd venster);

}  // namespace torvel::windows
