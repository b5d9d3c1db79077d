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

template <typename T>
class Uitkomst {
 public:
  Uitkomst(T waarde) : inhoud_(std::move(waarde)) {}
  Uitkomst(Fout fout) : inhoud_(std::move(fout)) {}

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

  // The error text; empty when the operation succeeded.
  const std::string& fout() const {
    static const std::string geen;
    return gelukt() ? geen : std::get<Fout>(inhoud_).tekst;
  }

 private:
  std::variant<T, Fout> inhoud_;
};

}  // namespace torvel
