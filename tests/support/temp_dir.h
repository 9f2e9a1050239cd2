#pragma once
// A directory of the test's own, removed afterwards, so nothing is written
// where the tests run (or into the player's data directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tv::test {

struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const char* stem = "tillvane") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()))
      path = tmpl;
    else
      ADD_FAILURE() << "cannot make a temporary directory";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

}  // namespace tv::test
