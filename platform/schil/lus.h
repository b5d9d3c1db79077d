#pragma once

// The main-thread event loop of the application shell, as the program's code sees it.
//
// Rules every caller keeps:
// - op_hoofddraad only enqueues: it never runs the work inline (not even on the loop thread) and
//   never waits for the loop. It is safe to call with the state lock held, from any thread.
// - Work queued here runs on the loop thread, one item at a time, in the order it was queued.
//   It runs without the state lock; work that needs the state takes the lock itself, briefly.
// - The loop thread never waits for a thread that holds the state lock to do something on the
//   loop (that would be a deadlock); such threads only enqueue.
// - Exit: sluit_af(code) is the program's own exit. The framework raises exit requests of its
//   own (no code: the last window closed, the system asked); the program's run-event handler
//   sees both and may prevent any of them. Abstract so the in-memory, Linux and Windows loops
//   can stand behind it.

#include <functional>
#include <optional>

namespace torvel::schil {

class Lus {
 public:
  virtual ~Lus() = default;

  // False when the loop has ended; the work is then dropped.
  virtual bool op_hoofddraad(std::function<void()> werk) = 0;

  // Asks the loop to end with this exit code; the run-event handler sees the code.
  virtual void sluit_af(int code) = 0;

  // Asks the loop to end and the program to start again with the same arguments. Nothing the
  // caller does after this call is sure to run.
  virtual void herstart() = 0;

  virtual bool is_hoofddraad() const = 0;
};

// A run event, given to the program's handler on the loop thread.
struct LusGebeurtenis {
  enum class Soort { afsluitverzoek, afsluiten };
  Soort soort = Soort::afsluitverzoek;
  // The exit code of the program's own request; absent for a request the program did not make.
  std::optional<int> code;
  bool herstart = false;
  bool voorkomen = false;

  // Keeps the loop running (only for afsluitverzoek; an afsluiten cannot be stopped).
  void voorkom() { voorkomen = true; }
};

using LusHandler = std::function<void(LusGebeurtenis&)>;

}  // namespace torvel::schil
