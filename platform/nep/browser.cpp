/*
 * Simulates browser windows for UI Automation. For each window a Browser holds the page, the
 * address-bar text, the selection, the focus and a tree of Knoop elements. NepUia keeps these in a
 * shared Kern behind one mutex. NepAutomatisering hands out the root as a NepElement that holds
 * weak pointers to Kern and to its node. Each element records the node's fields when it is made,
 * and every live call goes through roep, which reports gone, slow or timed out according to
 * BrowserGedrag. toets edits the bar from keyboard events, and full-screen changes, sleeps and
 * focus hooks run after the mutex is released.
 */
#include "platform/nep/browser.h"

#include <map>
#include <mutex>
#include <vector>

#include "kern/unicode.h"
#include "kern/tekst.h"

namespace torvel::nep {

using windows::Element;
using windows::Hwnd;
using windows::UiaStand;
using windows::UiaUitslag;

namespace {

// Slow and timed-out calls both sleep this long on the clock and report it as the call's duration.
constexpr std::uint32_t kTraag = 1500;  // ms a hung browser keeps a call

// Windows virtual-key codes, compared with the key of each key event in toets.
constexpr std::uint16_t kCtrl = 0x11;
constexpr std::uint16_t kEnter = 0x0D;
constexpr std::uint16_t kEscape = 0x1B;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::uint16_t kToetsA = 0x41;
constexpr std::uint16_t kToetsL = 0x4C;
constexpr std::uint16_t kF11 = 0x7A;

// Marks the nodes whose reported fields depend on browser state: the bar carries its text and
// focus, the icon changes type, the icon box hides while the bar is edited, and the tab document
// carries the page.
enum class Rol : std::uint8_t { gewoon, balk, pictogram, pictogramvak, tabdocument };

// Nodes are shared so that elements can hold weak pointers. An element whose node was dropped or
// replaced reports gone.
struct Knoop {
  Rol rol = Rol::gewoon;
  std::int32_t type = 0;
  std::u16string klasse;
  std::u16string id;
  Hwnd eigenVenster = 0;
  bool levend = true;  // false once another element took its place
  std::vector<std::shared_ptr<Knoop>> kinderen;
};

std::shared_ptr<Knoop> knoop(Rol rol, std::int32_t type, std::string_view klasse, std::string_view id = {},
                             std::vector<std::shared_ptr<Knoop>> kinderen = {}) {
  auto k = std::make_shared<Knoop>();
  k->rol = rol;
  k->type = type;
  k->klasse = naar_utf16(klasse);
  k->id = naar_utf16(id);
  k->kinderen = std::move(kinderen);
  return k;
}

// Chromium's bar is recognised by its class name, and Firefox's by its automation id.
std::shared_ptr<Knoop> nieuwe_balk(BrowserFamilie familie) {
  return familie == BrowserFamilie::chromium ? knoop(Rol::balk, windows::kBewerkveld, "OmniboxViewViews")
                                             : knoop(Rol::balk, windows::kBewerkveld, "", "urlbar-input");
}

// selBegin and selEind are UTF-16 offsets into balk, with selBegin ≤ selEind ≤ balk.size().
// bewerkt records that the bar was changed after the page was last shown. ctrl follows the Ctrl
// key. vervangen makes the bar replacement after focus happen once. enters counts accepted Enters.
struct Browser {
  Hwnd venster = 0;
  BrowserFamilie familie = BrowserFamilie::chromium;
  std::string pagina;
  std::u16string balk;
  bool balkFocus = false;
  bool bewerkt = false;
  std::size_t selBegin = 0;
  std::size_t selEind = 0;
  bool ctrl = false;
  bool vervangen = false;
  std::uint32_t enters = 0;
  BrowserGedrag gedrag;
  std::shared_ptr<Knoop> wortel;
  std::shared_ptr<Knoop> balkOuder;
  std::shared_ptr<Knoop> balkKnoop;

