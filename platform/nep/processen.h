#pragma once

// The processes and top-level windows of the simulated desktop, and its environment.
//
// Thread-safe: each class has one mutex, never held while calling out (window enumeration calls
// its callback on a copy of the list). Process handles are counted, so tests can see that every
// process opened is closed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/invoer.h"
#include "platform/windows/monotoon.h"
#include "platform/windows/omgeving.h"
#include "platform/windows/processen.h"
#include "platform/windows/vensterlijst.h"

namespace torvel::nep {

class Processysteem final : public windows::Processen {
 public:
  // Starts a process of the executable at `pad`; `openbaar` false: it cannot be opened (another
  // user's or a protected process). Returns its pid.
  // Each start gets a creation time of its own, so a reused pid is a new process.
  std::uint32_t start(std::string pad, bool openbaar = true);
  void stop(std::uint32_t pid);
  // A new process under a pid the system handed out before: another creation time.
  void hergebruik(std::uint32_t pid, std::string pad);
  // The pid that GetCurrentProcessId answers.
  void zet_eigen_pid(std::uint32_t pid);
  // The next snapshots fail.
  void laat_momentopname_falen(bool falen);
  std::size_t open_handvatten() const;

  std::optional<std::vector<windows::ProcesRegel>> momentopname() override;
  std::optional<windows::ProcesHandvat> open(std::uint32_t pid) override;
  std::optional<std::u16string> beeldpad(windows::ProcesHandvat proces, std::size_t buffer) override;
  std::optional<std::uint64_t> starttijd(windows::ProcesHandvat proces) override;
  void sluit(windows::ProcesHandvat proces) override;
  std::uint32_t eigen_pid() override;

 private:
  struct Proces {
    std::string pad;
    bool openbaar = true;
    std::uint64_t starttijd = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Proces> processen_;            // guarded by mutex_
  std::map<windows::ProcesHandvat, std::uint32_t> open_;  // guarded by mutex_
  std::uint32_t volgendePid_ = 1000;                     // guarded by mutex_
  windows::ProcesHandvat volgendHandvat_ = 0x200;       // guarded by mutex_
  bool momentopnameFaalt_ = false;                       // guarded by mutex_
  std::uint32_t eigenPid_ = 0;                           // guarded by mutex_
};

// How a window takes a request to minimise.
enum class Minimaliseren : std::uint8_t { gewoon, alleenGedwongen, nooit };

struct NepVenster {
  std::uint32_t pid = 0;
  std::string titel;
  bool zichtbaar = true;
  windows::Hwnd eigenaar = 0;
  std::uint32_t stijl = 0;                   // extended style
  std::optional<std::uint32_t> verhuld = 0;  // none: the attribute cannot be read
  windows::Hwnd ouder = 0;                   // a child window of `ouder`
  std::string klasse = "Venster";
  bool geminimaliseerd = false;
  Minimaliseren minimaliseren = Minimaliseren::gewoon;
  bool hangt = false;  // its thread does not answer messages
  std::uint32_t venster_stijl = windows::kTitelbalk;
  windows::Rechthoek rechthoek{100, 100, 900, 700};
  // Full screen covers the monitor without a caption; a change shows from `wisselOp` on the
  // desktop's clock (a browser may be slow to leave).
  bool volledigScherm = false;
  bool wasVolledigScherm = false;
  std::uint64_t wisselOp = 0;
};

// The windows of the simulated desktop with a foreground window. Every call of the seam is
// counted, so a test can see that an operation touched no window at all. A minimise request takes
// effect at once (unless the window refuses); a minimised foreground window leaves no foreground.
class Venstersysteem final : public windows::Vensterlijst {
 public:
  // Opens the window on top of the others (or as the last child of its parent); a visible
  // top-level window without owner becomes the foreground window.
  windows::Hwnd open(NepVenster venster);
  void sluit(windows::Hwnd venster);
  // Puts the window on top and in front, as the user clicking it would.
  void klik(windows::Hwnd venster);
  std::optional<NepVenster> stand(windows::Hwnd venster) const;
  // The top-level windows, top first; not counted as a call.
  std::vector<windows::Hwnd> volgorde() const;
  void zet_werkgebied(windows::Rechthoek gebied);
  void zet_hangt(windows::Hwnd venster, bool hangt);
  void zet_titel(windows::Hwnd venster, std::string titel);
  // Full screen on or off, showing from `vanaf` on the clock given to zet_klok.
  void zet_volledig_scherm(windows::Hwnd venster, bool aan, std::uint64_t vanaf);
  bool is_volledig_scherm(windows::Hwnd venster) const;
  void zet_klok(std::shared_ptr<windows::Monotoon> klok);
  // Runs at the start of every counted call, outside the lock: a test can hold a call up there.
  void zet_rem(std::function<void()> rem);
  // The calls made through the seam so far.
  std::uint64_t oproepen() const { return oproepen_.load(); }

