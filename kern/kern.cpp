#include "kern/kern.h"

#include <sodium.h>

namespace torvel {

std::uint64_t willekeurig_u64() {
  std::uint64_t waarde = 0;
  randombytes_buf(&waarde, sizeof waarde);
  return waarde;
}

}  // namespace torvel
