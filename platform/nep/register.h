#pragma once

// The registry of the simulated desktop: keys with a default value, case-insensitive. The local
// machine has a 64-bit and a 32-bit view; the current user's tree is shared by both views, as
// its software keys are on Windows. Sub-keys are enumerated in the order they were made.
//
// Thread-safe: one mutex, never held while calling out. Counts the open key handles, so tests
// can see that every key opened is closed.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/register.h"

namespace torvel::nep {

class Registersysteem final : public windows::Register {
 public:
  Registersysteem() = default;
  Registersysteem(const Registersysteem&) = delete;
  Registersysteem& operator=(const Registersysteem&) = delete;

  // Makes the key (and those above it) with `waarde` as its default string value.
  void zet_tekst(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad, std::string_view waarde);
  // Makes the key with a default value that is no string (a number).
  void zet_getal(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad);
  // The key exists but does not open (access denied).
  void maak_onleesbaar(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad);

  std::size_t open_sleutels() const;

  std::optional<windows::Sleutel> open(windows::Wortel wortel, std::u16string_view pad, windows::Weergave weergave) override;
  windows::Opsomming subsleutel(windows::Sleutel sleutel, std::uint32_t index, std::size_t buffer,
                                std::u16string& naam) override;
  void sluit(windows::Sleutel sleutel) override;
  std::optional<std::u16string> lees_tekst(windows::Wortel wortel, std::u16string_view pad, windows::Weergave weergave,
                                           std::size_t buffer) override;

 private:
  struct Knoop {
    std::string naam;
    std::optional<std::u16string> tekst;
    bool getal = false;
    bool onleesbaar = false;
    std::vector<std::unique_ptr<Knoop>> kinderen;
  };

  Knoop& boom(windows::Wortel wortel, windows::Weergave weergave);          // needs mutex_
  Knoop* zoek(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad);  // needs mutex_
  Knoop& maak(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad);  // needs mutex_

  mutable std::mutex mutex_;
  Knoop machine64_, machine32_, gebruiker_;     // guarded by mutex_
  std::map<windows::Sleutel, Knoop*> open_;     // guarded by mutex_
  windows::Sleutel volgende_ = 0x100;           // guarded by mutex_
};

}  // namespace torvel::nep
