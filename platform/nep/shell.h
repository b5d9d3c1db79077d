#pragma once

// The shell of the simulated desktop: COM per thread, the known Start-menu folders, shortcut
// files and icons, all read from the simulated file system. It keeps the rules of the real
// shell that our code must keep: shortcut objects need COM on the calling thread, and every
// bitmap, icon and shortcut object made must be released; tests read the counts.
//
// Thread-safe: one mutex, never held while calling out.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/nep/bestandssysteem.h"
#include "platform/windows/shell.h"

namespace torvel::nep {

class NepShell final : public windows::Shell {
 public:
  explicit NepShell(std::shared_ptr<Bestandssysteem> bestanden);

  void zet_bekende_map(windows::BekendeMap map, std::optional<std::string> pad);
  // The next `keer` image requests throw, as a crash inside the shell would end the thread.
  void laat_beeld_werpen(std::size_t keer);

  // Objects made and not yet released: bitmaps, icons and shortcut objects.
  std::size_t levende_objecten() const;
  // Threads that started COM and did not stop it.
  std::size_t com_draden() const;
  // How often an image was asked for (each icon search asks once).
  std::size_t beeldvragen() const;

  bool com_start() override;
  void com_stop() override;
  std::optional<std::u16string> bekende_map(windows::BekendeMap map) override;
  std::unique_ptr<windows::Snelkoppeling> laad_snelkoppeling(std::u16string_view pad) override;
  std::optional<windows::Bitmap> afbeelding(std::u16string_view pad, int maat) override;
  std::optional<windows::BitmapMaat> bitmap_maat(windows::Bitmap bitmap) override;
  int kopieer_bits(windows::Bitmap bitmap, std::uint32_t breedte, std::uint32_t hoogte,
                   std::span<std::uint8_t> doel) override;
  void verwijder_bitmap(windows::Bitmap bitmap) override;
  std::uint32_t pak_icoon(std::u16string_view pad, int maat, windows::Icoon& icoon) override;
  bool teken_icoon(windows::Icoon icoon, int maat, std::span<std::uint8_t> doel) override;
  void vernietig_icoon(windows::Icoon icoon) override;

 private:
  class Koppeling;
  bool heeft_com() const;  // needs mutex_
  void koppeling_weg();

  const std::shared_ptr<Bestandssysteem> bestanden_;
  mutable std::mutex mutex_;
  std::map<windows::BekendeMap, std::string> mappen_;  // guarded by mutex_
  std::map<std::thread::id, int> com_;                 // guarded by mutex_
  std::map<std::uint64_t, Beeld> bitmaps_, iconen_;    // guarded by mutex_
  std::size_t koppelingen_ = 0;                        // guarded by mutex_
  std::size_t werpen_ = 0;                             // guarded by mutex_
  std::size_t beeldvragen_ = 0;                        // guarded by mutex_
  std::uint64_t volgende_ = 0x3000;                    // guarded by mutex_
};

}  // namespace torvel::nep
