// libFuzzer target for what the lock-page server reads from a client: the request head, the
// Content-Length, the Host check, and the query with its decoding and signature check.
// Built and run by fuzz/draai.sh, under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/blokkade/slotadres.h"
#include "app/blokkade/slotverzoek.h"
#include "kern/tekst.h"

namespace {

void eis(bool waar) {
  if (!waar) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t grootte) {
  using namespace torvel;
  const std::string_view invoer(reinterpret_cast<const char*>(data), grootte);
  const KopUitslag kop = lees_kop(invoer);
  if (kop.stand == KopUitslag::Stand::teGroot) eis(grootte >= kSlotKopGrens);
  if (kop.stand != KopUitslag::Stand::klaar) return 0;
  eis(kop.lengte <= grootte && kop.lengte <= kSlotKopGrens);
  // The head alone reads the same as the head with whatever came after it.
  const KopUitslag alleen = lees_kop(invoer.substr(0, kop.lengte));
  eis(alleen.stand == KopUitslag::Stand::klaar && alleen.lengte == kop.lengte &&
      alleen.verzoek.doel == kop.verzoek.doel && alleen.verzoek.koppen == kop.verzoek.koppen);

  const SlotVerzoek& verzoek = kop.verzoek;
  (void)host_klopt(verzoek, 47113);
  if (const auto lengte = kopwaarde(verzoek, "Content-Length")) (void)lees_lengte(*lengte);
  eis(pad_van(verzoek.doel).size() <= verzoek.doel.size());
  const auto paren = vraagparen(vraag_van(verzoek.doel));
  for (const auto& [sleutel, waarde] : paren) {
    eis(is_geldig_utf8(sleutel) && is_geldig_utf8(waarde));
    // Encoding a decoded text and decoding it again gives it back.
    eis(procent_decodeer(procent_codeer(waarde)) == waarde);
  }
  const std::string h = slot_handtekening("0123456789abcdef0123456789abcdef", vraagwaarde(paren, "soort"),
                                          vraagwaarde(paren, "naam"), vraagwaarde(paren, "terug"));
  eis(h.size() == 16);
  (void)gelijk_geheim(vraagwaarde(paren, "h"), h);
  return 0;
}
