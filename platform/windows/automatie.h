#pragma once

// UI Automation as the address-bar code reaches it: one call per method, shaped like the
// IUIAutomation and IUIAutomationElement call named beside it. Abstract so the simulated desktop
// (platform/nep) can stand behind it with browsers of its own.
//
// Elements are shared pointers: every element kept holds its own reference, every element dropped
// is released. The cached reads answer from the snapshot that the call which gave the element
// took (a cache request); each may fail on its own. Every call into the browser answers ok, a
// time-out or gone (with the error code), and how long it took: a browser that hangs shows as a
// time-out or as a call of a second or more.
//
// Only the UI Automation worker thread uses these objects; they need not be thread-safe towards
// each other, but an implementation must stand the browser changing underneath.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/windows/vensterlijst.h"

namespace torvel::windows {

inline constexpr std::int32_t kUiaTijdOm = static_cast<std::int32_t>(0x80131505);         // UIA_E_TIMEOUT
inline constexpr std::int32_t kUiaNietBeschikbaar = static_cast<std::int32_t>(0x80040201);  // UIA_E_ELEMENTNOTAVAILABLE
inline constexpr std::int32_t kGeenKoppelvlak = static_cast<std::int32_t>(0x80004002);      // E_NOINTERFACE

// Control type ids.
inline constexpr std::int32_t kKnop = 50000;
inline constexpr std::int32_t kKeuzelijst = 50003;
inline constexpr std::int32_t kBewerkveld = 50004;
inline constexpr std::int32_t kAfbeelding = 50006;
inline constexpr std::int32_t kWerkbalk = 50021;
inline constexpr std::int32_t kEigen = 50025;
inline constexpr std::int32_t kGroep = 50026;
inline constexpr std::int32_t kDocument = 50030;
inline constexpr std::int32_t kVensterType = 50032;
inline constexpr std::int32_t kPaneel = 50033;
inline constexpr std::int32_t kAppbalk = 50040;

// Which properties a call caches, in the order they are added to the request.
enum class CacheVerzoek : std::uint8_t {
  zoek,    // ControlType, ClassName, AutomationId, NativeWindowHandle
  waarde,  // ValueValue, HasKeyboardFocus
  vol,     // ControlType, ClassName, ValueValue, HasKeyboardFocus
};

enum class UiaStand : std::uint8_t { ok, tijd, weg };

inline constexpr std::uint32_t kDrukGrens = 1000;  // ms: a call this slow counts as no answer

template <typename T>
struct UiaUitslag {
  UiaStand stand = UiaStand::ok;
  T waarde{};
  std::int32_t code = 0;   // the HRESULT when not ok
  std::uint32_t duur = 0;  // ms the call took

  bool ok() const { return stand == UiaStand::ok; }
  // The browser did not answer: the time-out, or a call that took a second or longer.
  bool druk() const { return stand == UiaStand::tijd || duur >= kDrukGrens; }
};

class UiaElement;
using Element = std::shared_ptr<UiaElement>;
using Leeg = std::monostate;

class UiaElement {
 public:
  virtual ~UiaElement() = default;

  virtual UiaUitslag<Element> ververs(CacheVerzoek verzoek) = 0;  // BuildUpdatedCache
  // FindAllBuildCache(TreeScope_Children, raw view): at most the first `hoogstens` children.
  virtual UiaUitslag<std::vector<Element>> kinderen(CacheVerzoek verzoek, std::size_t hoogstens) = 0;

  virtual std::optional<std::int32_t> besturing() = 0;           // CachedControlType
  virtual std::optional<std::u16string> klasse() = 0;            // CachedClassName
  virtual std::optional<std::u16string> automatie_id() = 0;      // CachedAutomationId
  virtual std::optional<Hwnd> eigen_venster() = 0;               // CachedNativeWindowHandle
  // CachedPropertyValue(ValueValue): the text of a BSTR; empty for another variant type.
  virtual std::optional<std::u16string> waarde() = 0;
  virtual std::optional<bool> heeft_focus() = 0;                 // CachedHasKeyboardFocus

  virtual UiaUitslag<Leeg> zet_focus() = 0;  // SetFocus
  // GetCurrentPatternAs(ValuePattern) and SetValue; kGeenKoppelvlak when the pattern is missing.
  virtual UiaUitslag<Leeg> zet_waarde(const std::u16string& waarde) = 0;
};

// The automation object with its raw-view condition.
class Automatisering {
 public:
  virtual ~Automatisering() = default;
  virtual UiaUitslag<Element> element_van_venster(Hwnd venster, CacheVerzoek verzoek) = 0;  // ElementFromHandleBuildCache
};

// Makes the automation object (CoCreateInstance, then the time-outs, the condition and the cache
// requests); none when any of it fails.
class UiaMaker {
 public:
  virtual ~UiaMaker() = default;
  virtual std::shared_ptr<Automatisering> maak() = 0;
};

}  // namespace torvel::windows