  void toon_pagina() {
    // The bar shows the display form of the page, with the caret at its end and no pending edit.
    balk = naar_utf16(weergave(pagina));
    bewerkt = false;
    selBegin = selEind = balk.size();
  }
  void kies_alles() {
    selBegin = 0;
    selEind = balk.size();
  }
  void vervang_balk() {
    auto nieuw = nieuwe_balk(familie);
    // The new node takes the old one's place among its siblings. The old node is marked dead, so
    // elements taken from it earlier report gone.
    for (auto& kind : balkOuder->kinderen) {
      if (kind == balkKnoop) kind = nieuw;
    }
    balkKnoop->levend = false;
    balkKnoop = nieuw;
  }
  void vervang_selectie(std::u16string_view door) {
    // With balk "nos.nl/" fully selected (0..7), replacing with "y" leaves "y" with the caret at
    // 1.
    balk.replace(selBegin, selEind - selBegin, door);
    selBegin = selEind = selBegin + door.size();
    bewerkt = true;
  }
};

// The template trees. Chromium: the bar edit beside the location icon in the toolbar, and the
// page document. Firefox: the url bar inside its toolbar group, and the tab panels with the
// selected browser's document.
void bouw_boom(Browser& b) {
  // The bar node is made first because both trees place it inside balkOuder.
  b.balkKnoop = nieuwe_balk(b.familie);
  if (b.familie == BrowserFamilie::chromium) {
    b.balkOuder = knoop(Rol::gewoon, windows::kGroep, "LocationBarView", {},
                        {knoop(Rol::pictogram, windows::kKnop, "LocationIconView"), b.balkKnoop});
    auto pagina = knoop(Rol::gewoon, windows::kDocument, "Chrome_RenderWidgetHostHWND", "RootWebArea");
    // The page document claims the window handle that follows the browser's own.
    pagina->eigenVenster = b.venster + 1;
    b.wortel = knoop(Rol::gewoon, windows::kVensterType, "Chrome_WidgetWin_1", {},
                     {knoop(Rol::gewoon, windows::kPaneel, "BrowserView", {},
                            {knoop(Rol::gewoon, windows::kPaneel, "TopContainerView", {},
                                   {knoop(Rol::gewoon, windows::kWerkbalk, "ToolbarView", {},
                                          {knoop(Rol::gewoon, windows::kKnop, "BackButton"), b.balkOuder})}),
                             pagina})});
  } else {
    b.balkOuder = knoop(Rol::gewoon, windows::kGroep, "", "urlbar-container",
                        {knoop(Rol::pictogramvak, windows::kGroep, "", "tracking-protection-icon-container"),
                         b.balkKnoop});
    auto tabblad = knoop(Rol::gewoon, windows::kGroep, "browserStack deck-selected", {},
                         {knoop(Rol::tabdocument, windows::kDocument, "", "")});
    b.wortel = knoop(Rol::gewoon, windows::kVensterType, "MozillaWindowClass", {},
                     {knoop(Rol::gewoon, windows::kWerkbalk, "", "nav-bar", {b.balkOuder}),
                      knoop(Rol::gewoon, windows::kEigen, "", "tabbrowser-tabpanels",
                            {knoop(Rol::gewoon, windows::kGroep, "browserStack", {}), tabblad})});
  }
}

}  // namespace

std::string weergave(std::string_view pagina) {
  constexpr std::string_view kSchema = "https://";
  if (pagina.size() >= kSchema.size() && gelijk_ascii_zonder_case(pagina.substr(0, kSchema.size()), kSchema)) {
    pagina.remove_prefix(kSchema.size());
  }
  return std::string(pagina);
}

// Shared by NepUia and, through weak pointers, by every handed-out element, so elements report
// gone once NepUia is destroyed. elders counts key events whose front window is not a browser, and
// maakFaalt makes maak return nullptr.
struct NepUia::Kern {
  std::shared_ptr<Venstersysteem> vensters;
  std::shared_ptr<windows::Monotoon> klok;
  mutable std::mutex mutex;
  std::map<Hwnd, Browser> browsers;  // guarded by mutex
  std::uint32_t elders = 0;          // guarded by mutex
  bool maakFaalt = false;            // guarded by mutex

  Browser* browser(Hwnd venster) {
    auto b = browsers.find(venster);
    return b == browsers.end() ? nullptr : &b->second;
  }
};

namespace {

// A snapshot of one element, taken by the call that gave it.
class NepElement final : public windows::UiaElement {
 public:
  // An element made this way keeps default fields until neem_op fills them.
  NepElement(std::weak_ptr<NepUia::Kern> kern, Hwnd venster, std::weak_ptr<Knoop> knoop)
      : kern_(std::move(kern)), venster_(venster), knoop_(std::move(knoop)) {}

  // Requires the kern's mutex.
  void neem_op(const Browser& b, const Knoop& k) {
    // A pictogram is reported as an image while the bar is edited and as a button otherwise. The
    // bar and the tab document report opposite focus.
    type_ = k.type;
    if (k.rol == Rol::pictogram) type_ = b.bewerkt ? windows::kAfbeelding : windows::kKnop;
    klasse_ = k.klasse;
    id_ = k.id;
    eigenVenster_ = k.eigenVenster;
    waarde_.clear();
    focus_ = false;
    if (k.rol == Rol::balk) {
      waarde_ = b.balk;
      focus_ = b.balkFocus;
    } else if (k.rol == Rol::tabdocument) {
      waarde_ = naar_utf16(b.pagina);
      focus_ = !b.balkFocus;
    }
  }

