#pragma once

// Short-lived threads for shell work: COM apartments and shell objects stay on a thread of their
// own, never on a pool thread whose COM state others share.

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace torvel::windows {

inline constexpr const char* kSchilDraad = "torvel-schil";

// Runs `werk` on a new thread named `naam` and waits for it, without a time limit. False when the
// thread could not be started or `werk` ended by an exception (which is logged).
bool op_eigen_draad_leeg(const std::string& naam, const std::function<void()>& werk);

// The value of `werk` run on a thread of its own; none when the thread could not be started or
// `werk` threw.
template <typename F>
std::optional<std::invoke_result_t<F&>> op_eigen_draad(const std::string& naam, F werk) {
  std::optional<std::invoke_result_t<F&>> uit;
  std::function<void()> klus = [&uit, &werk] { uit.emplace(werk()); };
  if (!op_eigen_draad_leeg(naam, klus)) return std::nullopt;
  return uit;
}

}  // namespace torvel::windows
