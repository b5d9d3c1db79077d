#pragma once

// The whole program for the reliability tools in bench/: build/app/torvel started hidden under a
// home of the tool's choosing, and a window's page channel spoken to the way the bridge script
// does (the secret as the first message, then calls {id, opdracht, args} and their replies).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace torvel::proef {

struct Programma {
  pid_t pid = -1;
  std::uint16_t paginapoort = 0;
  std::uint16_t slotpoort = 0;  // 0 when the lock-page server did not start
  std::string sleutel;          // the run's secret, from the main window's address
};

// TORVEL_PROGRAMMA, else app/torvel in the build folder of the running tool.
std::filesystem::path programma_pad();

// The folders the program uses under `thuis` (with no XDG variables set).
std::filesystem::path datamap(const std::filesystem::path& thuis);   // the state file
std::filesystem::path lokalemap(const std::filesystem::path& thuis);  // key, log, reserve copy

// Starts `programma --verborgen` with HOME=thuis and XDG_RUNTIME_DIR=thuis/run. Its standard
// output goes to `uit`, its standard error (the log) to `fouten`, both made anew. Waits until it
// announced its main window and logged the lock-page port; nullopt (the process killed) when that
// takes longer than `wachttijd` or the program ends first.
std::optional<Programma> start_programma(const std::filesystem::path& programma, const std::filesystem::path& thuis,
                                         const std::filesystem::path& uit, const std::filesystem::path& fouten,
                                         std::chrono::milliseconds wachttijd);

// Sends `signaal` and waits for the end. The exit status as waitpid gives it.
int stop_programma(pid_t pid, int signaal);

// The whole text of a file, empty when it cannot be read.
std::string lees_tekst(const std::filesystem::path& pad);

struct Antwoord {
  bool gelukt = false;
  nlohmann::json inhoud;  // the reply, or the refusal's sentence as a string
};

// One page's channel, synchronous: one call at a time or a batch sent before their replies are
// read. Events in between are skipped. Throws on a network failure.
class Kanaal {
 public:
  Kanaal(std::uint16_t poort, std::string_view venster, std::string_view sleutel);
  ~Kanaal();
  Kanaal(const Kanaal&) = delete;
  Kanaal& operator=(const Kanaal&) = delete;

  std::uint64_t stuur(std::string_view opdracht, const nlohmann::json& args);
  Antwoord wacht(std::uint64_t id);
  Antwoord roep(std::string_view opdracht, const nlohmann::json& args) { return wacht(stuur(opdracht, args)); }

 private:
  struct Binnen;
  std::unique_ptr<Binnen> binnen_;
  std::uint64_t volgend_ = 1;
};

}  // namespace torvel::proef
