#pragma once

// The tray icon (notification area) of the application shell: icon, tooltip, title and menu,
// with the program's handlers for menu items and icon clicks. Abstract so the shared model
// (bladmodel.h) and a Windows implementation can stand behind it.
//
// Rules every caller keeps:
// - Every call is thread-safe, returns quickly and never calls back into the program, so it may
//   be called with the state lock held. The program applies its tray view on the loop thread.
// - The handlers run on the loop thread with no shell lock held. They must not block: slow work
//   (anything that takes the state lock for long, builds windows) goes to a thread of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schil/resultaat.h"

namespace torvel::schil {

// A decoded image: breedte x hoogte pixels, 4 bytes (R, G, B, A) each.
struct Afbeelding {
  std::uint32_t breedte = 0;
  std::uint32_t hoogte = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const Afbeelding&, const Afbeelding&) = default;
};

struct MenuItem {
  std::string id;  // empty for a separator
  std::string tekst;
  bool aan = true;  // enabled
  bool scheiding = false;

  static MenuItem scheidingslijn() { return MenuItem{{}, {}, false, true}; }
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct Menu {
  std::vector<MenuItem> items;
  friend bool operator==(const Menu&, const Menu&) = default;
};

enum class Muisknop : std::uint8_t { links, rechts, midden };

struct IcoonGebeurtenis {
  enum class Soort : std::uint8_t { klik, dubbelklik, zweven };
  Soort soort = Soort::klik;
  Muisknop knop = Muisknop::links;
  bool losgelaten = true;  // for a click: the button went up (false: it went down)
  friend bool operator==(const IcoonGebeurtenis&, const IcoonGebeurtenis&) = default;
};

struct BladInstellingen {
  std::string id = "torvel";
  std::string tooltip;
  std::optional<Afbeelding> icoon;
  bool menu_bij_linksklik = true;
  std::function<void(const std::string& item)> bij_menu;
  std::function<void(const IcoonGebeurtenis&)> bij_icoon;
};

class Blad {
 public:
  virtual ~Blad() = default;

  // Builds the tray icon; fails when it is already there.
  virtual Gelukt maak(BladInstellingen instellingen) = 0;
  virtual bool bestaat() const = 0;

  // Every setter fails with "geen blad" before maak.
  virtual Gelukt zet_titel(std::optional<std::string> titel) = 0;  // none clears it
  virtual Gelukt zet_tooltip(std::string tooltip) = 0;
  virtual Gelukt zet_icoon(std::optional<Afbeelding> icoon) = 0;

  // Builds a menu (fails on an item id used twice); zet_menu replaces the whole menu.
  virtual Resultaat<Menu> maak_menu(std::vector<MenuItem> items) = 0;
  virtual Gelukt zet_menu(Menu menu) = 0;
  // Changes one item of the current menu in place.
  virtual Gelukt zet_item_tekst(std::string_view id, std::string tekst) = 0;
  virtual Gelukt zet_item_aan(std::string_view id, bool aan) = 0;
};

}  // namespace torvel::schil
