#pragma once

// How a refusal or a log line quotes input.

#include <cstddef>
#include <string>
#include <string_view>

namespace torvel {

// A text of at most kUittrekselTekens characters whole; a longer one as its first
// kUittrekselTekens characters followed by "… (N tekens)", N being its whole length. So the answer
// to a megabyte of input stays short, and a cut text is never taken for the whole. The cut never
// falls inside a character.
inline constexpr std::size_t kUittrekselTekens = 60;
std::string uittreksel(std::string_view s);

}  // namespace torvel
