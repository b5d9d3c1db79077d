#pragma once

// Secrets at rest: random digits for the lock secret, and the per-user protection of the secrets
// that the state file holds (the lock secret and the group token).
//
// The protection is libsodium's secretbox under a 32-byte key kept in a 0600 file in the local
// folder, apart from the state file, so that a copy of the state file alone does not reveal the
// secrets. This is weaker than a key store of the operating system: anyone who can read the
// user's files can read the key too. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace torvel {

// 16 lower-case hexadecimal digits of a fresh random 64-bit value, padded with zeros.
std::string willekeurige_hex();

// The prefix by which the reader tells a protected text from a plain secret.
inline constexpr std::string_view kBeschermdVoorvoegsel = "beschermd:1:";

// A stored secret as read back.
struct Geheim {
  std::string platte;     // in memory and towards the service; never logged or stored as such
  std::string beschermd;  // the stored form; empty until made
  bool onbruikbaar = false;  // a stored protected text that could not be opened

  friend bool operator==(const Geheim&, const Geheim&) = default;
};

// How the key was found when it was loaded.
struct Sleutelstand {
  enum class Soort : std::uint8_t {
    gelezen,      // the key file was read
    nieuw,        // there was none: a new key was made and kept
    vervangen,    // the file was damaged: it is set aside and a new key kept, so the secrets are made anew once
    onleesbaar,   // the system would not let the file be read: it is left alone and this run's key is not kept
    niet_bewaard, // a new key was made but could not be kept yet: nothing is stored under it until it is
  };
  Soort soort = Soort::gelezen;
  std::string tekst;  // the log line saying why, empty for gelezen and nieuw
};

class Bescherming {
 public:
  // The key lives in `sleutelbestand`; it is loaded on first use, or by laad. A missing key is
  // made and kept with an atomic write, so a power loss leaves either the whole key or none.
  explicit Bescherming(std::filesystem::path sleutelbestand);
  Bescherming(const Bescherming&) = delete;
  Bescherming& operator=(const Bescherming&) = delete;

  // Loads the key when that has not happened yet, and says how it was found. Never fails: without
  // a usable key file this run protects with a key of its own.
  Sleutelstand laad();

  // The protected text of a plain secret; none when no key could be had.
  std::optional<std::string> bescherm(std::string_view platte);

  // A stored text back to the secret: a protected text is opened (onbruikbaar when that fails),
  // any other text is a plain secret from a file written without protection.
  Geheim lees(std::string_view opgeslagen);

  // The stored form of a plain secret: the protected text that was read for it or made for it
  // earlier in this run, else a new one. None while the key is not on disk: a key that could not
  // be saved is tried again, and one that could not be read is read again, on every call.
  std::optional<std::string> opslagvorm(std::string_view platte);

 private:
  void laad_sleutel();
  bool sleutel_bewaard();
  std::optional<std::string> bescherm_onder_slot(std::string_view platte);
  void onthoud(const std::string& platte, const std::string& beschermd);

  std::mutex mutex_;
  std::filesystem::path pad_;
  std::optional<std::string> sleutel_;
  Sleutelstand stand_;
  std::map<std::string, std::string> vormen_;  // plain -> protected, for the few secrets of a run
};

}  // namespace torvel
