#pragma once

// Which top-level windows count as the windows of an app, and the operations the lock needs on a
// window: check that a remembered window still belongs to its app, minimise it reliably, test and
// wait for the foreground, bring a window to the top. Blocking calls through the seams; any thread,
// no state. Every wait polls against a deadline on the system's monotonic clock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kern/uitkomst.h"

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

// The failures that callers pass on to the log or the user.
inline constexpr const char* kVensterWeg = "het venster bestaat niet meer";
inline constexpr const char* kVensterVanAnder = "het venster is niet meer van deze app";
inline constexpr const char* kNietTeMinimaliseren = "het venster liet zich niet minimaliseren";

// BringWindowToTop failed without a code of its own.
inline constexpr std::int32_t kOnbekendeFout = static_cast<std::int32_t>(0x80004005);  // E_FAIL

// The window class, from a buffer of 128 characters; empty when it cannot be read.
std::string vensterklasse(Vensterlijst& vensters, Hwnd venster);

// The root owner; the window itself when it has none.
Hwnd wortel_of_zelf(Vensterlijst& vensters, Hwnd venster);

// Whether the window's root owner belongs to `pid`, and that root; (false, 0) for a window that
// no longer exists.
std::pair<bool, Hwnd> hoort_bij_proces(Vensterlijst& vensters, Hwnd venster, std::uint32_t pid);

// The window while it exists and still belongs to process `pid` (directly, through the process it
// hosts, or as a window of the store apps' host); otherwise kVensterWeg or kVensterVanAnder.
Uitkomst<Hwnd> venster_van_app(const Systeem& systeem, Hwnd venster, std::uint32_t pid);

// Minimises the window's root owner: asks, then insists, about half a second in all, never
// blocking on a hung window. None when it is minimised; otherwise one of the three failures.
std::optional<std::string> minimaliseer_venster(const Systeem& systeem, Hwnd venster, std::uint32_t pid);

// Whether the foreground window's root owner is `venster`.
bool staat_vooraan(Vensterlijst& vensters, Hwnd venster);

// To the top of the z-order: none, or the system's error as an HRESULT (kOnbekendeFout when the
// system gave no code).
std::optional<std::int32_t> breng_naar_voren(Vensterlijst& vensters, Hwnd venster);

// Polls staat_vooraan every 8 ms until it holds or `ms` have passed; the last answer.
bool wacht_tot_vooraan(const Systeem& systeem, Hwnd venster, std::uint64_t ms);

}  // namespace torvel::windows
