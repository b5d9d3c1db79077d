// The notifier and the watch wait on one private Asio channel per waiting task: a channel's
// send never runs the receiver inline (it posts), and its receive is cancellable.

#include "platform/schil/melder.h"

#include <algorithm>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <vector>

namespace torvel::schil {

namespace asio = boost::asio;

namespace {

using Kanaal = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

template <typename Rij>
bool haal_weg(Rij& rij, Kanaal* k) {
  auto it = std::find(rij.begin(), rij.end(), k);
  if (it == rij.end()) return false;
  rij.erase(it);
  return true;
}

}  // namespace

struct Melder::Binnen {
  std::mutex mutex;
  bool vergunning = false;  // guarded by mutex
  std::deque<Kanaal*> rij;  // guarded by mutex; owned by the waiting tasks' frames

  // With mutex held.
  void geef() {
    if (rij.empty()) {
      vergunning = true;
      return;
    }
    Kanaal* k = rij.front();
    rij.pop_front();
    // A fresh channel with room for one message: this send cannot fail.
    k->try_send(boost::system::error_code{});
  }
};

Melder::Melder() : binnen_(std::make_shared<Binnen>()) {}

void Melder::meld() {
  std::lock_guard lock(binnen_->mutex);
  binnen_->geef();
}

Taak<void> Melder::wacht() {
  auto b = binnen_;
  Kanaal kanaal(co_await asio::this_coro::executor, 1);
  {
    std::lock_guard lock(b->mutex);
    if (b->vergunning) {
      b->vergunning = false;
      co_return;
    }
    b->rij.push_back(&kanaal);
  }
  // Runs however the wait ends: received, cancelled, or the frame destroyed at shutdown. A
  // permit that was sent to this waiter but never received goes to the next one.
  struct Opruimer {
    std::shared_ptr<Binnen> b;
    Kanaal* kanaal;
    bool ontvangen = false;
    ~Opruimer() {
      if (ontvangen) return;
      std::lock_guard lock(b->mutex);
      if (!haal_weg(b->rij, kanaal)) b->geef();
    }
  } opruimer{b, &kanaal};
  co_await kanaal.async_receive(asio::use_awaitable);
  opruimer.ontvangen = true;
}

namespace detail {

struct Versieteller::Binnen {
  mutable std::mutex mutex;
  std::uint64_t versie = 0;         // guarded by mutex
  std::vector<Kanaal*> wachtenden;  // guarded by mutex; owned by the waiting tasks' frames
};

Versieteller::Versieteller() : binnen_(std::make_shared<Binnen>()) {}

std::uint64_t Versieteller::versie() const {
  std::lock_guard lock(binnen_->mutex);
  return binnen_->versie;
}

void Versieteller::verhoog() {
  std::lock_guard lock(binnen_->mutex);
  ++binnen_->versie;
  for (Kanaal* k : binnen_->wachtenden) k->try_send(boost::system::error_code{});
  binnen_->wachtenden.clear();
}

Taak<void> Versieteller::wacht_na(std::uint64_t gezien) {
  auto b = binnen_;
  Kanaal kanaal(co_await asio::this_coro::executor, 1);
  {
    std::lock_guard lock(b->mutex);
    if (b->versie != gezien) co_return;
    b->wachtenden.push_back(&kanaal);
  }
  struct Opruimer {
    std::shared_ptr<Binnen> b;
    Kanaal* kanaal;
    ~Opruimer() {
      std::lock_guard lock(b->mutex);
      haal_weg(b->wachtenden, kanaal);
    }
  } opruimer{b, &kanaal};
  co_await kanaal.async_receive(asio::use_awaitable);
}

}  // namespace detail

}  // namespace torvel::schil
