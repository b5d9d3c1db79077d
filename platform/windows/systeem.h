#pragma once

// The operating system as the Windows layer sees it: one seam per area, and the cache of
// process records that sits in front of the process seam. The Windows build fills
// it with the real calls; tests and the Linux build with the simulated desktop (platform/nep).
// The application keeps one as managed state; searches take it by reference and keep it alive
// through the shared pointers while they run.

#include <memory>

#include "platform/windows/automatie.h"
#include "platform/windows/bestanden.h"
#include "platform/windows/invoer.h"
#include "platform/windows/monotoon.h"
#include "platform/windows/omgeving.h"
#include "platform/windows/procescache.h"
#include "platform/windows/processen.h"
#include "platform/windows/register.h"
#include "platform/windows/shell.h"
#include "platform/windows/vensterlijst.h"

namespace torvel::windows {

struct Systeem {
  std::shared_ptr<Register> register_;
  std::shared_ptr<Bestanden> bestanden;
  std::shared_ptr<Omgeving> omgeving;
  std::shared_ptr<Processen> processen;
  std::shared_ptr<Vensterlijst> vensters;
  std::shared_ptr<Shell> shell;
  std::shared_ptr<Invoer> invoer;
  std::shared_ptr<Monotoon> monotoon = std::make_shared<SysteemMonotoon>();
  // One per system, shared by its copies: the process-wide cache of process records.
  std::shared_ptr<ProcesCache> procescache = std::make_shared<ProcesCache>();
  // Makes the UI Automation object of the address-bar worker; none: no automation at all.
  std::shared_ptr<UiaMaker> uia;
};

}  // namespace torvel::windows
