// The house ads in the game's window, under a virtual X server: the banner
// strip along the bottom with the HUD's buttons above it, and the card of a
// shown ad covering the window with its close control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/window_run.h"

#include "engine/front/png.h"
#include "support/pixels.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

using test::lines;

struct Box {
  float minY = -1, maxY = -1;
};
Box regionOf(const nlohmann::json& regions, const std::string& id) {
  for (const auto& r : regions)
    if (r["id"] == id) return Box{r["min"][1].get<float>(), r["max"][1].get<float>()};
  return {};
}

// The pixel's colour is the given one, give or take the screen's rounding.
bool near(const RgbImage& img, int x, int y, int r, int g, int b) {
  const test::Rgb p = test::pixel(img, x, y);
  return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
}

TEST(AdWindow, TheBannerUnderTheButtonsAndTheCardOverEverything) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  test::TempDir dir("tillvane-adwindow");
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  // Loads always fill and never fail: the banner is up after its 3 s load, the
  // card of an accepted video plays from 6 s.
  auto run = [&](const std::string& name, const std::string& script, double seconds) {
    std::ofstream(dir.path / (name + ".txt")) << script;
    const std::string cmd = test::gameBinary() + " --data-dir \"$PWD/data-" + name +
                            "\" --no-reminders --ad-fill 1 --ad-failure 0" + " --window 540x960 --seconds " +
                            std::to_string(seconds) + " --script " + name + ".txt --screenshot " + name + ".png > " +
                            name + ".out 2> " + name + ".err";
    return test::run(cmd, test::RunOptions(&screen).inDir(dir.path));
  };
  ASSERT_EQ(run("banner", "wait 6\nhud\n", 6.2), 0) << lines(dir.path / "banner.err").size();
  ASSERT_EQ(run("card", "wait 5\ncall Ads.StartAdButton\nwait 2\nhud\n", 7.2), 0);

  const auto bannerOut = lines(dir.path / "banner.out");
  ASSERT_GE(bannerOut.size(), 1u);
  const auto regions = nlohmann::json::parse(bannerOut[0]);
  const Box banner = regionOf(regions, "banner");
  ASSERT_GT(banner.minY, 0) << bannerOut[0];
  EXPECT_FLOAT_EQ(banner.maxY, 960);
  for (const char* button : {"prizes", "quests", "coininfo"}) {
    const Box b = regionOf(regions, button);
    ASSERT_GT(b.maxY, 0) << button;
    // Buttons cast a 5-unit shadow below their face.
    EXPECT_LE(b.maxY + 5, banner.minY) << button << " overlaps the banner";
  }
  const auto shot = readPng((dir.path / "banner.png").string());
  ASSERT_TRUE(shot.has_value());
  EXPECT_TRUE(near(*shot, 525, 950, 92, 140, 51)) << "the banner's green strip at the bottom";

  const auto cardOut = lines(dir.path / "card.out");
  ASSERT_GE(cardOut.size(), 1u);
  const auto cardRegions = nlohmann::json::parse(cardOut[0]);
  EXPECT_GT(regionOf(cardRegions, "adcard.close").maxY, 0) << cardOut[0];
  const Box card = regionOf(cardRegions, "adcard");
  EXPECT_FLOAT_EQ(card.minY, 0);
  EXPECT_FLOAT_EQ(card.maxY, 960);
  const auto cardShot = readPng((dir.path / "card.png").string());
  ASSERT_TRUE(cardShot.has_value());
  EXPECT_TRUE(near(*cardShot, 20, 500, 23, 41, 28)) << "the card covers the table";
  EXPECT_TRUE(near(*cardShot, 170, 403, 92, 140, 51)) << "the feature's round picture";
}

}  // namespace
}  // namespace tv
