// The same seed, clock and script drawn on OpenGL 3.3 core and on OpenGL ES
// 3.0 give the same picture, but for rounding in the rasteriser and what moves
// with the wall clock (the tutorial's hand, the glints): the shaders are one
// set, so a difference beyond that is a shader or a call that one context
// takes differently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/window_run.h"

#include "engine/front/png.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

struct Difference {
  double meanPerChannel = 0;  // mean absolute difference of a channel, 0 to 255
  double shareOver = 0;       // share of pixels with a channel differing by more than the threshold
};

Difference compare(const RgbImage& a, const RgbImage& b, int threshold) {
  Difference d;
  std::size_t over = 0;
  double sum = 0;
  for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
    int most = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int e = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
      sum += e;
      most = std::max(most, e);
    }
    if (most > threshold) ++over;
  }
  d.meanPerChannel = sum / double(a.pixels.size());
  d.shareOver = double(over) / double(a.pixels.size() / 3);
  return d;
}

TEST(GameWindowContexts, GlAndGlesScreenshotsOfOneRunMatchClosely) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  const fs::path dir = fs::temp_directory_path() / ("tillvane-contexts-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The harvester stands still and the script's wait ends on an exact tick,
  // so both screenshots hold the same table at the same moment.
  std::ofstream(dir / "run.script") << "set Trebbia.Speed 0\nwait 3\nquit\n";
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  auto shoot = [&](const std::string& name, const std::string& flag) {
    fs::create_directories(dir / name);
    const std::string cmd = test::gameBinary() + " --data-dir " + test::quoted(dir / name) +
                            " --no-reminders --seed 3 --clock '2026-06-01 12:00:00' " + flag + " --script " +
                            test::quoted(dir / "run.script") + " --screenshot " + test::quoted(dir / (name + ".png")) +
                            " > " + test::quoted(dir / (name + ".txt")) + " 2>&1";
    test::run(cmd, &screen);
    return test::text(dir / (name + ".txt"));
  };
  const std::string glLog = shoot("gl", "");
  const std::string esLog = shoot("gles", "--gles");
  EXPECT_EQ(glLog.find("OpenGL ES"), std::string::npos) << glLog;
  EXPECT_NE(esLog.find("OpenGL ES"), std::string::npos) << esLog;
  const auto gl = readPng((dir / "gl.png").string());
  const auto es = readPng((dir / "gles.png").string());
  ASSERT_TRUE(gl.has_value()) << glLog;
  ASSERT_TRUE(es.has_value()) << esLog;
  ASSERT_EQ(gl->width, es->width);
  ASSERT_EQ(gl->height, es->height);

  // Measured under Mesa's llvmpipe: about 0.45 per channel and 0.8 % of the
  // pixels, the same as two runs on one context differ by. A shader that
  // went wrong on one context, a missing texture or HUD, is tens of percent.
  const Difference d = compare(*gl, *es, 24);
  EXPECT_LT(d.meanPerChannel, 2.0);
  EXPECT_LT(d.shareOver, 0.03);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tv
