#pragma once

// The file system as the Windows layer reads it: one call per method, shaped like the system
// call named beside it. Abstract so the simulated desktop (platform/nep) can stand behind it.
// Paths are UTF-16 as the system takes them; '\' and '/' both separate.
//
// Thread-safe: several searches read at once.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::windows {

enum class Soort : std::uint8_t { bestand, map };

struct Vermelding {
  std::u16string naam;
  bool isMap = false;
  bool isKoppeling = false;  // a reparse point: a symbolic link or a junction
};

// What GetDriveTypeW says of a root.
enum class Schijfsoort : std::uint8_t { onbekend, geenWortel, verwisselbaar, vast, netwerk, cd, ram };

// A file's version resource, read whole: the translations of "\VarFileInfo\Translation" as
// (language << 16 | code page) in the block's order, and every string value by its sub-block
// ("\StringFileInfo\040904b0\FileDescription"), the units as VerQueryValueW gives them.
struct VersieBlok {
  std::vector<std::uint32_t> vertalingen;
  std::map<std::u16string, std::u16string> teksten;
};

class Bestanden {
 public:
  virtual ~Bestanden() = default;

  // GetFileAttributesW: a file or a folder, or none when the metadata cannot be read.
  virtual std::optional<Soort> soort(std::u16string_view pad) = 0;

  // FindFirstFileW / FindNextFileW over the folder, "." and ".." left out, in the order the
  // file system gives; none when the folder cannot be listed.
  virtual std::optional<std::vector<Vermelding>> lijst(std::u16string_view map) = 0;

  // GetFileVersionInfoSizeW and GetFileVersionInfoW: none when the file has no version
  // resource or it is larger than 16 MiB.
  virtual std::optional<VersieBlok> versie(std::u16string_view pad) = 0;

  // GetDriveTypeW of a root such as "C:\".
  virtual Schijfsoort schijfsoort(std::u16string_view wortel) = 0;
};

}  // namespace torvel::windows
