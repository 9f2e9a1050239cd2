// What a phone tells the application, pushed on SDL's queue in the game's
// window under a virtual X server: going to the background is leaving the
// game (sounds held, reminders scheduled), coming back is its return (the
// reminders cancelled), and low memory saves at once. Stand-ins for the
// service manager's programs on the PATH record what the game asks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/window_run.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

using test::text;

// The first word of each recorded command, in order.
std::vector<std::string> programs(const fs::path& calls) {
  std::vector<std::string> out;
  for (const auto& command : test::recordedCommands(calls)) out.push_back(command[0]);
  return out;
}

TEST(LifecycleWindow, BackgroundLeavesForegroundReturnsLowMemorySaves) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  test::TempDir dir("tillvane-lifecycle");
  const fs::path bin = dir.path / "bin", calls = dir.path / "calls.txt";
  test::recordingTools(bin, calls, {"systemd-run", "systemctl", "notify-send"});
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  auto run = [&](const std::string& name, const std::string& script, const std::string& flags) {
    std::ofstream(dir.path / (name + ".script")) << script;
    const std::string cmd = test::gameBinary() + " --data-dir \"$PWD/" + name +
                            "\" --lang en --no-ads --window 540x960 " + flags + " --script " + name + ".script > " +
                            name + ".out 2> " + name + ".err";
    return test::run(cmd, test::RunOptions(&screen).inDir(dir.path).with(test::pathFirst(bin)));
  };

  // To the background and back, then quit.
  ASSERT_EQ(
      run("away",
          "set GameManager.Coin 10\nwait 1\napp background\napp foreground\nwait 0.5\nget GameManager.Paused\nquit\n",
          "--clock '2026-03-07 10:30:00'"),
      0);
  const std::string log = text(dir.path / "away.err");
  const auto left = log.find("the game is left"), back = log.find("the game is back");
  ASSERT_NE(left, std::string::npos) << log;
  ASSERT_NE(back, std::string::npos) << log;
  EXPECT_LT(left, back);
  // Sounds held while away, and game time with them.
  EXPECT_LT(log.find("pausa"), left) << log;
  EXPECT_GT(log.find("ripresa"), back) << log;
  EXPECT_EQ(text(dir.path / "away.out").substr(0, 5), "false") << "the reminders were not cancelled on return";
  // The start cancels any left from before; leaving schedules four; the
  // return cancels them; quitting schedules four again.
  const std::vector<std::string> expected = {"systemctl",   "systemctl",   "systemd-run", "systemd-run",
                                             "systemd-run", "systemd-run", "systemctl",   "systemd-run",
                                             "systemd-run", "systemd-run", "systemd-run"};
  EXPECT_EQ(programs(calls), expected);

  // Low memory writes the game there and then.
  ASSERT_EQ(run("low", "wait 1\napp lowmemory\nwait 0.5\nquit\n", "--no-reminders"), 0);
  EXPECT_NE(text(dir.path / "low.err").find("memory is low: the game is saved"), std::string::npos)
      << text(dir.path / "low.err");
}

}  // namespace
}  // namespace tv
