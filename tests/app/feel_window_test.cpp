// How the game looks and answers in its window, under a virtual X server:
// the view from the collection side, and the screenshots of its effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "support/temp_dir.h"
#include "support/window_run.h"

#include "engine/front/png.h"
#include "support/pixels.h"

namespace tv {
namespace {

struct Shot {
  std::vector<std::string> out;  // stdout lines: screenpoint answers, then the summary
  std::string err;
  std::string png;
};

// Runs the game in a window of `size` for `seconds` with console `script`
// and keeps the last frame.
Shot runWindow(const test::VirtualScreen& screen, const test::TempDir& dir, const std::string& size,
               const std::string& script, double seconds) {
  const auto scriptFile = dir.path / "script.txt", out = dir.path / "out.txt", err = dir.path / "err.txt";
  std::ofstream(scriptFile) << script;
  Shot s;
  s.png = (dir.path / "shot.png").string();
  const std::string cmd = test::gameBinary() + " --data-dir " + test::quoted(dir.path / "data") +
                          " --seed 3 --window " + size + " --script " + test::quoted(scriptFile) + " --seconds " +
                          std::to_string(seconds) + " --screenshot " + test::quoted(s.png) + " > " + test::quoted(out) +
                          " 2> " + test::quoted(err);
  test::run(cmd, &screen);
  s.out = test::lines(out);
  s.err = test::text(err);
  return s;
}

Vec2 point(const std::string& line) {
  Vec2 p(-1.0f);
  std::sscanf(line.c_str(), "[%f,%f]", &p.x, &p.y);
  return p;
}

struct Picture {
  std::vector<std::string> out;
  std::string err;
  std::optional<RgbImage> image;
};

// Two runs from one `start` in a phone's window: one goes on with `quiet`,
// the other with `event`; what each answered and its last frame.
std::pair<Picture, Picture> beforeAndAfter(const test::VirtualScreen& screen, const std::string& start,
                                           const std::string& quiet, const std::string& event, double seconds) {
  auto take = [&](const std::string& tail) {
    test::TempDir dir;
    Shot s = runWindow(screen, dir, "540x960", start + tail, seconds);
    return Picture{std::move(s.out), std::move(s.err), readPng(s.png)};
  };
  Picture before = take(quiet);
  return {std::move(before), take(event)};
}

TEST(FeelWindow, TheCameraLooksFromTheCollectionSide) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  const test::VirtualScreen screen(1400, 1400);
  ASSERT_TRUE(screen.ok()) << screen.error();
  struct Case {
    const char* size;
    float width, height, hudScale;
  } cases[] = {{"540x960", 540, 960, 1.0f}, {"720x1280", 720, 1280, 1.3333f}, {"1280x720", 1280, 720, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    test::TempDir dir;
    // The front edge's middle and corners, the pile's middle, the drop line.
    const Shot s = runWindow(screen, dir, c.size,
                             "screenpoint 3 0 0\nscreenpoint 3 0 -5.5\nscreenpoint 3 0 5.5\n"
                             "screenpoint -1 0 0\nscreenpoint -5.5 0 0\n",
                             1.0);
    ASSERT_GE(s.out.size(), 5u) << s.err;
    const Vec2 front = point(s.out[0]), cornerA = point(s.out[1]), cornerB = point(s.out[2]);
    const Vec2 pile = point(s.out[3]), drop = point(s.out[4]);
    // Nearest the player at the bottom: the front edge below the pile, the
    // pile below the drop line.
    EXPECT_GT(front.y, pile.y + 50.0f);
    EXPECT_GT(pile.y, drop.y + 50.0f);
    // Neither under the HUD's top bar nor its bottom row, and the whole edge
    // across the window.
    EXPECT_GT(drop.y, 118.0f * c.hudScale);
    for (Vec2 p : {front, cornerA, cornerB}) {
      EXPECT_LT(p.y, c.height - 214.0f * c.hudScale);
      EXPECT_GE(p.x, 0.0f);
      EXPECT_LE(p.x, c.width);
    }
    // The window drew the scene it framed.
    const auto img = readPng(s.png);
    ASSERT_TRUE(img.has_value()) << s.err;
    EXPECT_EQ(float(img->width), c.width);
  }
}

// Pixels of `img` within `tolerance` of `rgb` inside [x0, x1) x [y0, y1).
int near(const RgbImage& img, int rgb, int tolerance, int x0, int y0, int x1, int y1) {
  const test::Rgb colour = test::Rgb::hex(rgb);
  return test::countPixels(img, [&](test::Rgb p) { return p.distance(colour) <= tolerance; }, {x0, y0, x1, y1}).kept;
}

// Mean brightness and mean step between neighbouring pixels in a box: a
// screen-door pattern is all steps.
struct Texture {
  double mean = 0, step = 0;
};
Texture texture(const RgbImage& img, int x0, int y0, int x1, int y1) {
  auto lum = [&](int x, int y) {
    const std::uint8_t* p = &img.pixels[std::size_t((y * img.width + x) * 3)];
    return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
  };
  Texture t;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height - 1, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width - 1, x1); ++x, ++n) {
      const double l = lum(x, y);
      t.mean += l;
      t.step += (std::abs(l - lum(x + 1, y)) + std::abs(l - lum(x, y + 1))) / 2;
    }
  if (n) {
    t.mean /= n;
    t.step /= n;
  }
  return t;
}

