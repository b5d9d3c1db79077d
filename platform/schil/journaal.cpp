/*
 * Keeps the journal's lines and its armed failures behind one mutex. noteer appends the line
 * before it looks up a failure, so a failed call still shows in the record.
 */
#include "platform/schil/journaal.h"

namespace torvel::schil {

std::optional<std::string> Journaal::noteer(std::string_view bewerking, std::string_view details) {
  std::string regel(bewerking);
  if (!details.empty()) regel.append(" ").append(details);
  std::lock_guard lock(mutex_);
  regels_.push_back(std::move(regel));
  auto it = storingen_.find(bewerking);
  if (it == storingen_.end()) return std::nullopt;
  std::string fout = it->second.fout;
  // Each call uses up one turn: armed with keer 2, the first two calls fail and the entry is gone
  // by the third.
  if (--it->second.keer == 0) storingen_.erase(it);
  return fout;
}

void Journaal::faal_bij(std::string bewerking, std::string fout, std::size_t keer) {
  std::lock_guard lock(mutex_);
  // A count of zero disarms any failure armed for the operation.
  if (keer == 0) {
    storingen_.erase(bewerking);
    return;
  }
  storingen_[std::move(bewerking)] = Storing{std::move(fout), keer};
}

std::vector<std::string> Journaal::regels() const {
  std::lock_guard lock(mutex_);
  return regels_;
}

std::vector<std::string> Journaal::regels_van(std::string_view bewerking) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> uit;
  for (const auto& r : regels_) {
    std::string_view v(r);
    // The operation is the text before the first space, so "venster.toon hoofd" matches
    // "venster.toon" but not "venster".
    if (v.substr(0, v.find(' ')) == bewerking) uit.push_back(r);
  }
  return uit;
}

void Journaal::wis() {
  std::lock_guard lock(mutex_);
  regels_.clear();
}

std::optional<Fout> noteer(Journaal* journaal, std::string_view bewerking,
                           std::string_view details) {
  // Without a journal nothing is written and nothing fails.
  if (!journaal) return std::nullopt;
  if (auto fout = journaal->noteer(bewerking, details)) return Fout{std::move(*fout)};
  return std::nullopt;
}

}  // namespace torvel::schil
