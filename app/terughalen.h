#pragma once

// Bringing back the window that was in front of the shield. When the shield closes because the
// user chose to go back to the app, that app's window should be in front again; the system guards
// the foreground against programs taking it, so the bring-back tries a few ways in turn and gives
// up with a warning.
//
// The operating-system calls are reached through `Voorgrond`, one method per call, looked up as
// managed state of the App. Abstract so the Windows layer, the simulated desktop and a test fake
// can stand behind it. Without one registered there is no other program's window to reach, and a
// bring-back reports the window gone.

#include <cstdint>
#include <memory>

#include "kern/uitkomst.h"
#include "platform/schil/app.h"

namespace torvel {

using Handvat = std::uintptr_t;  // a window of the system; 0 is none

class Voorgrond {
 public:
  virtual ~Voorgrond() = default;

  // The window when it still exists and still belongs to process `pid` (a store app counts through
  // its host process); otherwise why not, as one Dutch sentence.
  virtual Uitkomst<Handvat> venster_van_app(Handvat venster, std::uint32_t pid) = 0;
  virtual bool is_venster(Handvat venster) = 0;
  virtual bool is_zichtbaar(Handvat venster) = 0;
  virtual bool is_geminimaliseerd(Handvat venster) = 0;
  virtual Handvat wortel(Handvat venster) = 0;         // root owner; the window itself when none
  virtual Handvat laatste_popup(Handvat venster) = 0;  // its last active popup; 0 when none
  virtual void herstel_async(Handvat venster) = 0;     // out of the minimised state, not waiting
  // Whether the root owner of the foreground window (or the window itself) is `venster`.
  virtual bool staat_vooraan(Handvat venster) = 0;
  virtual Handvat voorgrondvenster() = 0;  // 0 when none
  virtual bool zet_voorgrond(Handvat venster) = 0;
  virtual void breng_naar_voren(Handvat venster) = 0;  // to the top of the z-order
  virtual void wissel_naar(Handvat venster) = 0;       // the system's switch-to-window call
  virtual void lege_muisinvoer() = 0;
  virtual void alt_toets(bool neer) = 0;
  virtual bool hangt(Handvat venster) = 0;
  virtual std::uint32_t draad_van(Handvat venster) = 0;
  virtual std::uint32_t eigen_draad() = 0;
  virtual bool koppel_invoer(std::uint32_t van, std::uint32_t naar, bool koppel) = 0;
  virtual std::uint64_t monotoon_ms() = 0;
  virtual void slaap_ms(std::uint32_t ms) = 0;
};

// Takes the shield target out of the state and hides the shield. With `terughalen`, brings the
// window that was in front of the shield back to the front; a failure is logged as a warning
// "{name} terughalen mislukt: {reason}". Can block for about a second. Call without the state lock.
void haal_terug(schil::App& app, bool terughalen);

}  // namespace torvel
