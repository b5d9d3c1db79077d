#pragma once

// Which process a window or a process id is: its executable and its display name. Blocking calls
// through the process, file and window seams; any thread, no shared state.
//
// The guard resolves the foreground window many times a second, so records are kept in the
// system's process cache: a record read from the opened process holds while the process id keeps
// its creation time, one from the process list for 5 s.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/systeem.h"

namespace torvel::windows {

inline constexpr std::size_t kPadBuffer = 1024;  // wide characters for an image path

// The running processes as (pid, lower-case executable name); empty when the snapshot fails.
std::vector<std::pair<std::uint32_t, std::string>> proceslijst(Processen& processen);

// The file description of a version resource: the first non-blank FileDescription over the
// file's own translations (at most 8) and then the usual English and neutral ones; untrimmed.
std::optional<std::string> bestandsbeschrijving(const VersieBlok& blok);

// The record of process `pid`: from the cache, from the opened process (image path, description),
// or, when it cannot be opened, from the process list without a path; none for pid 0 or an unknown
// process.
std::optional<ProcesInfo> proces_info(const Systeem& systeem, std::uint32_t pid);

// The process of a window; a window of the UWP host is attributed to the first child window of
// another process that can be read.
std::optional<std::pair<std::uint32_t, ProcesInfo>> proces_van_venster(const Systeem& systeem, Hwnd venster);

// proces_van_venster for each window in order, keeping the records that have an image path.
std::vector<std::pair<std::uint32_t, ProcesInfo>> processen_van_vensters(const Systeem& systeem,
                                                                         std::span<const Hwnd> vensters);

}  // namespace torvel::windows
