#pragma once

// Which program paths from the page the Windows layer may touch. Only a local absolute path on a
// drive letter is opened: a network share or a mapped network drive would make the system
// contact another computer (and offer it the user's credentials), a URL or a device path reaches
// other handlers, and a relative path depends on the current folder.

#include <string>
#include <string_view>

#include "platform/windows/bestanden.h"

namespace torvel::windows {

// "X:\..." or "X:/..." in valid UTF-8 without control characters, without the characters Windows
// forbids in names (< > " | ? *), without a second ':' (no alternate data streams) and at most
// 32,767 UTF-16 units long. Pure.
bool is_lokaal_pad(std::string_view pad);

// A path that passes is_lokaal_pad and whose drive is no network drive. Asks the system.
bool mag_openen(Bestanden& bestanden, std::string_view pad);

// `naam` under the folder `map`: one backslash between them, none added after a separator or to an
// empty folder. Pure.
std::string verbind_pad(std::string_view map, std::string_view naam);

}  // namespace torvel::windows
