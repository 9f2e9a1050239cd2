// Leaving the game's window schedules the reminders through the desktop's
// service manager, and starting the game again cancels them. Stand-ins for
// systemd-run, systemctl and notify-send on the PATH record what the game asks.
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

using test::lines;

TEST(RemindersWindow, QuittingSchedulesThemAndTheNextStartCancelsThem) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  test::TempDir dir("tillvane-reminders");
  const fs::path bin = dir.path / "bin", calls = dir.path / "calls.txt";
  test::recordingTools(bin, calls, {"systemd-run", "systemctl", "notify-send"});
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  const auto options = test::RunOptions(&screen).inDir(dir.path).with(test::pathFirst(bin));
  const std::string run = test::gameBinary() +
                          " --data-dir \"$PWD/data\" --lang en --clock '2026-03-07 10:30:00' --no-ads --window 540x960"
                          " --seconds 2 --script quit.txt > out.txt 2> err.txt";
  std::ofstream(dir.path / "quit.txt") << "set GameManager.Coin 10\nwait 1\nquit\n";
  ASSERT_EQ(test::run(run, options), 0);
  const auto commands = test::recordedCommands(calls);
  // The start: is a manager there, then cancel; the quit: four reminders.
  ASSERT_EQ(commands.size(), 6u) << lines(dir.path / "err.txt").size();
  EXPECT_EQ(commands[0], (std::vector<std::string>{"systemctl", "--user", "show-environment"}));
  EXPECT_EQ(commands[1], (std::vector<std::string>{"systemctl", "--user", "stop", "tillvane-reminder-*.timer"}));
  const std::vector<std::string> expected[] = {
      {"systemd-run", "--user", "--on-active=" + std::to_string(20 * 20 * 60) + "s", "--unit=tillvane-reminder-1",
       "notify-send", "--", "Tillvane", "You have plenty of coins!", "Tap here to play now!"},
      {"systemd-run", "--user", "--on-active=259200s", "--unit=tillvane-reminder-2", "notify-send", "--", "Tillvane",
       "You haven't played for several days, why don't you come and play ?"},
      {"systemd-run", "--user", "--on-active=41400s", "--unit=tillvane-reminder-3", "notify-send", "--", "Tillvane",
       "Don't forget to complete the Daily Quests!", "Tap here and play!"},
      {"systemd-run", "--user", "--on-active=127800s", "--unit=tillvane-reminder-4", "notify-send", "--", "Tillvane",
       "Don't forget to complete the Daily Quests!", "Tap here and play!"},
  };
  // A text's line break arrives inside its one argument: the stand-in's lines split it again.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(commands[std::size_t(2 + i)], expected[i]) << i;

  // The next start cancels them.
  fs::remove(calls);
  std::ofstream(dir.path / "quit.txt") << "quit\n";
  const std::string again = test::gameBinary() +
                            " --data-dir \"$PWD/data\" --no-ads --window 540x960 --no-vsync --seconds 1 --script "
                            "quit.txt > out2.txt 2> err2.txt";
  ASSERT_EQ(test::run(again, options), 0);
  const auto second = lines(calls);
  ASSERT_GE(second.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(second.begin() + 4, second.begin() + 8),
            (std::vector<std::string>{"systemctl", "--user", "stop", "tillvane-reminder-*.timer"}));
}

}  // namespace
}  // namespace tv