  void som_op(const std::function<bool(windows::Hwnd)>& elk) override;
  void som_kinderen_op(windows::Hwnd ouder, const std::function<bool(windows::Hwnd)>& elk) override;
  bool is_zichtbaar(windows::Hwnd venster) override;
  int titel(windows::Hwnd venster, int buffer) override;
  std::u16string titeltekst(windows::Hwnd venster, int buffer) override;
  windows::Hwnd eigenaar(windows::Hwnd venster) override;
  std::uint32_t uitgebreide_stijl(windows::Hwnd venster) override;
  std::optional<std::uint32_t> verhuld(windows::Hwnd venster) override;
  std::uint32_t proces_id(windows::Hwnd venster) override;
  std::uint32_t draad_id(windows::Hwnd venster) override;
  bool bestaat(windows::Hwnd venster) override;
  windows::Hwnd voorgrond() override;
  windows::Hwnd wortel_eigenaar(windows::Hwnd venster) override;
  bool is_geminimaliseerd(windows::Hwnd venster) override;
  windows::Hwnd laatste_popup(windows::Hwnd venster) override;
  std::u16string klassenaam(windows::Hwnd venster, int buffer) override;
  std::uint32_t stijl(windows::Hwnd venster) override;
  std::optional<windows::Rechthoek> rechthoek(windows::Hwnd venster) override;
  std::optional<windows::Rechthoek> werkgebied(windows::Hwnd venster) override;
  std::optional<windows::Rechthoek> monitor(windows::Hwnd venster) override;
  bool hangt(windows::Hwnd venster, std::uint32_t ms) override;
  void toon_async(windows::Hwnd venster, windows::Tonen wat) override;
  std::optional<std::uint32_t> naar_boven(windows::Hwnd venster) override;
  bool zet_voorgrond(windows::Hwnd venster) override;
  void wissel_naar(windows::Hwnd venster) override;
  std::uint32_t eigen_draad() override;
  bool koppel_invoer(std::uint32_t van, std::uint32_t naar, bool koppel) override;

 private:
  std::optional<NepVenster> zoek(windows::Hwnd venster);
  void tel();
  void bovenop(windows::Hwnd venster);  // requires mutex_
  bool vol(const NepVenster& venster) const;  // requires mutex_

  mutable std::mutex mutex_;
  std::map<windows::Hwnd, NepVenster> vensters_;  // guarded by mutex_
  std::vector<windows::Hwnd> volgorde_;           // z-order, top first; guarded by mutex_
  windows::Hwnd volgende_ = 0x10010;              // guarded by mutex_
  windows::Hwnd voorgrond_ = 0;                   // guarded by mutex_
  windows::Rechthoek werkgebied_{0, 0, 1920, 1040};  // guarded by mutex_
  windows::Rechthoek monitor_{0, 0, 1920, 1080};     // guarded by mutex_
  std::shared_ptr<windows::Monotoon> klok_;          // guarded by mutex_
  std::function<void()> rem_;                     // guarded by mutex_
  std::atomic<std::uint64_t> oproepen_{0};
};

// Keyboard input: records what was sent; keys are held only when a test says so.
class NepInvoer final : public windows::Invoer {
 public:
  // Where the keys go (the window in front), called outside the lock for every event taken.
  void zet_ontvanger(std::function<void(const windows::InvoerGebeurtenis&)> ontvanger);
  std::vector<windows::InvoerGebeurtenis> gestuurd() const;
  void houd_ingedrukt(std::uint16_t toets, bool ingedrukt);
  // The next `keer` sends are refused whole (another desktop or a blocking program took the input).
  void weiger_volgende(std::uint32_t keer);

  std::uint32_t stuur(const std::vector<windows::InvoerGebeurtenis>& gebeurtenissen) override;
  bool ingedrukt(std::uint16_t toets) override;
  std::uint16_t scancode(std::uint16_t toets) override;

 private:
  mutable std::mutex mutex_;
  std::vector<windows::InvoerGebeurtenis> gestuurd_;  // guarded by mutex_
  std::function<void(const windows::InvoerGebeurtenis&)> ontvanger_;  // guarded by mutex_
  std::uint32_t weigeren_ = 0;                                         // guarded by mutex_
  std::map<std::uint16_t, bool> ingedrukt_;           // guarded by mutex_
};

// A virtual monotonic clock: sleeping moves it on at once.
class NepMonotoon final : public windows::Monotoon {
 public:
  std::uint64_t ms() override { return ms_.load(); }
  void slaap(std::uint32_t ms) override { ms_ += ms; }
  void verder(std::uint64_t ms) { ms_ += ms; }

 private:
  std::atomic<std::uint64_t> ms_{1'000'000};
};

class NepOmgeving final : public windows::Omgeving {
 public:
  void zet(std::string naam, std::string waarde);
  void wis(std::string_view naam);
  void zet_eigen_programma(std::optional<std::string> pad);

  std::optional<std::u16string> variabele(std::u16string_view naam) override;
  std::optional<std::u16string> eigen_programma() override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> variabelen_;  // by folded name; guarded by mutex_
  std::optional<std::string> eigenProgramma_;      // guarded by mutex_
};

}  // namespace torvel::nep
