/*
 * Builds the simulated desktop. The constructor makes each part, gives the windows the virtual
 * clock and sends every key from the input part to the browser in front. It then lays out the
 * folders, environment variables and known folders, and starts this program with a window. The
 * helpers write executables and shortcuts as file contents, and they start programs with a window.
 * start_browser also registers its window with the automation side. systeem() hands these same
 * shared parts to the Windows seams.
 */
#include "platform/nep/bureau.h"

namespace torvel::nep {

Bureau::Bureau()
    : bestanden(std::make_shared<Bestandssysteem>()),
      register_(std::make_shared<Registersysteem>()),
      omgeving(std::make_shared<NepOmgeving>()),
      processen(std::make_shared<Processysteem>()),
      vensters(std::make_shared<Venstersysteem>()),
      shell(std::make_shared<NepShell>(bestanden)),
      invoer(std::make_shared<NepInvoer>()),
      monotoon(std::make_shared<NepMonotoon>()),
      procescache(std::make_shared<windows::ProcesCache>()),
      uia(std::make_shared<NepUia>(vensters, monotoon)) {
  vensters->zet_klok(monotoon);
  // The lambda keeps only weak pointers, so the input part owns neither the automation side nor
  // the windows. A key that arrives after either is destroyed is dropped. Otherwise it goes to
  // whichever window is in front at that moment.
  invoer->zet_ontvanger([uia = std::weak_ptr(uia), vensters = std::weak_ptr(vensters)](const auto& gebeurtenis) {
    const auto u = uia.lock();
    const auto v = vensters.lock();
    if (u && v) u->toets(v->voorgrond(), gebeurtenis);
  });
  // The base folders exist as directories before any variable or known folder names them.
  for (const char* map : {kWindowsMap, kProgrammaMap, kProgrammaMap32, kLokaleAppData, kAppData,
                          kGedeeldStartmenu, kEigenStartmenu}) {
    bestanden->maak_map(map);
  }
  omgeving->zet("SystemRoot", kWindowsMap);
  omgeving->zet("windir", kWindowsMap);
  omgeving->zet("ProgramFiles", kProgrammaMap);
  omgeving->zet("ProgramFiles(x86)", kProgrammaMap32);
  omgeving->zet("ProgramW6432", kProgrammaMap);
  omgeving->zet("ProgramData", "C:\\ProgramData");
  omgeving->zet("LOCALAPPDATA", kLokaleAppData);
  omgeving->zet("APPDATA", kAppData);
  shell->zet_bekende_map(windows::BekendeMap::gedeeldeProgrammas, kGedeeldStartmenu);
  shell->zet_bekende_map(windows::BekendeMap::programmas, kEigenStartmenu);
  // This program is installed with the display name "Torvel" and recorded as the program asking.
  // It is then started with a window, and its pid becomes the current process. A fresh desktop
  // therefore holds exactly one process and one window.
  installeer(kEigenProgramma, "Torvel");
  omgeving->zet_eigen_programma(kEigenProgramma);
  processen->zet_eigen_pid(start_met_venster(kEigenProgramma, "Torvel"));
}

windows::Systeem Bureau::systeem() const {
  // Aggregate initialisation: the arguments follow the declaration order of windows::Systeem's
  // members.
  return windows::Systeem{register_, bestanden, omgeving, processen, vensters, shell, invoer, monotoon, procescache, uia};
}

void Bureau::installeer(const std::string& pad, std::optional<std::string> beschrijving, std::optional<Beeld> icoon) {
  Bestandsinhoud inhoud;
  // Without a description the file gets no version resource; without an icon it has none.
  if (beschrijving) inhoud.versie = versie_met_beschrijving(*beschrijving);
  inhoud.icoon = std::move(icoon);
  bestanden->zet_bestand(pad, std::move(inhoud));
}

void Bureau::snelkoppeling(const std::string& pad, const std::string& doel, const std::string& argumenten) {
  Bestandsinhoud inhoud;
  inhoud.snelkoppeling = Koppelingsdata{doel, argumenten};
  bestanden->zet_bestand(pad, std::move(inhoud));
}

std::uint32_t Bureau::start_met_venster(const std::string& pad, const std::string& titel) {
  const std::uint32_t pid = processen->start(pad);
  vensters->open(NepVenster{pid, titel});
  return pid;
}

windows::Hwnd Bureau::start_browser(const std::string& pad, const std::string& titel, BrowserFamilie familie,
                                    std::string pagina) {
  const std::uint32_t pid = processen->start(pad);
  NepVenster venster{pid, titel};
  // The window class tells the two families apart for code that looks at class names.
  venster.klasse = familie == BrowserFamilie::chromium ? "Chrome_WidgetWin_1" : "MozillaWindowClass";
  const windows::Hwnd hwnd = vensters->open(std::move(venster));
  // The window is opened first because voeg_toe needs its handle.
  uia->voeg_toe(hwnd, familie, std::move(pagina));
  return hwnd;
}

}  // namespace torvel::nep
