#include "platform/schil/app.h"

namespace torvel::schil {

App::App(Delen delen) : delen_(std::move(delen)) {}

App::~App() {
  // Tasks may still use the other parts and the managed state: end them first.
  delen_.taken.reset();
  // Then the managed state, outside the lock, while the parts it may use are still there.
  std::map<std::type_index, std::shared_ptr<void>> weg;
  {
    std::lock_guard lock(mutex_);
    weg.swap(staat_);
  }
}

bool App::beheer_als(std::type_index type, std::shared_ptr<void> waarde) {
  if (!waarde) return false;
  std::lock_guard lock(mutex_);
  return staat_.emplace(type, std::move(waarde)).second;
}

std::shared_ptr<void> App::zoek_als(std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto it = staat_.find(type);
  return it == staat_.end() ? nullptr : it->second;
}

}  // namespace torvel::schil
