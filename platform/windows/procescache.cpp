#include "platform/windows/procescache.h"

namespace torvel::windows {

std::optional<ProcesCacheRegel> ProcesCache::zoek(std::uint32_t pid) const {
  std::lock_guard slot(mutex_);
  const auto r = regels_.find(pid);
  if (r == regels_.end()) return std::nullopt;
  return r->second;
}

void ProcesCache::zet(std::uint32_t pid, ProcesCacheRegel regel) {
  std::lock_guard slot(mutex_);
  if (regels_.size() >= kMax) regels_.clear();
  regels_.insert_or_assign(pid, std::move(regel));
}

std::size_t ProcesCache::grootte() const {
  std::lock_guard slot(mutex_);
  return regels_.size();
}

}  // namespace torvel::windows
