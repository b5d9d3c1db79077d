#pragma once

// Browsers of the simulated desktop: Chromium-like and Firefox-like windows with a UI Automation
// tree built from a small template, behind the automation seam (windows::UiaMaker).
//
// Each browser holds its page address, the bar's text, focus and selection, full screen and what
// its location icon shows. Keys sent to the foreground window act on the browser there, as the
// user's keys would: typed characters replace the selection; Ctrl+A, Ctrl+L, Delete; Enter
// navigates and shows the address without "https://"; Escape and F11 leave full screen.
// Behaviour switches (BrowserGedrag) make the hard cases. Every wait runs on the desktop's
// virtual clock, so a hung browser costs no real time.
//
// Thread-safe: one mutex guards every browser; it is never held while the clock moves or while a
// test hook runs. Of the rest of the desktop only the windows are asked while it is held (they
// never call back).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/nep/processen.h"
#include "platform/windows/automatie.h"

namespace torvel::nep {

enum class BrowserFamilie : std::uint8_t { chromium, firefox };

enum class Hangen : std::uint8_t {
  nee,
  tijdOm,  // every call fails with the time-out after 1.5 s; keys are lost
  traag,   // every call answers, but after 1.5 s
};

struct BrowserGedrag {
  bool waardeGeweigerd = false;     // the bar has no value pattern
  std::string aanvulling;           // offered, selected, behind every typed character
  bool enterGenegeerd = false;
  Hangen hangt = Hangen::nee;
  bool balkVervangenNaFocus = false;    // the first focus puts a new bar element in place of the old
  bool balkVerborgenInScherm = false;   // in full screen the bar refuses the focus
  std::uint32_t traagVolledigScherm = 0;  // ms before leaving full screen shows
  bool escapeVerlaat = true;            // F11 always leaves
  bool geenTabdocument = false;         // the tab panels hold no document
  std::function<void()> bijFocus;       // runs each time the bar takes the focus (a test's hook)
};

// What a test sees of a browser.
struct BrowserStand {
  std::string pagina;
  std::string balk;
  bool balkFocus = false;
  bool bewerkt = false;
  bool volledigScherm = false;
  std::uint32_t enters = 0;  // Enter presses that reached the bar
};

// The display form of an address: without "https://".
std::string weergave(std::string_view pagina);

class NepUia final : public windows::UiaMaker {
 public:
  NepUia(std::shared_ptr<Venstersysteem> vensters, std::shared_ptr<windows::Monotoon> klok);
  ~NepUia() override;
  NepUia(const NepUia&) = delete;
  NepUia& operator=(const NepUia&) = delete;

  // Makes the window `venster` a browser showing `pagina`.
  void voeg_toe(windows::Hwnd venster, BrowserFamilie familie, std::string pagina);
  void zet_gedrag(windows::Hwnd venster, BrowserGedrag gedrag);
  // The user clicks into the bar and types `tekst` there (the page stays).
  void typ_in_balk(windows::Hwnd venster, const std::string& tekst);
  // The user opens `pagina` (the bar shows it, unfocused).
  void ga_naar(windows::Hwnd venster, std::string pagina);
  void zet_volledig_scherm(windows::Hwnd venster, bool aan);
  // The browser rebuilds its toolbar: the bar is a new element, the old one is gone.
  void vervang_balk(windows::Hwnd venster);
  std::optional<BrowserStand> stand(windows::Hwnd venster) const;
  // Key events that reached a window that is no browser.
  std::uint32_t toetsen_elders() const;
  // The next automation objects cannot be made.
  void laat_maken_falen(bool falen);

  // A key event for the window in front.
  void toets(windows::Hwnd voorgrond, const windows::InvoerGebeurtenis& gebeurtenis);

  std::shared_ptr<windows::Automatisering> maak() override;

  struct Kern;

 private:
  const std::shared_ptr<Kern> kern_;
};

}  // namespace torvel::nep