  UiaUitslag<Element> ververs(windows::CacheVerzoek) override {
    // Goes through roep, so refreshing can fail like any live call. The fresh element shares this
    // one's node, so both go dead together.
    return roep<Element>([&](Browser& b, Knoop& k, UiaUitslag<Element>& uit) {
      auto nieuw = std::make_shared<NepElement>(kern_, venster_, knoop_);
      nieuw->neem_op(b, k);
      uit.waarde = nieuw;
    });
  }

  UiaUitslag<std::vector<Element>> kinderen(windows::CacheVerzoek, std::size_t hoogstens) override {
    return roep<std::vector<Element>>([&](Browser& b, Knoop& k, UiaUitslag<std::vector<Element>>& uit) {
      for (const auto& kind : k.kinderen) {
        if (uit.waarde.size() >= hoogstens) break;
        // Skipped children do not count toward `hoogstens`.
        if (kind->rol == Rol::pictogramvak && b.bewerkt) continue;
        if (kind->rol == Rol::tabdocument && b.gedrag.geenTabdocument) continue;
        auto e = std::make_shared<NepElement>(kern_, venster_, kind);
        e->neem_op(b, *kind);
        uit.waarde.push_back(e);
      }
    });
  }

  // These getters return what was recorded when the element was made and do not call into the
  // browser.
  std::optional<std::int32_t> besturing() override { return type_; }
  std::optional<std::u16string> klasse() override { return klasse_; }
  std::optional<std::u16string> automatie_id() override { return id_; }
  std::optional<Hwnd> eigen_venster() override { return eigenVenster_; }
  std::optional<std::u16string> waarde() override { return waarde_; }
  std::optional<bool> heeft_focus() override { return focus_; }

  UiaUitslag<windows::Leeg> zet_focus() override {
    std::function<void()> haak;
    // Focusing any node other than the bar succeeds without changing anything.
    auto uit = roep<windows::Leeg>([&](Browser& b, Knoop& k, UiaUitslag<windows::Leeg>& u) {
      if (k.rol != Rol::balk) return;
      // While the window is full screen, a browser whose bar hides there refuses focus as
      // unavailable.
      if (b.gedrag.balkVerborgenInScherm && kern_.lock()->vensters->is_volledig_scherm(venster_)) {
        u.stand = UiaStand::weg;
        u.code = windows::kUiaNietBeschikbaar;
        return;
      }
      b.balkFocus = true;
      b.kies_alles();
      // The hook is copied out and called after roep has returned, so it runs with the mutex
      // released and may call back into NepUia.
      haak = b.gedrag.bijFocus;
      // The first focus replaces the bar, so this element and every element taken earlier report
      // gone from then on.
      if (b.gedrag.balkVervangenNaFocus && !b.vervangen) {
        b.vervangen = true;
        b.vervang_balk();
      }
    });
    if (haak) haak();
    return uit;
  }

  UiaUitslag<windows::Leeg> zet_waarde(const std::u16string& waarde) override {
    return roep<windows::Leeg>([&](Browser& b, Knoop& k, UiaUitslag<windows::Leeg>& uit) {
      // Only the bar accepts a value, and only when the behaviour does not refuse values. The
      // whole text is replaced and the caret goes to its end.
      if (k.rol != Rol::balk || b.gedrag.waardeGeweigerd) {
        uit.stand = UiaStand::weg;
        uit.code = windows::kGeenKoppelvlak;
        return;
      }
      b.balk = waarde;
      b.bewerkt = true;
      b.selBegin = b.selEind = b.balk.size();
    });
  }

 private:
  // One call into the browser: gone when the browser or the element is, slow or timed out when
  // the browser hangs.
  template <typename T, typename F>
  UiaUitslag<T> roep(F&& doe) {
    // The shared pointers are locked first, so the kern and the node stay alive for the whole
    // call.
    UiaUitslag<T> uit;
    auto kern = kern_.lock();
    auto k = knoop_.lock();
    std::uint32_t wacht = 0;
    {
      if (!kern || !k) return weg<T>();
      std::lock_guard slot(kern->mutex);
      Browser* b = kern->browser(venster_);
      if (b == nullptr || !k->levend) return weg<T>();
      // A timed-out call never reaches `doe`. A slow call does the work and is then delayed.
      if (b->gedrag.hangt == Hangen::tijdOm) {
        uit.stand = UiaStand::tijd;
        uit.code = windows::kUiaTijdOm;
        wacht = kTraag;
      } else {
        if (b->gedrag.hangt == Hangen::traag) wacht = kTraag;
        doe(*b, *k, uit);
      }
    }
    // The sleep happens after the lock is released, so other calls into the same kern are not held
    // up by it.
    if (wacht > 0) kern->klok->slaap(wacht);
    uit.duur = wacht;
    return uit;
  }
  template <typename T>
  static UiaUitslag<T> weg() {
    UiaUitslag<T> uit;
    uit.stand = UiaStand::weg;
    uit.code = windows::kUiaNietBeschikbaar;
    return uit;
  }

