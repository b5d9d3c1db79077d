#pragma once

// The asynchronous task runtime: tasks are Boost.Asio C++20 coroutines (Taak<T>), run by a few
// runtime threads, with a separate pool of threads for blocking work.
//
// Rules every caller keeps:
// - A task never blocks a runtime thread for long: file writes with a flush, installers and other
//   slow calls go through Taken::blokkerend. Taking the state lock briefly is fine.
// - Slow reads of the platform (installed programs, browsers, icons) go through Taken::traag: a
//   small pool of their own, so however many of them wait, the blocking pool stays free for the
//   work of the other commands.
// - A task holds no std::mutex across a co_await (it may resume on another thread).
// - Waking a task (Melder::meld, Wacht::zet) only enqueues: the woken task resumes later on a
//   runtime thread, never inside the waking call. So they may be called with the state lock held.
// - No exception escapes a task: an exception that ends a task started with Taken::start is
//   logged with the task's name.
// - Each task started here runs on a strand of its own, and so does everything it awaits (both
//   sides of a wedren included): one task's code never runs on two threads at once. Different
//   tasks do run at the same time, except those started with na_elkaar, which share one strand.
// - Cancellation (the loser of wedren) ends a waiting task by an exception from the co_await it
//   waits in; work on the blocking pool is never interrupted. When the runtime ends, waiting
//   tasks are dropped without running further.
//
// g++ 12 destroys a lambda written inside a co_await operand twice (its captures with it): a
// captured shared_ptr then frees what it points to too early. Inside a task, never write a lambda
// in a co_await expression; bind it to a named variable first and pass that.
//
// This header only pulls in the light awaitable part of Asio; the runtime itself lives in
// taken.cpp, so code that writes tasks does not pay for all of Asio.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace torvel::schil {

template <typename T = void>
using Taak = boost::asio::awaitable<T>;

// The value a finished Taak<T> gives: T, or std::monostate for Taak<void>.
template <typename T>
using Opbrengst = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Waits `duur` (0 when negative) on the runtime's clock; cancellable.
Taak<void> slaap(std::chrono::milliseconds duur);

namespace detail {

// 0 when a ended first, 1 when b did; the other one is cancelled and awaited. When the first to
// end ended by an exception, that exception is thrown here.
Taak<std::size_t> eerste_van(Taak<void> a, Taak<void> b);

template <typename T>
Taak<void> bewaar(Taak<T> taak, std::shared_ptr<std::optional<Opbrengst<T>>> vak) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(taak);
    vak->emplace();
  } else {
    vak->emplace(co_await std::move(taak));
  }
}

}  // namespace detail

// Runs a and b side by side; the first to end wins and the other is cancelled. Gives the winner's
// value at index 0 (a) or 1 (b), or throws the winner's exception.
template <typename A, typename B>
Taak<std::variant<Opbrengst<A>, Opbrengst<B>>> wedren(Taak<A> a, Taak<B> b) {
  auto vak_a = std::make_shared<std::optional<Opbrengst<A>>>();
  auto vak_b = std::make_shared<std::optional<Opbrengst<B>>>();
  const std::size_t winnaar = co_await detail::eerste_van(detail::bewaar(std::move(a), vak_a),
                                                          detail::bewaar(std::move(b), vak_b));
  using Uit = std::variant<Opbrengst<A>, Opbrengst<B>>;
  if (winnaar == 0) co_return Uit(std::in_place_index<0>, std::move(**vak_a));
  co_return Uit(std::in_place_index<1>, std::move(**vak_b));
}

// The runtime. One per application; it owns its threads and stops them when it is destroyed.
class Taken {
 public:
  struct Opties {
    unsigned draden = 2;      // runtime threads "torvel-taak-N"
    unsigned blokkerend = 4;  // blocking pool threads "torvel-blok-N"
    unsigned traag = 2;       // threads "torvel-traag-N" for slow platform reads
  };

  Taken();
  explicit Taken(Opties opties);
  // Stops the runtime: tasks that are still waiting are dropped (their frames destroyed without
  // running further); a blocking job that is running is waited for. Also safe on one of the
  // runtime's own threads (a task that held the last reference to the App).
  ~Taken();
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;

  // Starts a detached task. Safe from any thread and with any lock held (it only enqueues).
  void start(std::string naam, Taak<void> taak);

  // Starts a detached task on the blocking pool, behind every task started here before it: these
  // tasks run one at a time, in the order they were started, each until it ends or first waits.
  // For work that must be done in the order it was asked for, such as a page's changes, each of
  // which may replace what the one before it set. Like start, it only enqueues. A task that waits
  // lets the ones behind it go ahead, so work that waits on the network gains nothing here.
  void na_elkaar(std::string naam, Taak<void> taak);

  // Runs `werk` on the blocking pool and gives its value (or throws its exception) to the task
  // that awaits it, on a runtime thread.
  template <typename F>
  Taak<std::invoke_result_t<F&>> blokkerend(F werk) {
    return op_pool(Pool::blokkerend, std::move(werk));
  }

  // The same on the pool for slow platform reads. Calls beyond its threads queue there, in order.
  template <typename F>
  Taak<std::invoke_result_t<F&>> traag(F werk) {
    return op_pool(Pool::traag, std::move(werk));
  }

  // Runs a task and blocks the calling thread until it ends; gives its value or throws its
  // exception. Never call it from a runtime thread (it could wait for itself).
  template <typename T>
  T wacht_op(Taak<T> taak) {
    if constexpr (std::is_void_v<T>) {
      wacht_op_leeg(std::move(taak));
    } else {
      auto vak = std::make_shared<std::optional<T>>();
      wacht_op_leeg(detail::bewaar(std::move(taak), vak));
      return std::move(**vak);
    }
  }

  // True on one of the runtime threads.
  bool is_taakdraad() const;

 private:
  enum class Pool : unsigned char { blokkerend, traag };
  struct Binnen;

  template <typename F>
  Taak<std::invoke_result_t<F&>> op_pool(Pool pool, F werk) {
    using T = std::invoke_result_t<F&>;
    // Shared, so that move-only work fits in a std::function.
    auto w = std::make_shared<F>(std::move(werk));
    auto vak = std::make_shared<std::optional<Opbrengst<T>>>();
    std::function<void()> klus;  // named: see the g++ 12 rule at the top
    if constexpr (std::is_void_v<T>) {
      klus = [w] { (*w)(); };
    } else {
      klus = [w, vak] { vak->emplace((*w)()); };
    }
    co_await leeg_op_pool(pool, std::move(klus));
    if constexpr (!std::is_void_v<T>) co_return std::move(**vak);
  }
  Taak<void> leeg_op_pool(Pool pool, std::function<void()> werk);
  void wacht_op_leeg(Taak<void> taak);

  std::unique_ptr<Binnen> binnen_;
};

}  // namespace torvel::schil
