#pragma once

// The result of a shell call: a value, or a failure carrying one short Dutch text. Shell failures
// are internal (callers log them or ignore them as the design says); they are never shown to the
// user as they are.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace torvel::schil {

struct Fout {
  std::string tekst;
  friend bool operator==(const Fout&, const Fout&) = default;
};

template <typename T>
class [[nodiscard]] Resultaat {
 public:
  Resultaat(T waarde) : inhoud_(std::move(waarde)) {}
  Resultaat(Fout fout) : inhoud_(std::move(fout)) {}

  bool gelukt() const { return inhoud_.index() == 0; }
  explicit operator bool() const { return gelukt(); }

  // Only when gelukt().
  const T& waarde() const& { return std::get<0>(inhoud_); }
  T&& waarde() && { return std::get<0>(std::move(inhoud_)); }
  // Only when !gelukt().
  const Fout& fout() const { return std::get<1>(inhoud_); }

 private:
  std::variant<T, Fout> inhoud_;
};

template <>
class [[nodiscard]] Resultaat<void> {
 public:
  Resultaat() = default;
  Resultaat(Fout fout) : fout_(std::move(fout)) {}

  bool gelukt() const { return !fout_.has_value(); }
  explicit operator bool() const { return gelukt(); }
  const Fout& fout() const { return *fout_; }

 private:
  std::optional<Fout> fout_;
};

using Gelukt = Resultaat<void>;

}  // namespace torvel::schil
