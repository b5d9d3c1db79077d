#pragma once

// Address texts as the address-bar code compares them: without a leading scheme, without a
// leading "www.", without trailing slashes, and where needed with percent codes decoded. Pure; any
// thread.

#include <optional>
#include <string>
#include <string_view>

namespace torvel::windows {

// The rest after `voorvoegsel`; ASCII letters compare without regard to case, other bytes exactly.
std::optional<std::string_view> zonder_voorvoegsel(std::string_view tekst, std::string_view voorvoegsel);

// Trimmed; one scheme ("https://", else "http://") and one "www." off; trailing slashes off.
std::string_view normaliseer_adres(std::string_view adres);

// normaliseer_adres, cut before the first "?" or "#", trailing slashes off again.
std::string_view kaal_adres(std::string_view adres);

// Every "%" with two hexadecimal digits decoded; the input unchanged when the result would not be
// valid UTF-8.
std::string zonder_procentcodes(std::string_view tekst);

// Whether two addresses are the same page; an empty address is never the same as anything.
bool zelfde_adres(std::string_view a, std::string_view b);

}  // namespace torvel::windows
