/*
 * Encrypts secrets with a libsodium secretbox key kept in one file, and opens them again. The key
 * is read or made lazily, and stand_ records whether it was read, newly made, replaced, left
 * unreadable or not saved. A protected text is a fixed prefix followed by unpadded URL-safe base64
 * of nonce, MAC and ciphertext. A small cache maps plain secrets to their stored forms, so
 * repeated saves write the same text.
 */
#include "app/geheim.h"

#include <chrono>
#include <cstdint>

#include <sodium.h>

#include "app/logboek.h"
#include "app/opslag.h"
#include "kern/kern.h"
#include "kern/tekst.h"

namespace torvel {

// Always 16 lower-case hex digits with leading zeros: for example, 255 gives "00000000000000ff".
std::string willekeurige_hex() { return tekst("{:016x}", willekeurig_u64()); }

Bescherming::Bescherming(std::filesystem::path sleutelbestand) : pad_(std::move(sleutelbestand)) {}

namespace {

constexpr std::string_view kDoelOpslag = "torvel_lib::opslag";

std::string nieuwe_sleutel() {
  std::string sleutel(crypto_secretbox_KEYBYTES, '\0');
  crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(sleutel.data()));
  return sleutel;
}

std::int64_t unix_seconden() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

void Bescherming::laad_sleutel() {
  // The key is settled once per run, even when it is a key of this run only; sleutel_bewaard is
  // what looks at the file again.
  if (sleutel_) return;
  using Soort = Sleutelstand::Soort;
  Bytes gelezen = lees_inhoud(pad_);
  // Only contents of exactly crypto_secretbox_KEYBYTES bytes count as a key; any other length,
  // empty included, is treated as damaged below.
  if (const auto* inhoud = std::get_if<std::string>(&gelezen); inhoud && inhoud->size() == crypto_secretbox_KEYBYTES) {
    sleutel_ = *inhoud;
    stand_ = {Soort::gelezen, {}};
    return;
  }
  // Every path past this point has a key in sleutel_, so the callers may dereference it after
  // laad_sleutel.
  sleutel_ = nieuwe_sleutel();
  if (const auto* fout = std::get_if<Leesfout>(&gelezen); fout && !fout->inhoud) {
    // The file may be fine: leave it for a later start, and protect this run's secrets with a key
    // of this run only.
    stand_ = {Soort::onleesbaar,
              tekst("de beschermsleutel is onleesbaar ({}); hij blijft staan, en de geheimen die hij beschermt "
                    "worden bewaard zoals ze zijn",
                    fout->tekst)};
    return;
  }
  std::string vervangen;
  // A missing file is not set aside, so vervangen stays empty and the outcome below is
  // Soort::nieuw.
  if (!std::holds_alternative<Ontbreekt>(gelezen)) {
    // Damaged or empty: kept aside for repair by hand, never overwritten.
    auto opzij = zet_opzij(pad_, unix_seconden(), "");
    if (const auto* fout = std::get_if<std::error_code>(&opzij)) {
      stand_ = {Soort::onleesbaar,
                tekst("de beschermsleutel is beschadigd en niet opzij te zetten ({}); hij blijft staan, en de "
                      "geheimen die hij beschermt worden bewaard zoals ze zijn",
                      fout->message())};
      return;
    }
    vervangen = std::get<std::filesystem::path>(opzij).string();
  }
  // schrijf_atomair reports failure by an error value that tests true.
  if (const auto fout = schrijf_atomair(pad_, *sleutel_)) {
    // This run still protects with the new key, so nothing is stored in the clear; the secrets
    // are unreadable at the next start and made anew there.
    stand_ = {Soort::niet_bewaard, tekst("de beschermsleutel is niet te bewaren: {}", fout.message())};
    return;
  }
  if (vervangen.empty()) {
    stand_ = {Soort::nieuw, {}};
  } else {
    stand_ = {Soort::vervangen,
              tekst("de beschermsleutel was beschadigd en is opzij gezet als {}; het slotgeheim en de "
                    "groepskoppeling worden opnieuw gemaakt",
                    vervangen)};
  }
}

// Returns true only when the key in use is on disk. An unreadable file that became readable wins
// over this run's key, and a key that was not saved is written again.
bool Bescherming::sleutel_bewaard() {
  laad_sleutel();
  using Soort = Sleutelstand::Soort;
  if (stand_.soort == Soort::onleesbaar) {
    // The file may have become readable: its key opens what the files hold. Nothing was ever
    // stored under this run's own key, so that one can be let go.
    Bytes gelezen = lees_inhoud(pad_);
    if (const auto* inhoud = std::get_if<std::string>(&gelezen); inhoud && inhoud->size() == crypto_secretbox_KEYBYTES) {
      sleutel_ = *inhoud;
      // Cached forms were made under this run's key, which the file's key cannot open.
      vormen_.clear();
      stand_ = {Soort::gelezen, {}};
      log_info(kDoelOpslag, "de beschermsleutel is weer leesbaar");
      return true;
    }
    // Gone meanwhile: this run's key may take its place.
    if (!std::holds_alternative<Ontbreekt>(gelezen)) return false;
  } else if (stand_.soort != Soort::niet_bewaard) {
    return true;
  }
  // A failed write leaves stand_ as it was, so the next call tries again.
  if (schrijf_atomair(pad_, *sleutel_)) return false;
  stand_ = {Soort::nieuw, {}};
  log_info(kDoelOpslag, "de beschermsleutel is alsnog bewaard");
  return true;
}

Sleutelstand Bescherming::laad() {
  std::lock_guard slot(mutex_);
  laad_sleutel();
  return stand_;
}

// Each call draws a fresh nonce, so the same secret gives a different text every time; opslagvorm
// reuses cached forms.
std::optional<std::string> Bescherming::bescherm(std::string_view platte) {
  std::lock_guard slot(mutex_);
  return bescherm_onder_slot(platte);
}

std::optional<std::string> Bescherming::opslagvorm(std::string_view platte) {
  std::lock_guard slot(mutex_);
  // A secret stored under a key that is not on disk could never be opened again.
  if (!sleutel_bewaard()) return std::nullopt;
  // Returning the remembered form keeps the stored text of an unchanged secret identical from save
  // to save.
  if (const auto gevonden = vormen_.find(std::string(platte)); gevonden != vormen_.end()) return gevonden->second;
  auto beschermd = bescherm_onder_slot(platte);
  if (beschermd) onthoud(std::string(platte), *beschermd);
  return beschermd;
}

void Bescherming::onthoud(const std::string& platte, const std::string& beschermd) {
  // The cache is bounded at 16 entries by dropping all of them at once, not by evicting one.
  if (vormen_.size() >= 16) vormen_.clear();
  vormen_[platte] = beschermd;
}

std::optional<std::string> Bescherming::bescherm_onder_slot(std::string_view platte) {
  laad_sleutel();
  // For a 10-byte secret the box is 24 + 16 + 10 = 50 bytes: the nonce, then the MAC and
  // ciphertext written by crypto_secretbox_easy.
  std::string doos(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + platte.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(doos.data());
  randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(platte.data()),
                        platte.size(), bytes, reinterpret_cast<const unsigned char*>(sleutel_->data()));
  const std::size_t lengte = sodium_base64_encoded_len(doos.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string tekst64(lengte, '\0');
  sodium_bin2base64(tekst64.data(), lengte, bytes, doos.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // For 50 bytes the encoded length is 68 including the terminator, which leaves 67 characters.
  tekst64.resize(lengte - 1);  // the terminating zero
  return std::string(kBeschermdVoorvoegsel) + tekst64;
}

Geheim Bescherming::lees(std::string_view opgeslagen) {
  // Text without the prefix counts as plain: it is returned as it is, with no stored form, and not
  // marked unusable.
  if (!opgeslagen.starts_with(kBeschermdVoorvoegsel)) return Geheim{std::string(opgeslagen), {}, false};
  const std::string_view tekst64 = opgeslagen.substr(kBeschermdVoorvoegsel.size());
  Geheim onbruikbaar{{}, std::string(opgeslagen), true};
  // Decoded data is never longer than its base64 text, so this buffer always suffices.
  std::string doos(tekst64.size(), '\0');
  std::size_t lengte = 0;
  // Decoding and the length check run before the lock. Text too short to hold the nonce and MAC is
  // unusable, and the original text is kept.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(doos.data()), doos.size(), tekst64.data(), tekst64.size(),
                        nullptr, &lengte, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      lengte < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return onbruikbaar;
  }
  std::lock_guard slot(mutex_);
  laad_sleutel();
  const auto* bytes = reinterpret_cast<const unsigned char*>(doos.data());
  std::string platte(lengte - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // Fails when the key differs or the text was altered, which also gives onbruikbaar.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(platte.data()), bytes + crypto_secretbox_NONCEBYTES,
                                 lengte - crypto_secretbox_NONCEBYTES, bytes,
                                 reinterpret_cast<const unsigned char*>(sleutel_->data())) != 0) {
    return onbruikbaar;
  }
  // Remembering the opened pair lets opslagvorm give back exactly this stored text for the secret.
  onthoud(platte, std::string(opgeslagen));
  return Geheim{std::move(platte), std::string(opgeslagen), false};
}


}  // namespace torvel
