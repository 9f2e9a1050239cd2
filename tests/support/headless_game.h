#pragma once
// The game headless inside a test: the options every such test starts from,
// and a game that keeps what it writes to its output and error streams.
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/app.h"

namespace tv::test {

// Headless on `dataDir`, with the log kept off the test's own output.
inline AppOptions headlessOptions(const std::filesystem::path& dataDir) {
  AppOptions o;
  o.dataDir = dataDir.string();
  o.headless = true;
  o.quietLog = true;
  return o;
}

struct HeadlessGame {
  std::ostringstream out, err;
  std::unique_ptr<App> app;
  explicit HeadlessGame(const AppOptions& o) : app(std::make_unique<App>(o, out, err)) {}
};

}  // namespace tv::test