  std::weak_ptr<NepUia::Kern> kern_;
  Hwnd venster_;
  std::weak_ptr<Knoop> knoop_;
  std::int32_t type_ = 0;
  std::u16string klasse_;
  std::u16string id_;
  Hwnd eigenVenster_ = 0;
  std::u16string waarde_;
  bool focus_ = false;
};

class NepAutomatisering final : public windows::Automatisering {
 public:
  explicit NepAutomatisering(std::weak_ptr<NepUia::Kern> kern) : kern_(std::move(kern)) {}

  UiaUitslag<Element> element_van_venster(Hwnd venster, windows::CacheVerzoek verzoek) override {
    std::shared_ptr<Knoop> wortel;
    // Only the root is read under the lock. ververs takes the same non-recursive mutex inside
    // roep, so the lock must already be released when it is called.
    if (auto kern = kern_.lock()) {
      std::lock_guard slot(kern->mutex);
      if (Browser* b = kern->browser(venster)) wortel = b->wortel;
    }
    if (!wortel) {
      UiaUitslag<Element> uit;
      uit.stand = UiaStand::weg;
      uit.code = windows::kUiaNietBeschikbaar;
      return uit;
    }
    // The root comes with its cache, as one call.
    return NepElement(kern_, venster, wortel).ververs(verzoek);
  }

