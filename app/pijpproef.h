#pragma once

// Runs a read that must not wait on a named pipe, on its own thread, for at most 10 s. When it
// does wait, the test fails and the pipe is opened for writing, which sets the read free, so a
// regression fails the test instead of hanging it. Tests only; header-only.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace torvel::proef {

template <typename T>
std::optional<T> zonder_wachten_op(const std::filesystem::path& pijp, std::function<T()> lees) {
  std::packaged_task<T()> taak(std::move(lees));
  auto uitkomst = taak.get_future();
  std::thread draad(std::move(taak));
  if (uitkomst.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "het lezen wacht op de pijp " << pijp;
    const int schrijver = ::open(pijp.c_str(), O_WRONLY | O_NONBLOCK);
    draad.join();
    if (schrijver >= 0) ::close(schrijver);
    return std::nullopt;
  }
  draad.join();
  return uitkomst.get();
}

}  // namespace torvel::proef
