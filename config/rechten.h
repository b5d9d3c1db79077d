#pragma once

// The permission manifests: every permission that a capability may name, grouped by command
// family. The families are the shell's nine built-in ones ("core:app" to "core:window"), "core",
// which exists for its default set of those nine, and the four plugins in use. Within a family
// each command has an "allow-" and a "deny-" permission (underscores written as hyphens), and the
// family's default set lists what a capability gets when it names "<family>:default".
//
// Built once at start and never changed; every lookup is exact and byte-wise, and const, so the
// table may be read from any thread. Results point into the table and live as long as it does.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvel {

struct Recht {
  std::string naam;                      // "allow-close"
  std::vector<std::string> toegestaan;   // the family's command names it allows
  std::vector<std::string> geweigerd;    // the family's command names it denies
};

struct Rechtenset {
  std::string naam;                      // "default"
  // Names of permissions of the set's own family, or (in "core" only) whole permission
  // identifiers of another family's default set, such as "core:app:default".
  std::vector<std::string> leden;
};

struct Manifest {
  Rechtenset standaard;                            // may be empty
  std::map<std::string, Recht, std::less<>> rechten;  // by name, in byte order
};

// A permission reached from an identifier, with the key of the family it belongs to.
struct OpgelostRecht {
  std::string_view familie;
  const Recht* recht = nullptr;
};

class Manifesten {
 public:
  // The table of this program: 14 families, 388 permissions.
  Manifesten();
  Manifesten(const Manifesten&) = delete;
  Manifesten& operator=(const Manifesten&) = delete;
  Manifesten(Manifesten&&) = default;
  Manifesten& operator=(Manifesten&&) = default;

  const std::map<std::string, Manifest, std::less<>>& families() const { return families_; }
  const Manifest* familie(std::string_view sleutel) const;
  const Recht* recht(std::string_view familie, std::string_view naam) const;

  // Resolves a permission identifier as a capability names it ("core:window:allow-close",
  // "core:app:default", "core:default"): the family key is everything before the last colon; the
  // name "default" stands for the family's default set, whose members are resolved in their
  // order. Absent when any name on the way is not in the table.
  std::optional<std::vector<OpgelostRecht>> los_op(std::string_view identificatie) const;

 private:
  bool los_op(std::string_view identificatie, int diepte, std::vector<OpgelostRecht>& uit) const;

  std::map<std::string, Manifest, std::less<>> families_;
};

}  // namespace torvel