 private:
  std::weak_ptr<NepUia::Kern> kern_;
};

}  // namespace

NepUia::NepUia(std::shared_ptr<Venstersysteem> vensters, std::shared_ptr<windows::Monotoon> klok)
    : kern_(std::make_shared<Kern>()) {
  kern_->vensters = std::move(vensters);
  kern_->klok = std::move(klok);
}

NepUia::~NepUia() = default;

void NepUia::voeg_toe(Hwnd venster, BrowserFamilie familie, std::string pagina) {
  std::lock_guard slot(kern_->mutex);
  // Any earlier browser on this window is reset, and its old tree is dropped, so elements taken
  // from it report gone.
  Browser& b = kern_->browsers[venster];
  b = Browser{};
  b.venster = venster;
  b.familie = familie;
  b.pagina = std::move(pagina);
  b.toon_pagina();
  bouw_boom(b);
}

void NepUia::zet_gedrag(Hwnd venster, BrowserGedrag gedrag) {
  // Only tijdOm marks the window as hung in the window system. The window system is told even when
  // the window has no browser, and that call is made after the lock is released.
  const bool hangt = gedrag.hangt == Hangen::tijdOm;
  {
    std::lock_guard slot(kern_->mutex);
    if (Browser* b = kern_->browser(venster)) b->gedrag = std::move(gedrag);
  }
  kern_->vensters->zet_hangt(venster, hangt);
}

void NepUia::typ_in_balk(Hwnd venster, const std::string& tekst) {
  std::lock_guard slot(kern_->mutex);
  Browser* b = kern_->browser(venster);
  if (b == nullptr) return;
  // The bar gets focus and everything is selected, so the given text replaces the whole bar.
  b->balkFocus = true;
  b->kies_alles();
  b->vervang_selectie(naar_utf16(tekst));
}

void NepUia::ga_naar(Hwnd venster, std::string pagina) {
  std::lock_guard slot(kern_->mutex);
  Browser* b = kern_->browser(venster);
  if (b == nullptr) return;
  b->pagina = std::move(pagina);
  // Focus leaves the bar, and the bar shows the new page as not edited.
  b->balkFocus = false;
  b->toon_pagina();
}

void NepUia::vervang_balk(Hwnd venster) {
  std::lock_guard slot(kern_->mutex);
  if (Browser* b = kern_->browser(venster)) b->vervang_balk();
}

void NepUia::zet_volledig_scherm(Hwnd venster, bool aan) { kern_->vensters->zet_volledig_scherm(venster, aan, 0); }

// volledigScherm starts as false and is read from the window system after the mutex is released.
std::optional<BrowserStand> NepUia::stand(Hwnd venster) const {
  BrowserStand stand;
  {
    std::lock_guard slot(kern_->mutex);
    const Browser* b = kern_->browser(venster);
    if (b == nullptr) return std::nullopt;
    stand = BrowserStand{b->pagina, van_utf16(b->balk), b->balkFocus, b->bewerkt, false, b->enters};
  }
  stand.volledigScherm = kern_->vensters->is_volledig_scherm(venster);
  return stand;
}

std::uint32_t NepUia::toetsen_elders() const {
  std::lock_guard slot(kern_->mutex);
  return kern_->elders;
}

void NepUia::laat_maken_falen(bool falen) {
  std::lock_guard slot(kern_->mutex);
  kern_->maakFaalt = falen;
}

void NepUia::toets(Hwnd voorgrond, const windows::InvoerGebeurtenis& g) {
  enum class Scherm { blijft, verlaat, wissel } scherm = Scherm::blijft;
  std::uint32_t vertraging = 0;
  {
    std::lock_guard slot(kern_->mutex);
    Browser* b = kern_->browser(voorgrond);
    if (b == nullptr) {
      // Keys sent to a window that is not a browser are only counted, for toetsen_elders.
      ++kern_->elders;
      return;
    }
    // A timed-out browser swallows every key. Events that are not key events are ignored.
    if (b->gedrag.hangt == Hangen::tijdOm || g.soort != windows::InvoerGebeurtenis::Soort::toets) return;
    if (g.toets == kCtrl) {
      // Ctrl is tracked on both press and release. The other keys react only to presses.
      b->ctrl = !g.los;
      return;
    }
    if (g.los) return;
    vertraging = b->gedrag.traagVolledigScherm;
    if (g.teken) {
      if (!b->balkFocus) return;
      // A typed character uses the event's scan value as its UTF-16 unit and counts only while the
      // bar has focus.
      b->vervang_selectie(std::u16string(1, static_cast<char16_t>(g.scan)));
      // The completion is inserted after the caret and selected, so the next character replaces
      // it. From an empty bar, typing "y" with the completion "outube.com/" gives "youtube.com/"
      // with the selection 1..12.
      if (!b->gedrag.aanvulling.empty()) {
        const std::size_t eind = b->selEind;
        b->balk.insert(eind, naar_utf16(b->gedrag.aanvulling));
        b->selBegin = eind;
        b->selEind = b->balk.size();
      }
      return;
    }
    switch (g.toets) {
      case kToetsA:
        if (b->ctrl && b->balkFocus) b->kies_alles();
        break;
      case kToetsL:
        if (b->ctrl) {
          b->balkFocus = true;
          b->kies_alles();
        }
        break;
      case kDelete:
        if (!b->balkFocus) break;
        // With an empty selection, Delete removes the character after the caret. At the end of the
        // text it removes nothing.
        if (b->selEind == b->selBegin && b->selEind < b->balk.size()) ++b->selEind;
        b->vervang_selectie(u"");
        break;
      case kEnter:
        if (!b->balkFocus || b->gedrag.enterGenegeerd) break;
        ++b->enters;
        {
          const std::string adres = van_utf16(b->balk);
          b->pagina = adres.find("://") == std::string::npos ? "https://" + adres : adres;
        }
        b->balkFocus = false;
        b->toon_pagina();
        break;
      case kEscape:
        if (b->gedrag.escapeVerlaat) scherm = Scherm::verlaat;
        // Escape drops an unfinished edit, and the bar shows the page again.
        if (b->balkFocus) b->toon_pagina();
        break;
      case kF11:
        scherm = Scherm::wissel;
        break;
      default:
        break;
    }
  }
  // Full screen is changed after the lock is released. Leaving it is scheduled at now plus
  // traagVolledigScherm, while entering it takes effect at once. Escape has no effect on a window
  // that is not full screen.
  const bool vol = kern_->vensters->is_volledig_scherm(voorgrond);
  if (vol && scherm != Scherm::blijft) {
    kern_->vensters->zet_volledig_scherm(voorgrond, false, kern_->klok->ms() + vertraging);
  } else if (!vol && scherm == Scherm::wissel) {
    kern_->vensters->zet_volledig_scherm(voorgrond, true, 0);
  }
}

std::shared_ptr<windows::Automatisering> NepUia::maak() {
  {
    std::lock_guard slot(kern_->mutex);
    // Returns nullptr while laat_maken_falen(true) is set. The returned object holds the kern only
    // weakly.
    if (kern_->maakFaalt) return nullptr;
  }
  return std::make_shared<NepAutomatisering>(kern_);
}

}  // namespace torvel::nep
