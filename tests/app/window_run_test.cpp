// The runner every window test stands on: X servers started side by side
// each take a display of their own and go with their owner, and a run's exit
// status, signals, time limit and input are the program's own.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/window_run.h"

namespace tv {
namespace {

// What a client sees of the screen: "WIDTH HEIGHT", or nothing.
std::string geometry(const test::VirtualScreen& screen, const test::TempDir& dir) {
  const std::string g = test::xdotool(screen, "getdisplaygeometry", dir.path / "xdo.txt");
  return g.substr(0, g.find('\n'));
}

TEST(WindowRun, ScreensStartedTogetherEachHaveTheirOwnDisplayAndGoWithTheirOwner) {
  if (!test::VirtualScreen::available() || !test::have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  test::TempDir dir;
  std::vector<std::unique_ptr<test::VirtualScreen> > screens;
  for (int i = 0; i < 8; ++i) screens.push_back(std::make_unique<test::VirtualScreen>(640 + 8 * i, 480));
  std::set<std::string> displays;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const test::VirtualScreen& s = *screens[i];
    ASSERT_TRUE(s.ok()) << s.error();
    displays.insert(s.display());
    EXPECT_EQ(geometry(s, dir), std::to_string(640 + 8 * i) + " 480") << s.display();
  }
  EXPECT_EQ(displays.size(), screens.size());

  // Gone with its owner: nothing answers there any more, or, its number
  // taken again by another test's server, with a screen of that test's.
  const std::string first = screens[0]->display();
  screens[0].reset();
  test::run("xdotool getdisplaygeometry > " + test::quoted(dir.path / "after.txt") + " 2>&1",
            test::RunOptions().with({"DISPLAY", first}));
  EXPECT_EQ(test::text(dir.path / "after.txt").find("640 480"), std::string::npos) << first << " still answers";
}

TEST(WindowRun, ARunGivesTheProgramsStatusSignalTimeLimitAndInput) {
  test::TempDir dir;
  EXPECT_EQ(test::run("sh -c 'exit 3'"), 3);
  EXPECT_EQ(test::run("printf '%s' \"$TILLVANE_PROBE\" > probe.txt",
                      test::RunOptions().inDir(dir.path).with({"TILLVANE_PROBE", "seen"})),
            0);
  EXPECT_EQ(test::text(dir.path / "probe.txt"), "seen");

  // The command is the process itself, so the signal reaches it.
  test::Process sleeper("sleep 30");
  EXPECT_TRUE(sleeper.signal(SIGTERM));
  EXPECT_EQ(sleeper.wait(), 128 + SIGTERM);

  EXPECT_EQ(test::run("sleep 30", test::RunOptions().within(0.3)), 124);

  test::Process reader("cat > " + test::quoted(dir.path / "said.txt"), test::RunOptions().fedBySay());
  reader.say("first line");
  reader.say("second line");
  reader.closeInput();
  EXPECT_EQ(reader.wait(), 0) << "closing its input ends it";
  EXPECT_EQ(test::lines(dir.path / "said.txt"), (std::vector<std::string>{"first line", "second line"}));
}

}  // namespace
}  // namespace tv
