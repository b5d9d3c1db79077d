#pragma once

// The sync sections as the publish step last compared them with what the group agreed on. Managed
// state of the app, read and written under the state lock only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace torvel {

struct SectieKeuring {
  // Toestand::wijzigingen when last compared. After the time step the sections depend on the state
  // alone, so a publish with nothing changed measures none of them again: measuring a block list of
  // many thousands of sites is what the comparison costs.
  std::optional<std::uint64_t> bij;
  bool teSturen = false;  // some section must go to the group
  // Changed sections the group would not keep, which stay on this computer while the rest syncs,
  // in the order of kSecties. Every snapshot shows them.
  std::vector<std::string_view> blijftHier;
};

}  // namespace torvel
