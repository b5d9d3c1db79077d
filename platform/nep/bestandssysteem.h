#pragma once

// The file system of the simulated desktop: drives with folders and files, case-insensitive as
// Windows is. A file may carry what the shell reads from it: the content of a shortcut, the
// shell's image, an icon resource and a version resource. Folders list their entries in the
// order they were made.
//
// Thread-safe: one mutex, never held while calling out.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/bestanden.h"

namespace torvel::nep {

// A bitmap as the system hands it over: blue-green-red-alpha, premultiplied, rows top down.
struct Beeld {
  std::vector<std::uint8_t> bgra;
  std::int32_t breedte = 0;
  std::int32_t hoogte = 0;
};

// A square bitmap of one colour (blue, green, red, alpha as the system stores it).
Beeld effen_beeld(std::int32_t maat, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a);

struct Koppelingsdata {
  std::string doel;
  std::string argumenten;
};

struct Bestandsinhoud {
  std::optional<Koppelingsdata> snelkoppeling;  // a shortcut file that loads
  std::optional<Beeld> shellbeeld;              // the shell's image of the file
  std::optional<Beeld> icoon;                   // its first icon resource, drawn at 64 x 64
  std::optional<windows::VersieBlok> versie;
};

// A version resource with one translation and a FileDescription.
windows::VersieBlok versie_met_beschrijving(std::string_view beschrijving, std::uint32_t vertaling = 0x040904B0);

class Bestandssysteem final : public windows::Bestanden {
 public:
  Bestandssysteem() = default;
  Bestandssysteem(const Bestandssysteem&) = delete;
  Bestandssysteem& operator=(const Bestandssysteem&) = delete;

  // Makes the folder and the folders above it. Paths are local absolute ("C:\..."); others are
  // ignored.
  void maak_map(std::string_view pad);
  // Makes or replaces a file, with the folders above it.
  void zet_bestand(std::string_view pad, Bestandsinhoud inhoud = {});
  // A folder that is a reparse point (a junction): the system lists and enters it like a folder,
  // and marks it in listings.
  void maak_koppeling(std::string_view pad);
  void verwijder(std::string_view pad);
  // The folder exists but cannot be listed.
  void maak_onleesbaar(std::string_view pad);
  void zet_schijfsoort(char schijf, windows::Schijfsoort soort);

  // What the shell reads of a file; none for a folder or a missing file.
  std::optional<Bestandsinhoud> inhoud(std::u16string_view pad) const;

  std::optional<windows::Soort> soort(std::u16string_view pad) override;
  std::optional<std::vector<windows::Vermelding>> lijst(std::u16string_view map) override;
  std::optional<windows::VersieBlok> versie(std::u16string_view pad) override;
  windows::Schijfsoort schijfsoort(std::u16string_view wortel) override;

 private:
  struct Knoop {
    std::string naam;
    bool isMap = false;
    bool isKoppeling = false;
    bool onleesbaar = false;
    Bestandsinhoud inhoud;
    std::vector<std::unique_ptr<Knoop>> kinderen;
    Knoop* kind(std::string_view naam) const;
  };

  Knoop* zoek(std::string_view pad) const;                // needs mutex_
  Knoop* maak(std::string_view pad, bool laatsteIsMap);  // needs mutex_

  mutable std::mutex mutex_;
  std::map<char, std::unique_ptr<Knoop>> schijven_;        // guarded by mutex_
  std::map<char, windows::Schijfsoort> schijfsoorten_;     // guarded by mutex_
};

}  // namespace torvel::nep