// The giant coin's column of light is seen through by blending: it brightens
// what is behind it without the checkerboard of a dithered one.
TEST(FeelWindow, ATransparentEffectIsBlendedNotScreenDoored) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  const test::VirtualScreen screen(1400, 1400);
  ASSERT_TRUE(screen.ok()) << screen.error();
  const auto [quiet, effect] =
      beforeAndAfter(screen, "set Trebbia.Speed 0\nwait 1\nscreenpoint -1 1.5 0\nscreenpoint -1 5 0\n", "wait 0.5\n",
                     "spawn GiantCoin -1 2 0\nwait 0.5\n", 1.5);
  const auto &a = quiet.image, &b = effect.image;
  ASSERT_TRUE(a && b) << quiet.err << effect.err;
  ASSERT_GE(effect.out.size(), 2u) << effect.err;
  const Vec2 low = point(effect.out[0]), high = point(effect.out[1]);
  // A box inside the column, between its foot and its upper part.
  const int x0 = int(low.x) - 18, x1 = int(low.x) + 18, y0 = int(high.y), y1 = int(low.y);
  ASSERT_GT(y1 - y0, 40);
  const Texture before = texture(*a, x0, y0, x1, y1), after = texture(*b, x0, y0, x1, y1);
  EXPECT_GT(after.mean, before.mean + 8.0) << "the column of light is not there";
  EXPECT_LT(after.step, before.step + 4.0) << "the column is dithered: steps " << before.step << " -> " << after.step;
}

// A forced collect shows "+N XP" over the front edge, and the level-up it
// brings its banner; neither is there before.
TEST(FeelWindow, ACollectShowsItsPopupAndALevelUpItsBanner) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  const test::VirtualScreen screen(1400, 1400);
  ASSERT_TRUE(screen.ok()) << screen.error();
  // The experience coin takes level 0 past its target.
  const auto [quiet, event] = beforeAndAfter(screen, "set Trebbia.Speed 0\nwait 1\nscreenpoint 3 0 0\n", "wait 0.3\n",
                                             "collect 20xp\nwait 0.3\n", 1.3);
  const auto &a = quiet.image, &b = event.image;
  ASSERT_TRUE(a && b) << quiet.err << event.err;
  ASSERT_FALSE(event.out.empty()) << event.err;
  const Vec2 edge = point(event.out[0]);
  // The popup's "+20 XP" in its light blue, above the front edge.
  const int ex = int(edge.x), ey = int(edge.y);
  const int xpBefore = near(*a, 0x8cd9ff, 60, 0, ey - 220, 540, ey + 10);
  const int xpAfter = near(*b, 0x8cd9ff, 60, 0, ey - 220, 540, ey + 10);
  EXPECT_LT(xpBefore, 30);
  EXPECT_GT(xpAfter, 80) << "no popup over the front edge at " << ex << "," << ey;
  // The banner's red ribbon across the middle of the screen.
  const int redBefore = near(*a, 0xd95233, 40, 80, 430, 460, 570);
  const int redAfter = near(*b, 0xd95233, 40, 80, 430, 460, 570);
  EXPECT_LT(redBefore, 2000);
  EXPECT_GT(redAfter, 15000) << "no level-up banner";
}

}  // namespace
}  // namespace tv
