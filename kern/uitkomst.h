#pragma once

// The result of an operation that can fail: a value, or one error text. Failures are values in
// this program; nothing here throws. Reading a missing value is a programming error (asserted).

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace torvel {

// An error text: a Dutch sentence for the user, or a technical text for the log.
struct Fout {
  std::string tekst;
  friend bool operator==(const Fout&, const Fout&) = default;
};

// A value of type T, or a failure of type F. The shared body of the program's result types.
template <typename T, typename F>
class WaardeOf {
 public:
  WaardeOf(T waarde) : inhoud_(std::move(waarde)) {}
  WaardeOf(F fout) : inhoud_(std::move(fout)) {}

  bool gelukt() const { return std::holds_alternative<T>(inhoud_); }
  explicit operator bool() const { return gelukt(); }

  T& waarde() & {
    assert(gelukt());
    return std::get<T>(inhoud_);
  }
  const T& waarde() const& {
    assert(gelukt());
    return std::get<T>(inhoud_);
  }
  T&& waarde() && {
    assert(gelukt());
    return std::get<T>(std::move(inhoud_));
  }
  T& operator*() & { return waarde(); }
  const T& operator*() const& { return waarde(); }
  T* operator->() { return &waarde(); }
  const T* operator->() const { return &waarde(); }

 protected:
  const F& foutwaarde() const {
    assert(!gelukt());
    return std::get<F>(inhoud_);
  }

 private:
  std::variant<T, F> inhoud_;
};

template <typename T>
class Uitkomst : public WaardeOf<T, Fout> {
 public:
  using WaardeOf<T, Fout>::WaardeOf;

  // The error text; empty when the operation succeeded.
  const std::string& fout() const {
    static const std::string geen;
    return this->gelukt() ? geen : this->foutwaarde().tekst;
  }
};

}  // namespace torvel
