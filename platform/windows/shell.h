#pragma once

// The Windows shell as the Windows layer uses it: COM on the calling thread, known folders,
// shortcut files and icons, one call (or one fixed short sequence) per method, shaped like the
// system calls named beside it. Abstract so the simulated desktop (platform/nep) can stand behind
// it.
//
// Rules every caller keeps:
// - Shortcut objects, bitmaps and icons are made, used and released on one thread, between that
//   thread's com_start and com_stop.
// - Everything that com_start's thread obtained is released before com_stop.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvel::windows {

enum class BekendeMap : std::uint8_t {
  gedeeldeProgrammas,  // FOLDERID_CommonPrograms: the Start menu of all users
  programmas,          // FOLDERID_Programs: the Start menu of the current user
};

// An IShellLinkW after IPersistFile::Load; released when destroyed.
class Snelkoppeling {
 public:
  virtual ~Snelkoppeling() = default;
  // GetPath into a buffer of `buffer` wide characters, without find data, flags 0: the buffer's
  // units as written; none when the call fails.
  virtual std::optional<std::u16string> doel(std::size_t buffer) = 0;
  // GetArguments into a buffer of `buffer` wide characters; none when the call fails.
  virtual std::optional<std::u16string> argumenten(std::size_t buffer) = 0;
};

using Bitmap = std::uint64_t;  // HBITMAP
using Icoon = std::uint64_t;   // HICON

struct BitmapMaat {
  std::int32_t breedte = 0;
  std::int32_t hoogte = 0;  // negative for a top-down bitmap
};

class Shell {
 public:
  virtual ~Shell() = default;

  // CoInitializeEx(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) on the calling thread;
  // true when it succeeded, and com_stop (CoUninitialize) is then due on the same thread.
  virtual bool com_start() = 0;
  virtual void com_stop() = 0;

  // SHGetKnownFolderPath; none when it fails.
  virtual std::optional<std::u16string> bekende_map(BekendeMap map) = 0;

  // CoCreateInstance(CLSID_ShellLink, CLSCTX_INPROC_SERVER) for IShellLinkW, then IPersistFile
  // Load with STGM_READ; null when any step fails.
  virtual std::unique_ptr<Snelkoppeling> laad_snelkoppeling(std::u16string_view pad) = 0;

  // SHCreateItemFromParsingName for IShellItemImageFactory, then GetImage(maat x maat,
  // SIIGBF_ICONONLY): the bitmap, or none.
  virtual std::optional<Bitmap> afbeelding(std::u16string_view pad, int maat) = 0;
  // GetObjectW of the bitmap; none on failure.
  virtual std::optional<BitmapMaat> bitmap_maat(Bitmap bitmap) = 0;
  // GetDIBits through a memory device context (CreateCompatibleDC(nullptr), DeleteDC after) as a
  // top-down 32-bit BI_RGB bitmap of breedte x hoogte into `doel` (breedte x hoogte x 4 bytes):
  // the number of scan lines copied.
  virtual int kopieer_bits(Bitmap bitmap, std::uint32_t breedte, std::uint32_t hoogte,
                           std::span<std::uint8_t> doel) = 0;
  virtual void verwijder_bitmap(Bitmap bitmap) = 0;  // DeleteObject

  // PrivateExtractIconsW(pad, 0, maat, maat, &icoon, nullptr, 1, 0): its return value; `icoon`
  // is set when an icon was extracted.
  virtual std::uint32_t pak_icoon(std::u16string_view pad, int maat, Icoon& icoon) = 0;
  // On a memory device context, a maat x maat top-down 32-bit DIB section is selected, the icon
  // drawn at 0,0 with DrawIconEx(DI_NORMAL), its maat x maat x 4 bytes copied into `doel`, the old
  // bitmap put back and the section and the context deleted; false when a step fails.
  virtual bool teken_icoon(Icoon icoon, int maat, std::span<std::uint8_t> doel) = 0;
  virtual void vernietig_icoon(Icoon icoon) = 0;  // DestroyIcon
};

}  // namespace torvel::windows
