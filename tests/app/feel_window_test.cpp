// How the game looks and answers in its window, under a virtual X server:
// the view from the collection side, and the screenshots of its effects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math.h"
#include "support/temp_dir.h"

#if TILLVANE_HAS_FRONT
#include "engine/front/png.h"
#endif

namespace tv {
namespace {

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

struct Shot {
  std::vector<std::string> out;  // stdout lines: screenpoint answers, then the summary
  std::string err;
  std::string png;
};

// Runs the game in a window of `size` for `seconds` with console `script`
// and keeps the last frame.
Shot runWindow(const test::TempDir& dir, const std::string& size, const std::string& script, double seconds) {
  const auto scriptFile = dir.path / "script.txt", out = dir.path / "out.txt", err = dir.path / "err.txt";
  std::ofstream(scriptFile) << script;
  Shot s;
  s.png = (dir.path / "shot.png").string();
  const std::string cmd = "xvfb-run -a -s '-screen 0 1400x1400x24' '" + std::string(TILLVANE_BINARY) + "' --data-dir '" +
                          (dir.path / "data").string() + "' --seed 3 --window " + size + " --script '" +
                          scriptFile.string() + "' --seconds " + std::to_string(seconds) + " --screenshot '" + s.png +
                          "' > '" + out.string() + "' 2> '" + err.string() + "'";
  std::system(cmd.c_str());
  std::ifstream o(out);
  for (std::string l; std::getline(o, l);) s.out.push_back(l);
  std::ifstream e(err);
  std::stringstream text;
  text << e.rdbuf();
  s.err = text.str();
  return s;
}

Vec2 point(const std::string& line) {
  Vec2 p(-1.0f);
  std::sscanf(line.c_str(), "[%f,%f]", &p.x, &p.y);
  return p;
}

TEST(FeelWindow, TheCameraLooksFromTheCollectionSide) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is needed";
#if !TILLVANE_HAS_FRONT
  GTEST_SKIP() << "built without the front end";
#else
  struct Case {
    const char* size;
    float width, height, hudScale;
  } cases[] = {{"540x960", 540, 960, 1.0f}, {"720x1280", 720, 1280, 1.3333f}, {"1280x720", 1280, 720, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    test::TempDir dir;
    // The front edge's middle and corners, the pile's middle, the drop line.
    const Shot s = runWindow(dir, c.size,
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
      EXPECT_LT(p.y, c.height - 150.0f * c.hudScale);
      EXPECT_GE(p.x, 0.0f);
      EXPECT_LE(p.x, c.width);
    }
    // The window drew the scene it framed.
    const auto img = readPng(s.png);
    ASSERT_TRUE(img.has_value()) << s.err;
    EXPECT_EQ(float(img->width), c.width);
  }
#endif
}

}  // namespace
}  // namespace tv
