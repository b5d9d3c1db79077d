#include "app/opdrachten_beeld.h"

namespace torvel::opdrachten {

Antwoord proef(const Oproep& oproep) {
  const auto actie = lees_argument<std::string>(oproep, "actie");
  if (!actie) return Fout{actie.fout()};
  return antwoord_null();
}

}  // namespace torvel::opdrachten
