#include "app/sync/opdrachten_vuur.h"

#include "app/publiceer.h"

namespace torvel::opdrachten {

Antwoord sync_nu(const Oproep& oproep) {
  wek_sync(*oproep.app);
  return antwoord_null();
}

}  // namespace torvel::opdrachten
