#include "platform/windows/venster.h"

namespace torvel::windows {

bool verzamel_vensters(Hwnd venster, std::vector<Hwnd>& lijst) {
  lijst.push_back(venster);
  return lijst.size() < kMaxVensters;
}

std::vector<Hwnd> bovenste_vensters(Vensterlijst& vensters) {
  std::vector<Hwnd> lijst;
  vensters.som_op([&lijst](Hwnd v) { return verzamel_vensters(v, lijst); });
  return lijst;
}

bool is_appvenster(Vensterlijst& vensters, Hwnd venster) {
  return vensters.is_zichtbaar(venster) && vensters.titel(venster, 8) > 0 &&
         vensters.eigenaar(venster) == 0 && (vensters.uitgebreide_stijl(venster) & kToolvenster) == 0 &&
         vensters.verhuld(venster).value_or(0) == 0;
}

}  // namespace torvel::windows
