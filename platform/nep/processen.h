#pragma once

// The processes and top-level windows of the simulated desktop, and its environment.
//
// Thread-safe: each class has one mutex, never held while calling out (window enumeration calls
// its callback on a copy of the list). Process handles are counted, so tests can see that every
// process opened is closed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/omgeving.h"
#include "platform/windows/processen.h"
#include "platform/windows/vensterlijst.h"

namespace torvel::nep {

class Processysteem final : public windows::Processen {
 public:
  // Starts a process of the executable at `pad`; `openbaar` false: it cannot be opened (another
  // user's or a protected process). Returns its pid.
  std::uint32_t start(std::string pad, bool openbaar = true);
  void stop(std::uint32_t pid);
  // The next snapshots fail.
  void laat_momentopname_falen(bool falen);
  std::size_t open_handvatten() const;

  std::optional<std::vector<windows::ProcesRegel>> momentopname() override;
  std::optional<windows::ProcesHandvat> open(std::uint32_t pid) override;
  std::optional<std::u16string> beeldpad(windows::ProcesHandvat proces, std::size_t buffer) override;
  void sluit(windows::ProcesHandvat proces) override;

 private:
  struct Proces {
    std::string pad;
    bool openbaar = true;
  };
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Proces> processen_;            // guarded by mutex_
  std::map<windows::ProcesHandvat, std::uint32_t> open_;  // guarded by mutex_
  std::uint32_t volgendePid_ = 1000;                     // guarded by mutex_
  windows::ProcesHandvat volgendHandvat_ = 0x200;       // guarded by mutex_
  bool momentopnameFaalt_ = false;                       // guarded by mutex_
};

struct NepVenster {
  std::uint32_t pid = 0;
  std::string titel;
  bool zichtbaar = true;
  windows::Hwnd eigenaar = 0;
  std::uint32_t stijl = 0;                   // extended style
  std::optional<std::uint32_t> verhuld = 0;  // none: the attribute cannot be read
  windows::Hwnd ouder = 0;                   // a child window of `ouder`
};

class Venstersysteem final : public windows::Vensterlijst {
 public:
  // Opens the window on top of the others (or as the last child of its parent).
  windows::Hwnd open(NepVenster venster);
  void sluit(windows::Hwnd venster);

  void som_op(const std::function<bool(windows::Hwnd)>& elk) override;
  void som_kinderen_op(windows::Hwnd ouder, const std::function<bool(windows::Hwnd)>& elk) override;
  bool is_zichtbaar(windows::Hwnd venster) override;
  int titel(windows::Hwnd venster, int buffer) override;
  windows::Hwnd eigenaar(windows::Hwnd venster) override;
  std::uint32_t uitgebreide_stijl(windows::Hwnd venster) override;
  std::optional<std::uint32_t> verhuld(windows::Hwnd venster) override;
  std::uint32_t proces_id(windows::Hwnd venster) override;

 private:
  std::optional<NepVenster> zoek(windows::Hwnd venster) const;
  mutable std::mutex mutex_;
  std::map<windows::Hwnd, NepVenster> vensters_;  // guarded by mutex_
  std::vector<windows::Hwnd> volgorde_;           // z-order, top first; guarded by mutex_
  windows::Hwnd volgende_ = 0x10010;              // guarded by mutex_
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
