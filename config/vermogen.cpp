/*
 * Turns the program's one capability into a command map and judges every call against it.
 * Rechtengezag::maak resolves each named permission through the manifests, turns each allowed and
 * denied command into a "plugin:family|command" identifier, and gives each command one grant
 * holding the capability's label patterns. beoordeel refuses calls from non-local pages, passes
 * through the program's own commands, lets a deny win over an allow, and otherwise needs a window
 * or webview label that a grant's pattern matches. behandel then hands the call to the matching
 * receiver.
 */
#include "config/vermogen.h"

#include <algorithm>
#include <set>

#include "kern/tekst.h"
#include "kern/uittreksel.h"

namespace torvel {
namespace {

constexpr std::string_view kPluginVoorvoegsel = "plugin:";
constexpr std::string_view kCoreVoorvoegsel = "core:";

// The permission identifiers of "standaard"; maak resolves each one through the manifests.
constexpr std::string_view kStandaardRechten[] = {
    "core:default",
    "core:window:allow-close",
    "core:window:allow-hide",
    "core:window:allow-minimize",
    "core:window:allow-set-focus",
    "core:window:allow-show",
    "core:window:allow-start-dragging",
};

// "core:window" with "start_dragging" gives "plugin:window|start_dragging"; a family without
// "core:" is kept as it is.
std::string opdracht_identificatie(std::string_view familie, std::string_view opdracht) {
  if (familie.starts_with(kCoreVoorvoegsel)) {
    familie.remove_prefix(kCoreVoorvoegsel.size());
  }
  return tekst("{}{}|{}", kPluginVoorvoegsel, familie, opdracht);
}

// Each text becomes a LabelPatroon through its explicit constructor.
std::vector<LabelPatroon> patronen(std::span<const std::string_view> teksten) {
  return {teksten.begin(), teksten.end()};
}

// An empty pattern list matches no label.
bool past_een(const std::vector<LabelPatroon>& patronen, std::string_view label) {
  return std::any_of(patronen.begin(), patronen.end(),
                     [&](const LabelPatroon& p) { return p.past(label); });
}

}  // namespace

// Grants go to the three window labels; the webview list is empty.
const VermogenBron kStandaard = {"standaard", kVensters, {}, kStandaardRechten};

// For "h*d" against "hoofd": 'h' matches, the "*" is recorded, and each mismatch of 'd' restarts
// one byte further along the label until 'd' meets the final 'd'.
bool LabelPatroon::past(std::string_view label) const {
  // Greedy match that backs up to the last "*" on a mismatch: linear in practice, and at worst
  // the product of the two lengths.
  std::size_t p = 0;
  std::size_t l = 0;
  std::size_t ster = std::string::npos;
  std::size_t ster_label = 0;
  while (l < label.size()) {
    if (p < patroon_.size() && (patroon_[p] == '?' || patroon_[p] == label[l])) {
      ++p, ++l;
    } else if (p < patroon_.size() && patroon_[p] == '*') {
      ster = p++;
      ster_label = l;
    } else if (ster != std::string::npos) {
      p = ster + 1;
      l = ++ster_label;
    } else {
      return false;
    }
  }
  // Trailing stars match an empty rest, so "mini*" matches "mini".
  while (p < patroon_.size() && patroon_[p] == '*') {
    ++p;
  }
  return p == patroon_.size();
}

// Compared byte for byte. An empty or "null" origin is refused before the lookup, even if the list
// held it.
bool is_eigen_herkomst(std::string_view herkomst, std::span<const std::string> eigen) {
  return !herkomst.empty() && herkomst != "null" &&
         std::find(eigen.begin(), eigen.end(), herkomst) != eigen.end();
}

std::string niet_toegestaan(std::string_view identificatie) {
  return tekst("Command {} not allowed by ACL", uittreksel(identificatie));
}

std::string niet_gevonden(std::string_view identificatie) {
  return tekst("Command {} not found", uittreksel(identificatie));
}

std::variant<Rechtengezag, std::string> Rechtengezag::maak(const VermogenBron& vermogen) {
  Rechtengezag gezag;
  std::set<std::string> toegestaan;
  std::set<std::string> geweigerd;
  for (const std::string_view identificatie : vermogen.rechten) {
    const auto rechten = gezag.manifesten_.los_op(identificatie);
    // One unknown permission fails the whole capability; no partial map is returned.
    if (!rechten) {
      return tekst("vermogen {}: onbekend recht {}", vermogen.naam, identificatie);
    }
    // The sets merge commands reached through several permissions, so each command gets exactly
    // one grant here.
    for (const OpgelostRecht& r : *rechten) {
      for (const std::string& opdracht : r.recht->toegestaan) {
        toegestaan.insert(opdracht_identificatie(r.familie, opdracht));
      }
      for (const std::string& opdracht : r.recht->geweigerd) {
        geweigerd.insert(opdracht_identificatie(r.familie, opdracht));
      }
    }
  }
  // Each command gets one grant of its own from this capability, however many of the named
  // permissions reach it.
  const Toekenning toekenning{patronen(vermogen.vensters), patronen(vermogen.webviews)};
  for (const std::string& id : toegestaan) {
    gezag.toegestaan_[id].push_back(toekenning);
  }
  for (const std::string& id : geweigerd) {
    gezag.geweigerd_[id].push_back(toekenning);
  }
  return gezag;
}

Oordeel Rechtengezag::beoordeel(std::string_view identificatie,
                                const Aanroeper& aanroeper) const {
  // Every grant is for local pages only, and the program's own commands are free for local
  // pages alone: a page of any other origin may call nothing.
  if (!aanroeper.lokaal) {
    return Geweigerd{niet_toegestaan(identificatie)};
  }
  // Identifiers without "plugin:" skip the map; whether they exist is left to the eigen receiver.
  if (!identificatie.starts_with(kPluginVoorvoegsel)) {
    return EigenOpdracht{identificatie};
  }
  // A deny wins even when another permission allows the same command.
  if (geweigerd_.contains(identificatie)) {
    return Geweigerd{niet_toegestaan(identificatie)};
  }
  const auto it = toegestaan_.find(identificatie);
  if (it == toegestaan_.end() ||
      std::none_of(it->second.begin(), it->second.end(), [&](const Toekenning& t) {
        // One matching window label or webview label is enough.
        return past_een(t.vensters, aanroeper.venster) || past_een(t.webviews, aanroeper.webview);
      })) {
    return Geweigerd{niet_toegestaan(identificatie)};
  }
  // Only well-formed identifiers are in the map: "plugin:" family "|" command.
  std::string_view rest = identificatie.substr(kPluginVoorvoegsel.size());
  const std::size_t streep = rest.find('|');
  const std::string_view familie = rest.substr(0, streep);
  rest.remove_prefix(streep + 1);
  // "plugin:window|start_dragging" gives familie "window" and opdracht "start_dragging". Both
  // views point into identificatie and the grants point into the map, so both must outlive the
  // returned value.
  return FamilieOpdracht{familie, rest.substr(0, rest.find('|')), it->second};
}

std::optional<std::string> Rechtengezag::behandel(std::string_view identificatie,
                                                  const Aanroeper& aanroeper,
                                                  const Ontvangers& ontvangers) const {
  // The call is judged before any receiver sees it, so a refused call never reaches one.
  const Oordeel oordeel = beoordeel(identificatie, aanroeper);
  if (const auto* geweigerd = std::get_if<Geweigerd>(&oordeel)) {
    return geweigerd->fout;
  }
  // The variant holds FamilieOpdracht or EigenOpdracht here, since Geweigerd has already returned.
  const bool genomen = std::holds_alternative<FamilieOpdracht>(oordeel)
                           ? ontvangers.familie(std::get<FamilieOpdracht>(oordeel))
                           : ontvangers.eigen(std::get<EigenOpdracht>(oordeel).naam);
  // A false from a receiver becomes "not found". std::nullopt means the receiver took the call and
  // answers it itself.
  if (!genomen) {
    return niet_gevonden(identificatie);
  }
  return std::nullopt;
}

}  // namespace torvel
