#pragma once

// Text helpers shared by the whole program: UTF-8 decoding, Unicode white space, ASCII case and
// the "{}" formatter for the Dutch texts. Every text is UTF-8; invalid sequences never throw.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace torvel {

// Decodes the scalar value starting at `pos` and advances `pos` past it. Malformed, overlong or
// surrogate sequences yield U+FFFD and advance by one byte.
char32_t lees_scalar(std::string_view s, std::size_t& pos);

// True when every byte sequence in s is well-formed UTF-8.
bool is_geldig_utf8(std::string_view s);

// The number of Unicode scalar values in s (each malformed byte counts as one).
std::size_t aantal_scalars(std::string_view s);

// The first n scalar values of s, counted as aantal_scalars counts them: the cut never falls
// inside a character and nothing is appended; a text of n or fewer comes back whole.
std::string_view kort_af(std::string_view s, std::size_t n);

// Unicode White_Space property.
bool is_witruimte(char32_t c);

// s without Unicode white space at either end.
std::string_view trim(std::string_view s);

bool bevat_witruimte(std::string_view s);

// ASCII-only case mapping; other bytes are left as they are.
char ascii_klein(char c);
std::string ascii_klein(std::string_view s);
bool gelijk_ascii_zonder_case(std::string_view a, std::string_view b);

bool is_ascii_letter(char c);
bool is_ascii_cijfer(char c);
bool is_ascii_hex(char c);

// Every '%' followed by two hexadecimal digits replaced by the byte they stand for; the result
// need not be valid UTF-8.
std::string zonder_procenten(std::string_view s);

// Formats a Dutch text with "{}" placeholders (libfmt syntax).
template <typename... Args>
std::string tekst(fmt::format_string<Args...> patroon, Args&&... args) {
  return fmt::format(patroon, std::forward<Args>(args)...);
}

}  // namespace torvel
