/*
 * Keeps the tray state in memory behind one mutex: icon, tooltip, title, menu and the two click
 * handlers. Every setter first writes a journal line through noteer, which can also inject a
 * failure, and then changes the state under the lock. maak_menu only validates items and changes
 * nothing. klik_menu and klik_icoon stand in for user clicks: they copy the handler and queue it
 * on the loop thread, so no handler ever runs while the lock is held.
 */
#include "platform/schil/bladmodel.h"

#include <set>

#include "kern/tekst.h"

namespace torvel::schil {
namespace {

const Fout kGeenBlad{"geen blad"};

// Returns null when there is no menu or the id is empty, and skips separators, so no separator can
// be found by its id.
MenuItem* zoek_item(std::optional<Menu>& menu, std::string_view id) {
  if (!menu || id.empty()) return nullptr;
  for (auto& item : menu->items) {
    if (!item.scheiding && item.id == id) return &item;
  }
  return nullptr;
}

// For example, status, separator, open gives "status,-,open".
std::string beschrijf(const std::vector<MenuItem>& items) {
  std::string s;
  for (const auto& item : items) {
    if (!s.empty()) s += ',';
    s += item.scheiding ? "-" : item.id;
  }
  return s;
}

}  // namespace

BladModel::BladModel(Lus& lus, std::shared_ptr<Journaal> journaal)
    : lus_(lus), journaal_(std::move(journaal)) {}

template <typename F>
Gelukt BladModel::wijzig(std::string_view bewerking, std::string_view details, F&& wijziging) {
  // The journal runs before the lock is taken, so an injected failure returns without the tray
  // being checked or changed.
  if (auto fout = noteer(journaal_.get(), bewerking, details)) return *fout;
  std::lock_guard lock(mutex_);
  if (!blad_) return kGeenBlad;
  return wijziging(*blad_);
}

Gelukt BladModel::maak(BladInstellingen in) {
  if (auto fout = noteer(journaal_.get(), "blad.maak", in.id)) return *fout;
  std::lock_guard lock(mutex_);
  // A second maak is refused and the first settings stay.
  if (blad_) return Fout{"het blad bestaat al"};
  Binnen b;
  b.stand.id = std::move(in.id);
  b.stand.tooltip = std::move(in.tooltip);
  b.stand.icoon = std::move(in.icoon);
  b.stand.menu_bij_linksklik = in.menu_bij_linksklik;
  b.bij_menu = std::move(in.bij_menu);
  b.bij_icoon = std::move(in.bij_icoon);
  blad_ = std::move(b);
  return {};
}

bool BladModel::bestaat() const {
  std::lock_guard lock(mutex_);
  return blad_.has_value();
}

Gelukt BladModel::zet_titel(std::optional<std::string> titel) {
  // "-" stands for no title in the journal line.
  return wijzig("blad.zet_titel", titel.value_or("-"), [&](Binnen& b) -> Gelukt {
    b.stand.titel = std::move(titel);
    return {};
  });
}

Gelukt BladModel::zet_tooltip(std::string tooltip) {
  return wijzig("blad.zet_tooltip", tooltip, [&](Binnen& b) -> Gelukt {
    b.stand.tooltip = std::move(tooltip);
    return {};
  });
}

Gelukt BladModel::zet_icoon(std::optional<Afbeelding> icoon) {
  // For example, a 16x16 icon is journaled as "16x16", and no icon as "-".
  const std::string details = icoon ? tekst("{}x{}", icoon->breedte, icoon->hoogte) : "-";
  return wijzig("blad.zet_icoon", details, [&](Binnen& b) -> Gelukt {
    b.stand.icoon = std::move(icoon);
    return {};
  });
}

Resultaat<Menu> BladModel::maak_menu(std::vector<MenuItem> items) {
  if (auto fout = noteer(journaal_.get(), "blad.maak_menu", beschrijf(items))) return *fout;
  // These views point into the strings in items, which stay in place until items is moved out
  // after the loop.
  std::set<std::string_view> ids;
  for (const auto& item : items) {
    // Separators have no id, so any number of them may appear.
    if (item.scheiding) continue;
    if (!ids.insert(item.id).second)
      return Fout{tekst("menu-item {} komt twee keer voor", item.id)};
  }
  return Menu{std::move(items)};
}

Gelukt BladModel::zet_menu(Menu menu) {
  return wijzig("blad.zet_menu", beschrijf(menu.items), [&](Binnen& b) -> Gelukt {
    b.stand.menu = std::move(menu);
    return {};
  });
}

Gelukt BladModel::zet_item_tekst(std::string_view id, std::string nieuw) {
  return wijzig("blad.zet_item_tekst", tekst("{} {}", id, nieuw), [&](Binnen& b) -> Gelukt {
    MenuItem* item = zoek_item(b.stand.menu, id);
    if (!item) return Fout{tekst("geen menu-item {}", id)};
    item->tekst = std::move(nieuw);
    return {};
  });
}

Gelukt BladModel::zet_item_aan(std::string_view id, bool aan) {
  return wijzig("blad.zet_item_aan", tekst("{} {}", id, aan), [&](Binnen& b) -> Gelukt {
    MenuItem* item = zoek_item(b.stand.menu, id);
    if (!item) return Fout{tekst("geen menu-item {}", id)};
    item->aan = aan;
    return {};
  });
}

std::optional<BladStand> BladModel::stand() const {
  std::lock_guard lock(mutex_);
  if (!blad_) return std::nullopt;
  // Returns a copy, so the caller reads a snapshot without holding the lock.
  return blad_->stand;
}

// Unlike the setters, a click writes no journal line.
Gelukt BladModel::klik_menu(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (!blad_) return kGeenBlad;
  const MenuItem* item = zoek_item(blad_->stand.menu, id);
  if (!item) return Fout{tekst("geen menu-item {}", id)};
  if (!item->aan) return Fout{tekst("menu-item {} staat uit", id)};
  if (blad_->bij_menu) {
    // The handler and the id are copied into the queued work, so that work does not refer to blad_
    // after the lock is released.
    lus_.op_hoofddraad([h = blad_->bij_menu, i = std::string(id)] { h(i); });
  }
  return {};
}

Gelukt BladModel::klik_icoon(IcoonGebeurtenis g) {
  std::lock_guard lock(mutex_);
  if (!blad_) return kGeenBlad;
  if (blad_->bij_icoon) {
    lus_.op_hoofddraad([h = blad_->bij_icoon, g] { h(g); });
  }
  return {};
}

}  // namespace torvel::schil
