#pragma once

// The head of one HTTP request to the lock-page server, read from the bytes received so far.
// Kept apart from the server's sockets so that it can be tested with tables and fuzzed on its own.
// Pure and thread-safe.
//
// The rules are strict where a loose reading could be abused (a request line of exactly three
// parts, header names without white space, no folded lines, no control bytes) and loose where
// browsers differ (a line may end in LF alone; empty lines before the request line are skipped).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvel {

inline constexpr std::size_t kSlotKopGrens = 8 * 1024;  // bytes of a request's head
inline constexpr std::uint64_t kSlotLichaamGrens = 4096;  // bytes of an action's body

struct SlotVerzoek {
  std::string methode;
  std::string doel;  // the request target: path and query
  std::vector<std::pair<std::string, std::string>> koppen;  // in order, values trimmed
};

struct KopUitslag {
  enum class Stand : std::uint8_t {
    onvolledig,  // no end of the head yet: read on
    klaar,       // `verzoek` holds the head; `lengte` bytes of the input belong to it
    ongeldig,    // no HTTP request
    teGroot,     // the head is longer than the limit
  };
  Stand stand = Stand::onvolledig;
  SlotVerzoek verzoek;
  std::size_t lengte = 0;
};

// `ontvangen`: every byte of the connection so far. A head that has not ended within `grens`
// bytes is too large.
KopUitslag lees_kop(std::string_view ontvangen, std::size_t grens = kSlotKopGrens);

// The value of the first header called `naam` (ASCII letters compared without regard to case).
std::optional<std::string_view> kopwaarde(const SlotVerzoek& verzoek, std::string_view naam);

// A Content-Length value: white space trimmed, an optional "+", then one or more decimal digits
// that fit 64 bits. None otherwise.
std::optional<std::uint64_t> lees_lengte(std::string_view waarde);

// The first Host header is exactly "127.0.0.1:{poort}" or "localhost:{poort}".
bool host_klopt(const SlotVerzoek& verzoek, std::uint16_t poort);

// The path (the target up to its first "?") and the query (after it, without the "?").
std::string_view pad_van(std::string_view doel);
std::string_view vraag_van(std::string_view doel);

}  // namespace torvel
