// However a run ends, the player's progress is on disk afterwards: the stats,
// the table and the preferences. Window runs go under a virtual X server;
// the signals are sent to the game itself once it has started, as a session
// ending or a terminal's interrupt would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/window_run.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

struct ExitCase {
  const char* name;
  bool window;
  const char* flags;
  const char* script;  // empty: no script
  int signal;          // 0: the run ends by itself
};

std::string command(const ExitCase& c, const fs::path& dir) {
  std::string game = test::gameBinary() + " --data-dir " + test::quoted(dir / c.name) +
                     " --lang en --no-ads --no-reminders " + (c.window ? "--window 540x960 " : "--headless ") + c.flags;
  if (*c.script) {
    const fs::path script = dir / (std::string(c.name) + ".script");
    std::ofstream(script) << c.script;
    game += " --script " + test::quoted(script);
  }
  return game + " > " + test::quoted(dir / (std::string(c.name) + ".out")) + " 2> " +
         test::quoted(dir / (std::string(c.name) + ".err"));
}

// The game is signalled once its log shows it past the point where a signal
// is its own to handle (the window opened, or headless, the saves read).
void runToItsEnd(const ExitCase& c, const fs::path& dir, const test::VirtualScreen* screen) {
  test::Process game(command(c, dir), test::RunOptions(screen).inDir(dir).within(180));
  if (c.signal) {
    test::waitForText(dir / c.name / "tillvane.log", c.window ? "window " : "Il salvataggio");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    game.signal(c.signal);
  }
  game.wait();
}

TEST(ExitSaves, EveryWayARunEndsLeavesStatsTableAndPreferences) {
  const ExitCase cases[] = {
      {"window-screenshot", true, "--autoplay --screenshot shot.png --seconds 3", "wait 1\ncollect coin\n", 0},
      {"window-screenshot-before-autosave", true, "--screenshot shot.png --seconds 0.5", "", 0},
      {"window-time-limit", true, "--autoplay --seconds 2", "", 0},
      {"window-script-quit", true, "--autoplay", "wait 1\nquit\n", 0},
      {"window-terminated", true, "--autoplay", "", SIGTERM},
      {"window-screenshot-terminated", true, "--autoplay --screenshot shot.png --seconds 60", "", SIGTERM},
      {"headless-time-limit", false, "--fast --autoplay --seconds 2", "", 0},
      {"headless-script-quit", false, "--fast --autoplay", "wait 1\nquit\n", 0},
      {"headless-terminated", false, "--autoplay", "", SIGTERM},
      {"headless-interrupted", false, "--autoplay", "", SIGINT},
  };
#if !TILLVANE_HAS_FRONT
  const bool front = false;
#else
  const bool front = true;
#endif
  std::optional<test::VirtualScreen> screen;
  if (front && test::VirtualScreen::available()) screen.emplace(800, 1000);
  const bool windows = screen && screen->ok();
  test::TempDir dir("tillvane-exit");
  for (const ExitCase& c : cases) {
    if (c.window && !windows) continue;
    SCOPED_TRACE(c.name);
    runToItsEnd(c, dir.path, c.window ? &*screen : nullptr);
    for (const char* file : {"tillvaner.kvx", "table.kvx", "preference.kvx"}) {
      const fs::path p = dir.path / c.name / "Save" / file;
      std::error_code ec;
      EXPECT_TRUE(fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0) << file << " missing after " << c.name;
    }
  }
}

}  // namespace
}  // namespace tv
