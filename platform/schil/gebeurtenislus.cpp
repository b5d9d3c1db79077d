/*
 * Implements the event loop as one mutex-guarded deque of Klus items that any thread fills through
 * zet_in_rij and one thread drains, either blocking in draai or stepping in verwerk. An item with
 * work just runs. An item without work is an exit request: the handler sees it as afsluitverzoek
 * and may prevent it. Otherwise it ends the loop for good: geeindigd_ and einde_ are set, the
 * queue is cleared and the handler sees afsluiten. After that, enqueues are refused and both run
 * methods return the stored end.
 */
#include "platform/schil/gebeurtenislus.h"

#include <string>

#include "kern/tekst.h"
#include "platform/schil/log.h"

namespace torvel::schil {
namespace {

// Used for both run events. A handler that throws before calling voorkom leaves voorkomen false,
// so the exit it was asked about goes on.
void roep_handler(const LusHandler& handler, LusGebeurtenis& g) {
  if (!handler) return;
  try {
    handler(g);
  } catch (...) {
    log(LogNiveau::fout, kSchilDoel,
        tekst("de afsluithandler faalde: {}", uitleg(std::current_exception())));
  }
}

}  // namespace

GebeurtenisLus::GebeurtenisLus(std::shared_ptr<Journaal> journaal)
    : journaal_(std::move(journaal)) {}

bool GebeurtenisLus::zet_in_rij(Klus klus) {
  {
    std::lock_guard lock(mutex_);
    // Refusing after the end is what makes op_hoofddraad report false and lets the caller know its
    // work was dropped.
    if (geeindigd_) return false;
    rij_.push_back(std::move(klus));
  }
  wakker_.notify_one();
  return true;
}

bool GebeurtenisLus::op_hoofddraad(std::function<void()> werk) {
  if (!werk) return false;
  // An empty function would read as an exit request in voer_uit, so it is refused here instead of
  // queued.
  return zet_in_rij(Klus{std::move(werk), std::nullopt, false});
}

void GebeurtenisLus::sluit_af(int code) {
  if (journaal_) journaal_->noteer("lus.sluit_af", std::to_string(code));
  zet_in_rij(Klus{{}, code, false});
}

void GebeurtenisLus::herstart() {
  if (journaal_) journaal_->noteer("lus.herstart");
  zet_in_rij(Klus{{}, 0, true});
}

void GebeurtenisLus::vraag_afsluiten() {
  if (journaal_) journaal_->noteer("lus.vraag_afsluiten");
  zet_in_rij(Klus{{}, std::nullopt, false});
}

bool GebeurtenisLus::is_hoofddraad() const { return draad_.load() == std::this_thread::get_id(); }

bool GebeurtenisLus::is_geeindigd() const {
  std::lock_guard lock(mutex_);
  return geeindigd_;
}

std::optional<LusEinde> GebeurtenisLus::voer_uit(Klus& klus, const LusHandler& handler) {
  if (klus.werk) {
    try {
      klus.werk();
    } catch (...) {
      log(LogNiveau::fout, kSchilDoel,
          tekst("werk op de hoofddraad faalde: {}", uitleg(std::current_exception())));
    }
    return std::nullopt;
  }
  LusGebeurtenis verzoek;
  verzoek.soort = LusGebeurtenis::Soort::afsluitverzoek;
  verzoek.code = klus.code;
  verzoek.herstart = klus.herstart;
  roep_handler(handler, verzoek);
  if (verzoek.voorkomen) return std::nullopt;

  // A request without a code, as vraag_afsluiten makes, ends with 0.
  LusEinde einde{klus.code.value_or(0), klus.herstart};
  {
    std::lock_guard lock(mutex_);
    geeindigd_ = true;
    einde_ = einde;
    // Clearing under the same lock that sets geeindigd_ drops work queued but not yet run, and no
    // new work can slip in after it.
    rij_.clear();
  }
  LusGebeurtenis afsluiten;
  afsluiten.soort = LusGebeurtenis::Soort::afsluiten;
  afsluiten.code = einde.code;
  afsluiten.herstart = einde.herstart;
  roep_handler(handler, afsluiten);
  return einde;
}

LusEinde GebeurtenisLus::draai(const LusHandler& handler) {
  // Set on each run, so is_hoofddraad answers for whichever thread last ran or stepped the loop.
  draad_.store(std::this_thread::get_id());
  for (;;) {
    Klus klus;
    {
      std::unique_lock lock(mutex_);
      wakker_.wait(lock, [&] { return !rij_.empty() || geeindigd_; });
      // Checked before the queue, so calling draai again on an ended loop returns the stored end
      // at once.
      if (geeindigd_) return einde_;
      klus = std::move(rij_.front());
      rij_.pop_front();
    }
    if (auto einde = voer_uit(klus, handler)) return *einde;
  }
}

std::optional<LusEinde> GebeurtenisLus::verwerk(const LusHandler& handler) {
  draad_.store(std::this_thread::get_id());
  for (;;) {
    Klus klus;
    {
      std::lock_guard lock(mutex_);
      if (geeindigd_) return einde_;
      if (rij_.empty()) return std::nullopt;
      klus = std::move(rij_.front());
      rij_.pop_front();
    }
    if (auto einde = voer_uit(klus, handler)) return einde;
  }
}

}  // namespace torvel::schil
