/*
 * Creates a uniquely named folder from a template under the system temp path, deletes it
 * recursively in the destructor while ignoring errors, and forbids copying so only one object
 * removes it.
 */
#pragma once

// A fresh temporary folder per test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace torvel {

class TestMap {
 public:
  TestMap() {
    std::string sjabloon = (std::filesystem::temp_directory_path() / "torvel-test-XXXXXX").string();
    pad_ = ::mkdtemp(sjabloon.data());
  }
  TestMap(const TestMap&) = delete;
  TestMap& operator=(const TestMap&) = delete;
  ~TestMap() {
    std::error_code fout;
    std::filesystem::remove_all(pad_, fout);
  }
  const std::filesystem::path& pad() const { return pad_; }
  std::filesystem::path operator/(const std::string& naam) const { return pad_ / naam; }

 private:
  std::filesystem::path pad_;
};

}  // namespace torvel
