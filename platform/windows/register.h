#pragma once

// The registry as the Windows layer reads it: one call per method, shaped like the system call
// named beside it. Abstract so the simulated desktop (platform/nep) can stand behind it.
//
// Thread-safe: searches on several threads read at once. A key handle is used only by the
// thread that opened it and is closed by it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvel::windows {

enum class Wortel : std::uint8_t { lokale_machine, huidige_gebruiker };  // HKLM, HKCU
enum class Weergave : std::uint8_t { bits64, bits32 };                  // KEY_WOW64_64KEY, _32KEY

using Sleutel = std::uint64_t;

enum class Opsomming : std::uint8_t { gevonden, einde, fout };

class Register {
 public:
  virtual ~Register() = default;

  // RegOpenKeyExW with KEY_READ in the view; none when the key does not open.
  virtual std::optional<Sleutel> open(Wortel wortel, std::u16string_view pad, Weergave weergave) = 0;

  // RegEnumKeyExW of sub-key `index` into a name buffer of `buffer` wide characters (its
  // terminating zero included): `einde` for ERROR_NO_MORE_ITEMS, `fout` for any other failure,
  // a name that does not fit included.
  virtual Opsomming subsleutel(Sleutel sleutel, std::uint32_t index, std::size_t buffer,
                               std::u16string& naam) = 0;

  // RegCloseKey.
  virtual void sluit(Sleutel sleutel) = 0;

  // RegGetValueW of the key's default value with RRF_RT_REG_SZ into a buffer of `buffer` wide
  // characters: the stored units as they are (a zero inside included), or none when the key or
  // the value is missing, the value is no string, or it does not fit.
  virtual std::optional<std::u16string> lees_tekst(Wortel wortel, std::u16string_view pad,
                                                   Weergave weergave, std::size_t buffer) = 0;
};

}  // namespace torvel::windows
