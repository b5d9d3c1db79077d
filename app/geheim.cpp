#include "app/geheim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include <sodium.h>

#include "kern/kern.h"
#include "kern/tekst.h"

namespace torvel {

std::string willekeurige_hex() { return tekst("{:016x}", willekeurig_u64()); }

Bescherming::Bescherming(std::filesystem::path sleutelbestand) : pad_(std::move(sleutelbestand)) {}

bool Bescherming::laad_sleutel() {
  if (sleutel_) return true;
  {
    std::ifstream in(pad_, std::ios::binary);
    std::string inhoud((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (inhoud.size() == crypto_secretbox_KEYBYTES) {
      sleutel_ = std::move(inhoud);
      return true;
    }
    if (in.is_open() && !inhoud.empty()) {
      // A damaged key file is never overwritten: it may be repaired by hand.
      std::string nieuw(crypto_secretbox_KEYBYTES, '\0');
      crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(nieuw.data()));
      sleutel_ = std::move(nieuw);
      return true;
    }
  }
  std::string nieuw(crypto_secretbox_KEYBYTES, '\0');
  crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(nieuw.data()));
  std::error_code fout;
  std::filesystem::create_directories(pad_.parent_path(), fout);
  const int fd = ::open(pad_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool goed =
        ::write(fd, nieuw.data(), nieuw.size()) == static_cast<ssize_t>(nieuw.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!goed) ::unlink(pad_.c_str());
  }
  // Even when the key could not be kept on disk, this run protects with it: the secrets are then
  // unreadable at the next start (and made anew there), but never stored in the clear.
  sleutel_ = std::move(nieuw);
  return true;
}

std::optional<std::string> Bescherming::bescherm(std::string_view platte) {
  std::lock_guard slot(mutex_);
  return bescherm_onder_slot(platte);
}

std::optional<std::string> Bescherming::opslagvorm(std::string_view platte) {
  std::lock_guard slot(mutex_);
  if (const auto gevonden = vormen_.find(std::string(platte)); gevonden != vormen_.end()) return gevonden->second;
  auto beschermd = bescherm_onder_slot(platte);
  if (beschermd) onthoud(std::string(platte), *beschermd);
  return beschermd;
}

void Bescherming::onthoud(const std::string& platte, const std::string& beschermd) {
  if (vormen_.size() >= 16) vormen_.clear();
  vormen_[platte] = beschermd;
}

std::optional<std::string> Bescherming::bescherm_onder_slot(std::string_view platte) {
  if (!laad_sleutel()) return std::nullopt;
  std::string doos(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + platte.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(doos.data());
  randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(platte.data()),
                        platte.size(), bytes, reinterpret_cast<const unsigned char*>(sleutel_->data()));
  const std::size_t lengte = sodium_base64_encoded_len(doos.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string tekst64(lengte, '\0');
  sodium_bin2base64(tekst64.data(), lengte, bytes, doos.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  tekst64.resize(lengte - 1);  // the terminating zero
  return std::string(kBeschermdVoorvoegsel) + tekst64;
}

Geheim Bescherming::lees(std::string_view opgeslagen) {
  if (!opgeslagen.starts_with(kBeschermdVoorvoegsel)) return Geheim{std::string(opgeslagen), {}, false};
  const std::string_view tekst64 = opgeslagen.substr(kBeschermdVoorvoegsel.size());
  Geheim onbruikbaar{{}, std::string(opgeslagen), true};
  std::string doos(tekst64.size(), '\0');
  std::size_t lengte = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(doos.data()), doos.size(), tekst64.data(), tekst64.size(),
                        nullptr, &lengte, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      lengte < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return onbruikbaar;
  }
  std::lock_guard slot(mutex_);
  if (!laad_sleutel()) return onbruikbaar;
  const auto* bytes = reinterpret_cast<const unsigned char*>(doos.data());
  std::string platte(lengte - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(platte.data()), bytes + crypto_secretbox_NONCEBYTES,
                                 lengte - crypto_secretbox_NONCEBYTES, bytes,
                                 reinterpret_cast<const unsigned char*>(sleutel_->data())) != 0) {
    return onbruikbaar;
  }
  onthoud(platte, std::string(opgeslagen));
  return Geheim{std::move(platte), std::string(opgeslagen), false};
}


}  // namespace torvel
