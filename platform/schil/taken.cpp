// The task runtime on Boost.Asio. All of Asio's heavy headers stay in this file.

#include <pthread.h>

#include <array>
#include <atomic>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kern/tekst.h"
#include "platform/schil/log.h"
#include "platform/schil/taak.h"

namespace torvel::schil {

namespace asio = boost::asio;

namespace {

using Werkgarantie = asio::executor_work_guard<asio::io_context::executor_type>;

// The runtime whose thread this is (runtime threads only), and the runtime that owns this thread
// (runtime and pool threads).
thread_local const void* huidige_runtime = nullptr;
thread_local const void* eigenaar = nullptr;

void draai_context(asio::io_context& io, const std::string& naam, const void* runtime,
                   bool is_taakdraad) {
  pthread_setname_np(pthread_self(), naam.substr(0, 15).c_str());
  eigenaar = runtime;
  if (is_taakdraad) huidige_runtime = runtime;
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
      log(LogNiveau::fout, kSchilDoel,
          tekst("{}: een handler faalde: {}", naam, uitleg(std::current_exception())));
    }
  }
}

// The end of a detached task: an exception that ended it is logged with the task's name.
auto meld_einde(std::string naam) {
  return [naam = std::move(naam)](std::exception_ptr e) {
    if (e) log(LogNiveau::fout, kSchilDoel, tekst("taak {} faalde: {}", naam, uitleg(e)));
  };
}

Taak<void> voer_werk_uit(std::function<void()> werk) {
  werk();
  co_return;
}

}  // namespace

struct Taken::Binnen {
  // The pools are declared after the runtime, so they are destroyed first: work they still hold
  // refers to the runtime's executor.
  asio::io_context io;
  asio::io_context blok_io;
  asio::io_context traag_io;
  // The tasks of na_elkaar, on the blocking pool: a strand runs what was posted to it in order.
  asio::strand<asio::io_context::executor_type> blok_rij{blok_io.get_executor()};
  std::optional<Werkgarantie> werk;
  std::optional<Werkgarantie> blok_werk;
  std::optional<Werkgarantie> traag_werk;
  std::vector<std::thread> draden;
  std::vector<std::thread> blok_draden;
  std::vector<std::thread> traag_draden;
  // Set when the runtime was ended from one of its own threads: that thread deletes this when
  // it has left the context it runs.
  std::atomic<std::thread::id> wees{};

  // The body of every thread.
  void draai(asio::io_context& ctx, const std::string& naam, const void* runtime,
             bool is_taakdraad) {
    draai_context(ctx, naam, runtime, is_taakdraad);
    if (wees.load() == std::this_thread::get_id()) delete this;
  }
};

Taken::Taken() : Taken(Opties{}) {}

Taken::Taken(Opties opties) : binnen_(std::make_unique<Binnen>()) {
  auto& b = *binnen_;
  b.werk.emplace(b.io.get_executor());
  b.blok_werk.emplace(b.blok_io.get_executor());
  b.traag_werk.emplace(b.traag_io.get_executor());
  const unsigned draden = opties.draden == 0 ? 1 : opties.draden;
  const unsigned blok = opties.blokkerend == 0 ? 1 : opties.blokkerend;
  const unsigned traag = opties.traag == 0 ? 1 : opties.traag;
  for (unsigned i = 0; i < draden; ++i) {
    b.draden.emplace_back(
        [&b, this, naam = tekst("torvel-taak-{}", i)] { b.draai(b.io, naam, this, true); });
  }
  for (unsigned i = 0; i < blok; ++i) {
    b.blok_draden.emplace_back(
        [&b, this, naam = tekst("torvel-blok-{}", i)] { b.draai(b.blok_io, naam, this, false); });
  }
  for (unsigned i = 0; i < traag; ++i) {
    b.traag_draden.emplace_back(
        [&b, this, naam = tekst("torvel-traag-{}", i)] { b.draai(b.traag_io, naam, this, false); });
  }
}

Taken::~Taken() {
  auto& b = *binnen_;
  b.werk.reset();
  b.blok_werk.reset();
  b.traag_werk.reset();
  b.io.stop();
  b.blok_io.stop();
  b.traag_io.stop();
  // A task that held the last reference to the App ends the runtime from one of its own
  // threads. That thread cannot wait for itself: it is let go, and it deletes the contexts once
  // it has returned through them.
  const bool eigen_draad = eigenaar == this;
  if (eigen_draad) b.wees.store(std::this_thread::get_id());
  for (auto* rij : {&b.draden, &b.blok_draden, &b.traag_draden}) {
    for (auto& d : *rij) {
      if (d.get_id() == std::this_thread::get_id()) {
        d.detach();
      } else {
        d.join();
      }
    }
  }
  if (eigen_draad) (void)binnen_.release();
}

void Taken::start(std::string naam, Taak<void> taak) {
  asio::co_spawn(asio::make_strand(binnen_->io), std::move(taak), meld_einde(std::move(naam)));
}

void Taken::na_elkaar(std::string naam, Taak<void> taak) {
  asio::co_spawn(binnen_->blok_rij, std::move(taak), meld_einde(std::move(naam)));
}

bool Taken::is_taakdraad() const { return huidige_runtime == this; }

Taak<void> Taken::leeg_op_pool(Pool pool, std::function<void()> werk) {
  auto& io = pool == Pool::traag ? binnen_->traag_io : binnen_->blok_io;
  // Work on a pool is never interrupted, so a cancellation of the waiting task must not be
  // forwarded into the pool: it would be delivered on a pool thread while the work runs on
  // another. An empty slot keeps it here; the task ends by cancellation once the work is done.
  co_await asio::co_spawn(io, voer_werk_uit(std::move(werk)),
                          asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
}

void Taken::wacht_op_leeg(Taak<void> taak) {
  // Shared, so a task dropped at shutdown breaks the promise instead of leaving a dangling one.
  auto klaar = std::make_shared<std::promise<void>>();
  auto toekomst = klaar->get_future();
  asio::co_spawn(asio::make_strand(binnen_->io), std::move(taak), [klaar](std::exception_ptr e) {
    if (e) {
      klaar->set_exception(e);
    } else {
      klaar->set_value();
    }
  });
  toekomst.get();
}

Taak<void> slaap(std::chrono::milliseconds duur) {
  if (duur.count() < 0) duur = std::chrono::milliseconds(0);
  asio::steady_timer wekker(co_await asio::this_coro::executor, duur);
  co_await wekker.async_wait(asio::use_awaitable);
}

namespace detail {

Taak<std::size_t> eerste_van(Taak<void> a, Taak<void> b) {
  auto ex = co_await asio::this_coro::executor;
  auto [volgorde, fout_a, fout_b] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(ex, std::move(a), asio::deferred),
          asio::co_spawn(ex, std::move(b), asio::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  const std::size_t winnaar = volgorde[0];
  const std::exception_ptr fout = winnaar == 0 ? fout_a : fout_b;
  if (fout) std::rethrow_exception(fout);
  co_return winnaar;
}

}  // namespace detail

}  // namespace torvel::schil
