/*
 * Simulates the shell's known folders, shortcut loading, thumbnails and icons, taking file
 * contents from the shared Bestandssysteem. Shortcuts, bitmaps and icons handed out are counted
 * while alive, so tests can check that each is released, and COM starts are counted per thread.
 * Shortcut loading and thumbnails need COM on the calling thread; icons do not. The mutex is
 * released while a file is read and taken again to register the result.
 */
#include "platform/nep/shell.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "kern/unicode.h"

namespace torvel::nep {

class NepShell::Koppeling final : public windows::Snelkoppeling {
 public:
  // Holds a reference to the shell, so a shortcut must be destroyed before its NepShell; the
  // destructor lowers the live count.
  Koppeling(NepShell& shell, Koppelingsdata data) : shell_(shell), data_(std::move(data)) {}
  ~Koppeling() override { shell_.koppeling_weg(); }

  std::optional<std::u16string> doel(std::size_t buffer) override { return past(data_.doel, buffer); }
  std::optional<std::u16string> argumenten(std::size_t buffer) override { return past(data_.argumenten, buffer); }

 private:
  static std::optional<std::u16string> past(const std::string& tekst, std::size_t buffer) {
    std::u16string breed = naar_utf16(tekst);
    // `buffer` counts a terminator; text that does not fit gives nullopt, not a cut string.
    if (breed.size() + 1 > buffer) return std::nullopt;
    return breed;
  }
  NepShell& shell_;
  const Koppelingsdata data_;
};

NepShell::NepShell(std::shared_ptr<Bestandssysteem> bestanden) : bestanden_(std::move(bestanden)) {}

void NepShell::zet_bekende_map(windows::BekendeMap map, std::optional<std::string> pad) {
  std::lock_guard slot(mutex_);
  if (pad) {
    mappen_[map] = std::move(*pad);
  } else {
    mappen_.erase(map);
  }
}

void NepShell::laat_beeld_werpen(std::size_t keer) {
  std::lock_guard slot(mutex_);
  // Replaces any count left; each of the next `keer` thumbnail requests throws.
  werpen_ = keer;
}

std::size_t NepShell::levende_objecten() const {
  std::lock_guard slot(mutex_);
  return bitmaps_.size() + iconen_.size() + koppelingen_;
}

std::size_t NepShell::com_draden() const {
  std::lock_guard slot(mutex_);
  return com_.size();
}

std::size_t NepShell::beeldvragen() const {
  std::lock_guard slot(mutex_);
  return beeldvragen_;
}

// Reads com_ without locking; every caller holds mutex_.
bool NepShell::heeft_com() const { return com_.contains(std::this_thread::get_id()); }

void NepShell::koppeling_weg() {
  std::lock_guard slot(mutex_);
  --koppelingen_;
}

bool NepShell::com_start() {
  std::lock_guard slot(mutex_);
  // Starts nest per thread: two starts need two stops before the thread loses COM.
  ++com_[std::this_thread::get_id()];
  return true;
}

void NepShell::com_stop() {
  std::lock_guard slot(mutex_);
  const auto c = com_.find(std::this_thread::get_id());
  // A stop without a matching start does nothing.
  if (c != com_.end() && --c->second == 0) com_.erase(c);
}

std::optional<std::u16string> NepShell::bekende_map(windows::BekendeMap map) {
  std::lock_guard slot(mutex_);
  const auto m = mappen_.find(map);
  if (m == mappen_.end()) return std::nullopt;
  return naar_utf16(m->second);
}

std::unique_ptr<windows::Snelkoppeling> NepShell::laad_snelkoppeling(std::u16string_view pad) {
  {
    std::lock_guard slot(mutex_);
    // Checked under the lock, which is released before the file is read.
    if (!heeft_com()) return nullptr;  // CO_E_NOTINITIALIZED
  }
  auto inhoud = bestanden_->inhoud(pad);
  if (!inhoud || !inhoud->snelkoppeling) return nullptr;
  std::lock_guard slot(mutex_);
  // Counted before the shortcut exists; its destructor takes the count back.
  ++koppelingen_;
  return std::make_unique<Koppeling>(*this, std::move(*inhoud->snelkoppeling));
}

std::optional<windows::Bitmap> NepShell::afbeelding(std::u16string_view pad, int) {
  {
    std::lock_guard slot(mutex_);
    // Every request counts, including those that throw or lack COM, and the throw comes before the
    // COM check.
    ++beeldvragen_;
    if (werpen_ > 0) {
      --werpen_;
      throw std::runtime_error("de shell viel om");
    }
    if (!heeft_com()) return std::nullopt;
  }
  auto inhoud = bestanden_->inhoud(pad);
  if (!inhoud || !inhoud->shellbeeld) return std::nullopt;
  std::lock_guard slot(mutex_);
  // Bitmaps and icons draw handles from the one counter volgende_, so their numbers do not
  // collide.
  const windows::Bitmap b = volgende_++;
  bitmaps_[b] = std::move(*inhoud->shellbeeld);
  return b;
}

std::optional<windows::BitmapMaat> NepShell::bitmap_maat(windows::Bitmap bitmap) {
  std::lock_guard slot(mutex_);
  const auto b = bitmaps_.find(bitmap);
  if (b == bitmaps_.end()) return std::nullopt;
  return windows::BitmapMaat{b->second.breedte, b->second.hoogte};
}

int NepShell::kopieer_bits(windows::Bitmap bitmap, std::uint32_t breedte, std::uint32_t hoogte,
                           std::span<std::uint8_t> doel) {
  std::lock_guard slot(mutex_);
  const auto b = bitmaps_.find(bitmap);
  if (b == bitmaps_.end() || static_cast<std::uint32_t>(b->second.breedte) != breedte) return 0;
  const std::size_t rij = std::size_t{breedte} * 4;
  // Copies whole rows only: width 2 gives 8-byte rows, so a bitmap of 24 bytes, hoogte 5 and a
  // 16-byte target copy min(5, 3, 2) = 2 rows.
  const std::size_t regels = std::min<std::size_t>({hoogte, b->second.bgra.size() / rij, doel.size() / rij});
  std::memcpy(doel.data(), b->second.bgra.data(), regels * rij);
  return static_cast<int>(regels);
}

void NepShell::verwijder_bitmap(windows::Bitmap bitmap) {
  std::lock_guard slot(mutex_);
  bitmaps_.erase(bitmap);
}

std::uint32_t NepShell::pak_icoon(std::u16string_view pad, int, windows::Icoon& icoon) {
  auto inhoud = bestanden_->inhoud(pad);
  if (!inhoud) return 0xFFFFFFFFu;  // the file cannot be read
  // A readable file without an icon gives 0 and leaves `icoon` untouched; success gives 1.
  if (!inhoud->icoon) return 0;
  std::lock_guard slot(mutex_);
  icoon = volgende_++;
  iconen_[icoon] = std::move(*inhoud->icoon);
  return 1;
}

bool NepShell::teken_icoon(windows::Icoon icoon, int maat, std::span<std::uint8_t> doel) {
  std::lock_guard slot(mutex_);
  const auto i = iconen_.find(icoon);
  // Sizes must match exactly: maat 16 needs 1024 bytes in both the icon and the target.
  const std::size_t bytes = static_cast<std::size_t>(maat) * static_cast<std::size_t>(maat) * 4;
  if (i == iconen_.end() || i->second.bgra.size() != bytes || doel.size() != bytes) return false;
  std::memcpy(doel.data(), i->second.bgra.data(), bytes);
  return true;
}

void NepShell::vernietig_icoon(windows::Icoon icoon) {
  std::lock_guard slot(mutex_);
  iconen_.erase(icoon);
}

}  // namespace torvel::nep
