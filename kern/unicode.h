#pragma once

// Unicode rules beyond ASCII, through ICU: full lower-casing, letter-or-digit classes, the
// conversion between UTF-8 and the UTF-16 of the Windows calls, and international domain names.
// Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace torvel {

// The full Unicode lower-case mapping (root locale), so "İ" becomes two scalars and "Ä" "ä".
// Invalid UTF-8 bytes become U+FFFD.
std::string klein_unicode(std::string_view s);

// Alphabetic or numeric in the Unicode sense (the Alphabetic property, or a general category
// Nd, Nl or No).
bool is_letter_of_cijfer(char32_t c);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string van_utf16(std::u16string_view s);

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string naar_utf16(std::string_view s);

// A domain name as UTS #46 maps it (IDNA 2008, nontransitional, with the bidi and joiner checks),
// the way browsers read a name before they look it up, written in its Unicode form: lower case,
// NFC, a full stop of any width as ".", ignored characters such as the soft hyphen gone, and
// "xn--" labels decoded. "MÜNCHEN.de", "xn--mnchen-3ya.de" and "ｍüｎｃｈｅｎ．de" all give
// "münchen.de". The capital sharp s and the capitals of Unicode 16 and 17 are mapped as newer
// tables map them ("faẞ.de" is "faß.de"), though the ICU we link is older. Like the browsers, it
// does not insist on hyphen placement, DNS lengths or non-empty labels. None when the name holds
// something the mapping refuses (a disallowed character, a joiner where it may not stand, a
// broken "xn--" label, invalid UTF-8).
std::optional<std::string> idna_unicode(std::string_view naam);

// A label as the UTS #46 mapping writes it, without its checks: widths and case mapped, ignored
// characters gone, composed (NFC), the capitals of newer tables in their small letters. A code
// point the mapping does not allow or our tables do not know yet stays as it is, in lower case.
// For a label the mapping refuses, so that it is still written as a browser with newer tables
// writes it.
std::string uts46_vorm(std::string_view label);

// A code point that our Unicode tables do not assign yet, while a later version may (so not a
// noncharacter). A browser with newer tables may take it for a letter.
bool nog_onbekend(char32_t c);

// An "xn--" label decoded from Punycode (RFC 3492), without any check of the code points it gives;
// none when the label is no "xn--" label or its Punycode is broken.
std::optional<std::string> ace_gedecodeerd(std::string_view label);

// One label in its ASCII-compatible form without any mapping: "xn--" and the Punycode (RFC 3492)
// of its scalars; invalid UTF-8 bytes count as U+FFFD. For a label of ASCII alone, the label.
std::string ace_label(std::string_view label);

}  // namespace torvel
