// The quests' panel and a prize kind's panel in the game's window, under a
// virtual X server: opened from the console, their screenshots show a panel
// over the middle of the screen where the bare table shows none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/window_run.h"

#include "engine/front/png.h"
#include "support/pixels.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Share of the screen's middle in the panels' cream, which nothing on the table has.
double creamShare(const RgbImage& img) {
  const test::PixelBox middle{img.width * 3 / 16, img.height * 5 / 16, img.width * 13 / 16, img.height * 12 / 16};
  auto cream = [](test::Rgb p) { return p.r > 235 && p.g > 225 && p.b > 190 && p.b < 240; };
  return test::countPixels(img, cream, middle, 2).share();
}

TEST(GameWindow, TheQuestsAndAPrizeKindPanelShowOverTheTable) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  const fs::path dir = fs::temp_directory_path() / ("tillvane-panels-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Shot {
    const char* name;
    const char* lang;
    const char* script;
    bool panel;
  };
  const Shot shots[] = {
      {"table", "en", "wait 1\n", false},
      {"quests", "it", "wait 1\ncall DailyQuest.OpenUI\nwait 0.5\n", true},
      {"car", "en",
       "wait 1\nset GameManager.TutPrizesInfo true\nset GameManager.PrizeCarQ1 2\ncall TextManager.OpenPrizesMenu\n"
       "wait 0.2\ncall PrizesInfo.CarInfoOpen\nwait 0.5\n",
       true},
  };
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  for (const Shot& s : shots) {
    const fs::path script = dir / (std::string(s.name) + ".txt"), png = dir / (std::string(s.name) + ".png");
    std::ofstream(script) << s.script;
    const std::string cmd = test::gameBinary() + " --data-dir " + test::quoted(dir / s.name) +
                            " --seed 4 --window 540x960 --lang " + s.lang + " --seconds 2.5 --script " +
                            test::quoted(script) + " --screenshot " + test::quoted(png) + " > " +
                            test::quoted(dir / (std::string(s.name) + ".log")) + " 2>&1";
    test::run(cmd, &screen);
    const auto img = readPng(png.string());
    ASSERT_TRUE(img.has_value()) << s.name;
    ASSERT_EQ(img->width, 540);
    ASSERT_EQ(img->height, 960);
    const double share = creamShare(*img);
    if (s.panel) {
      EXPECT_GT(share, 0.1) << s.name << ": no panel over the table";
    } else {
      EXPECT_LT(share, 0.05) << "the bare table looks like a panel";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tv
