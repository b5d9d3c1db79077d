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
      procescache(std::make_shared<windows::ProcesCache>()) {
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
  installeer(kEigenProgramma, "Torvel");
  omgeving->zet_eigen_programma(kEigenProgramma);
  processen->zet_eigen_pid(start_met_venster(kEigenProgramma, "Torvel"));
}

windows::Systeem Bureau::systeem() const {
  return windows::Systeem{register_, bestanden, omgeving, processen, vensters, shell, invoer, monotoon, procescache};
}

void Bureau::installeer(const std::string& pad, std::optional<std::string> beschrijving, std::optional<Beeld> icoon) {
  Bestandsinhoud inhoud;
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

}  // namespace torvel::nep
