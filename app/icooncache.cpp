/*
 * Keeps a bounded table of icon answers: tabel_ maps each path to its answer, and volgorde_ lists
 * the same keys oldest first, so eviction drops volgorde_.front() from both. Each method holds
 * mutex_ for its whole body.
 */
#include "app/icooncache.h"

#include <algorithm>

namespace torvel {

// A limit of 0 becomes 1, so a store after eviction always fits.
IcoonCache::IcoonCache(std::size_t grens) : grens_(std::max<std::size_t>(grens, 1)) {}

std::optional<std::optional<std::string>> IcoonCache::zoek(const std::string& pad) const {
  std::lock_guard slot(mutex_);
  const auto e = tabel_.find(pad);
  if (e == tabel_.end()) return std::nullopt;
  return e->second;
}

void IcoonCache::bewaar(const std::string& pad, std::optional<std::string> url) {
  std::lock_guard slot(mutex_);
  // Replacing leaves volgorde_ alone, so the entry keeps its place in line.
  if (const auto e = tabel_.find(pad); e != tabel_.end()) {
    e->second = std::move(url);
    return;
  }
  if (tabel_.size() >= grens_) {
    tabel_.erase(volgorde_.front());
    volgorde_.pop_front();
  }
  volgorde_.push_back(pad);
  tabel_.emplace(pad, std::move(url));
}

std::size_t IcoonCache::grootte() const {
  std::lock_guard slot(mutex_);
  return tabel_.size();
}

}  // namespace torvel
