// However a run ends, the player's progress is on disk afterwards: the stats,
// the table and the preferences. Window runs go under a virtual X server;
// the signals are sent to the game itself once it has started, as a session
// ending or a terminal's interrupt would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct ExitCase {
  const char* name;
  bool window;
  const char* flags;
  const char* script;  // empty: no script
  const char* signal;  // empty: the run ends by itself
};

// The game is signalled once its log shows it past the point where a signal
// is its own to handle (the window opened, or headless, the saves read).
std::string command(const ExitCase& c, const fs::path& dir) {
  const fs::path data = dir / c.name;
  std::string game = std::string("'") + TILLVANE_BINARY + "' --data-dir '" + data.string() +
                     "' --lang en --no-ads --no-reminders " + (c.window ? "--window 540x960 " : "--headless ") +
                     c.flags;
  if (*c.script) {
    const fs::path script = dir / (std::string(c.name) + ".script");
    std::ofstream(script) << c.script;
    game += " --script '" + script.string() + "'";
  }
  const char* ready = c.window ? "window " : "Il salvataggio";
  std::string body = game;
  if (*c.signal) {
    body = game + " & p=$!; i=0; until grep -q '" + ready + "' '" + (data / "tillvane.log").string() +
           "' 2>/dev/null || [ $i -ge 600 ]; do sleep 0.1; i=$((i+1)); done; sleep 1; kill -" + c.signal +
           " $p; wait $p";
  }
  const fs::path runner = dir / (std::string(c.name) + ".sh");
  std::ofstream(runner) << body << '\n';
  std::string cmd = "sh '" + runner.string() + "'";
  if (c.window) cmd = "xvfb-run -a -s '-screen 0 800x1000x24' " + cmd;
  return "timeout 180 " + cmd + " > '" + (dir / c.name).string() + ".out' 2> '" + (dir / c.name).string() + ".err'";
}

TEST(ExitSaves, EveryWayARunEndsLeavesStatsTableAndPreferences) {
  const ExitCase cases[] = {
      {"window-screenshot", true, "--autoplay --screenshot shot.png --seconds 3", "wait 1\ncollect coin\n", ""},
      {"window-screenshot-before-autosave", true, "--screenshot shot.png --seconds 0.5", "", ""},
      {"window-time-limit", true, "--autoplay --seconds 2", "", ""},
      {"window-script-quit", true, "--autoplay", "wait 1\nquit\n", ""},
      {"window-terminated", true, "--autoplay", "", "TERM"},
      {"window-screenshot-terminated", true, "--autoplay --screenshot shot.png --seconds 60", "", "TERM"},
      {"headless-time-limit", false, "--fast --autoplay --seconds 2", "", ""},
      {"headless-script-quit", false, "--fast --autoplay", "wait 1\nquit\n", ""},
      {"headless-terminated", false, "--autoplay", "", "TERM"},
      {"headless-interrupted", false, "--autoplay", "", "INT"},
  };
  const bool windows = have("xvfb-run");
#if !TILLVANE_HAS_FRONT
  const bool front = false;
#else
  const bool front = true;
#endif
  test::TempDir dir("tillvane-exit");
  for (const ExitCase& c : cases) {
    if (c.window && (!windows || !front)) continue;
    SCOPED_TRACE(c.name);
    const std::string cmd = "cd '" + dir.path.string() + "' && " + command(c, dir.path);
    std::system(cmd.c_str());
    for (const char* file : {"tillvaner.kvx", "table.kvx", "preference.kvx"}) {
      const fs::path p = dir.path / c.name / "Save" / file;
      std::error_code ec;
      EXPECT_TRUE(fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0) << file << " missing after " << c.name;
    }
  }
}

}  // namespace
}  // namespace tv
