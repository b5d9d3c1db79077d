/*
 * Sends the shell's log lines either to an installed hook or to standard error, and holds back
 * repeated lines through Logrem. The hook sits in a shared pointer that log copies under
 * haak_mutex and then calls without the lock. That way zet_loghaak may replace the hook while a
 * call is running without destroying the function in use.
 */
#include "platform/schil/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "kern/json.h"
#include "kern/tekst.h"
#include "kern/uittreksel.h"

namespace torvel::schil {
namespace {

std::mutex haak_mutex;
std::shared_ptr<const LogHaak> haak;  // guarded by haak_mutex; empty means standard error

// All names are five characters wide, with padding, so the messages after them line up.
std::string_view niveau_naam(LogNiveau n) {
  switch (n) {
    case LogNiveau::fout:
      return "ERROR";
    case LogNiveau::waarschuwing:
      return "WARN ";
    case LogNiveau::info:
      return "INFO ";
  }
  return "?    ";
}

void naar_stderr(LogNiveau niveau, std::string_view doel, std::string_view bericht) {
  std::string regel;
  regel.reserve(doel.size() + bericht.size() + 10);
  regel.append(niveau_naam(niveau)).append(" ").append(doel).append(": ").append(bericht);
  regel.push_back('\n');
  // One write per line, so lines of different threads do not interleave.
  std::fwrite(regel.data(), 1, regel.size(), stderr);
}

}  // namespace

std::string uitleg(std::exception_ptr e) {
  if (!e) return "geen fout";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "onbekende fout";
  }
}

// Cut to an excerpt too: a line never echoes a megabyte the page sent.
std::string van_buiten(std::string_view tekst) { return json_tekst(Json(uittreksel(tekst))); }

void zet_loghaak(LogHaak nieuw) {
  // An empty function is stored as a null pointer, which log reads as standard error.
  auto gedeeld = nieuw ? std::make_shared<const LogHaak>(std::move(nieuw)) : nullptr;
  std::lock_guard lock(haak_mutex);
  haak = std::move(gedeeld);
}

void log(LogNiveau niveau, std::string_view doel, std::string_view bericht) {
  std::shared_ptr<const LogHaak> h;
  {
    std::lock_guard lock(haak_mutex);
    h = haak;
  }
  if (!h) {
    naar_stderr(niveau, doel, bericht);
    return;
  }
  try {
    (*h)(niveau, doel, bericht);
  } catch (...) {
    // The fallback writes straight to standard error, so a failing hook cannot be called again for
    // its own failure.
    naar_stderr(LogNiveau::fout, kSchilDoel, "de loghaak faalde; de regel volgt hier");
    naar_stderr(niveau, doel, bericht);
  }
}

std::optional<std::string> Logrem::laat_door(std::string_view bericht, Klok::time_point nu) {
  std::lock_guard lock(mutex_);
  // The window counts from the last line that went out, not from the first one held back. Out at
  // 0s, then 0.001s, 30s and 59.999s are counted, and 60s goes out with a count of 3.
  if (laatste_ && nu - *laatste_ < venster_) {
    ++weggelaten_;
    return std::nullopt;
  }
  laatste_ = nu;
  std::string regel(bericht);
  if (weggelaten_ > 0) {
    regel += weggelaten_ == 1 ? std::string(" (1 dergelijke melding weggelaten sinds de vorige)")
                              : " (" + std::to_string(weggelaten_) +
                                    " dergelijke meldingen weggelaten sinds de vorige)";
  }
  weggelaten_ = 0;
  return regel;
}

void Logrem::log(LogNiveau niveau, std::string_view doel, std::string_view bericht) {
  if (auto regel = laat_door(bericht, Klok::now())) schil::log(niveau, doel, *regel);
}

}  // namespace torvel::schil
