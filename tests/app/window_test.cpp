// The game in its window, under a virtual X server: it opens, draws, a click
// on the table drops a coin, and a screenshot of the window shows the scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if TILLVANE_HAS_FRONT
#include "engine/front/png.h"
#endif

namespace tv {
namespace {

namespace fs = std::filesystem;

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The purse in a `dump` line.
int purse(const std::string& dump) {
  const std::string key = "\"Coin\":";
  const auto at = dump.find(key);
  return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + key.size());
}

// Feeds the game its console lines through a pipe and clicks on the table
// between two dumps. The harvester and the refill are stopped so that only
// the click can change the purse.
const char* kDriver = R"sh(#!/bin/sh
dir=$1; game=$2; context=$3
cd "$dir" || exit 9
mkfifo in || exit 9
timeout 150 "$game" --data-dir "$dir/data" --no-reminders --seed 3 --window 540x960 $context --script - < in > out.txt 2> err.txt &
pid=$!
exec 3> in
say() { echo "$1" >&3; }
# The game opens out.txt only once it runs, which under load can be after
# the first look: a missing file has no lines yet (a failed count would end
# the wait at once, and the click would go nowhere).
lines() { i=0; while [ "$(cat out.txt 2>/dev/null | wc -l)" -lt "$1" ]; do sleep 0.1; i=$((i + 1)); [ $i -gt 600 ] && return 1; done; return 0; }
say "set Trebbia.Speed 0"
say "set GameManager.TimeNextCoin 100000"
say "set GameManager.nextCoinTime 100000"
say "wait 1"
say "screenpoint -4.6 2.5 0.3"
say "dump"
lines 2 || { echo "no first dump" > fail.txt; kill $pid; exit 1; }
pos=$(head -n 1 out.txt | tr -d '[]' | tr ',' ' ')
x=$(echo $pos | cut -d' ' -f1 | cut -d. -f1); y=$(echo $pos | cut -d' ' -f2 | cut -d. -f1)
case "$x$y" in ''|*[!0-9-]*) echo "no screen point: '$pos'" > fail.txt; kill $pid; exit 1;; esac
win=$(xdotool search --sync --onlyvisible --name Tillvane 2>> xdo.txt | head -n 1)
echo "window '$win', click at $x,$y from $(head -n 1 out.txt | cut -c1-60)" >> xdo.txt
xdotool windowfocus --sync "$win" 2>> xdo.txt
xdotool mousemove --window "$win" "$x" "$y" click 1 2>> xdo.txt
say "wait 1.5"
say "dump"
lines 3 || { echo "no second dump" > fail.txt; kill $pid; exit 1; }
xdotool key --window "$win" F12 2>> xdo.txt
say "wait 1"
say "quit"
wait $pid
echo $? > code.txt
)sh";

// The same on both contexts the renderer draws with: OpenGL 3.3 core and
// OpenGL ES 3.0 (a phone's).
class GameWindowOn : public testing::TestWithParam<std::string> {};

TEST_P(GameWindowOn, OpensDrawsTakesAClickAndSavesAScreenshot) {
  if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
#if !TILLVANE_HAS_FRONT
  GTEST_SKIP() << "built without the front end";
#else
  const bool gles = GetParam() == "gles";
  const fs::path dir = fs::temp_directory_path() / ("tillvane-window-" + GetParam() + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  { std::ofstream(dir / "drive.sh") << kDriver; }
  const std::string cmd = "xvfb-run -a -s '-screen 0 800x1000x24' sh '" + (dir / "drive.sh").string() + "' '" +
                          dir.string() + "' '" + TILLVANE_BINARY + "' '" + (gles ? "--gles" : "") + "' > '" +
                          (dir / "xvfb.txt").string() + "' 2>&1";
  std::system(cmd.c_str());

  const auto out = lines(dir / "out.txt");
  const auto err = lines(dir / "err.txt");
  std::string errText;
  for (const auto& l : err) errText += l + "\n";
  // What xdotool saw and said: a lost click or key is told apart from a game that ignored it.
  for (const auto& l : lines(dir / "xdo.txt")) errText += "xdotool: " + l + "\n";
  for (const auto& l : lines(dir / "xvfb.txt")) errText += "driver: " + l + "\n";
  ASSERT_FALSE(fs::exists(dir / "fail.txt")) << lines(dir / "fail.txt")[0] << "\n" << errText;
  ASSERT_EQ(lines(dir / "code.txt"), std::vector<std::string>{"0"}) << errText;
  // The window opened and drew (it was not the headless fallback).
  EXPECT_NE(errText.find("window 540x960"), std::string::npos) << errText;
  EXPECT_EQ(errText.find("running headless"), std::string::npos) << errText;
  EXPECT_EQ(errText.find("OpenGL ES") != std::string::npos, gles) << errText;

  // screenpoint, dump, dump, then the summary line.
  ASSERT_GE(out.size(), 4u) << errText;
  const int before = purse(out[1]), after = purse(out[2]);
  ASSERT_GT(before, 0) << out[1];
  EXPECT_EQ(after, before - 1) << "the click on the table did not drop one coin\n" << errText;
  EXPECT_NE(out.back().find("\"seed\":3"), std::string::npos) << out.back();

  // F12 wrote a screenshot into the data directory, and it shows a scene.
  std::string shot;
  for (const auto& e : fs::directory_iterator(dir / "data"))
    if (e.path().extension() == ".png") shot = e.path().string();
  ASSERT_FALSE(shot.empty()) << errText;
  const auto img = readPng(shot);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 540);
  EXPECT_EQ(img->height, 960);
  std::set<int> colours;
  double mean = 0;
  for (std::size_t i = 0; i + 2 < img->pixels.size(); i += 3) {
    colours.insert(img->pixels[i] << 16 | img->pixels[i + 1] << 8 | img->pixels[i + 2]);
    mean += img->pixels[i + 1];
  }
  mean /= double(img->pixels.size() / 3);
  EXPECT_GT(colours.size(), 2000u) << "a blank or flat screenshot";
  EXPECT_GT(mean, 30.0);
  EXPECT_LT(mean, 240.0);
  fs::remove_all(dir);
#endif
}

INSTANTIATE_TEST_SUITE_P(Contexts, GameWindowOn, testing::Values("gl", "gles"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

#if TILLVANE_HAS_FRONT
// Pixels near the rendered colours of the Christmas lights, between the HUD's bars.
int lampPixels(const RgbImage& img) {
  const int lamps[5][3] = {{255, 75, 61}, {255, 255, 13}, {66, 252, 115}, {13, 167, 255}, {255, 201, 13}};
  int n = 0;
  for (int y = img.height / 8; y < img.height * 7 / 8; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = &img.pixels[std::size_t((y * img.width + x) * 3)];
      for (const auto& l : lamps)
        if (std::abs(p[0] - l[0]) + std::abs(p[1] - l[1]) + std::abs(p[2] - l[2]) < 60) {
          ++n;
          break;
        }
    }
  return n;
}
#endif

// On Christmas Eve, with the same seed, a screenshot with the player's snow
// switch on shows the snowfall and the decorations that one with it off lacks.
TEST(GameWindow, AChristmasScreenshotShowsSnowAndDecorations) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is needed";
#if !TILLVANE_HAS_FRONT
  GTEST_SKIP() << "built without the front end";
#else
  const fs::path dir = fs::temp_directory_path() / ("tillvane-snow-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "snow-off.script") << "call snow.ButtonSnow\n";
  auto shoot = [&](const std::string& name, bool snowOff) {
    fs::create_directories(dir / name);
    const std::string cmd = "xvfb-run -a -s '-screen 0 1400x900x24' '" + std::string(TILLVANE_BINARY) +
                            "' --data-dir '" + (dir / name).string() +
                            "' --no-reminders --seed 3 --window 1280x720 --seconds 4" +
                            " --clock '2026-12-24 12:00:00' --screenshot '" + (dir / (name + ".png")).string() + "'" +
                            (snowOff ? " --script '" + (dir / "snow-off.script").string() + "'" : std::string()) +
                            " > '" + (dir / (name + ".txt")).string() + "' 2>&1";
    std::system(cmd.c_str());
    return readPng((dir / (name + ".png")).string());
  };
  const auto on = shoot("on", false);
  const auto off = shoot("off", true);
  ASSERT_TRUE(on.has_value()) << "no screenshot with snow on";
  ASSERT_TRUE(off.has_value()) << "no screenshot with snow off";
  ASSERT_EQ(on->pixels.size(), off->pixels.size());
  // The lights on the fences and the tree.
  EXPECT_GT(lampPixels(*on), lampPixels(*off) + 300);
  // Flakes, snow caps, drifts and the snowman change much of the farm.
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 2 < on->pixels.size(); i += 3) {
    int d = 0;
    for (int c = 0; c < 3; ++c)
      d += std::abs(int(on->pixels[i + std::size_t(c)]) - int(off->pixels[i + std::size_t(c)]));
    if (d > 48) ++changed;
  }
  EXPECT_GT(double(changed) / double(on->pixels.size() / 3), 0.01);
  fs::remove_all(dir);
#endif
}

// A window asked for shorter than the HUD fits opens at the smallest size the
// game takes, and drawn at 1, 64 and 2 pixels high (the virtual screen has no
// window manager to hold the smallest size) it keeps drawing and ends normally.
TEST(GameWindow, ATinyWindowIsHeldAtTheSmallestSizeAndDraws) {
  if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
#if !TILLVANE_HAS_FRONT
  GTEST_SKIP() << "built without the front end";
#else
  const fs::path dir = fs::temp_directory_path() / ("tillvane-tiny-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  {
    std::ofstream(dir / "drive.sh") << R"sh(#!/bin/sh
dir=$1; game=$2
timeout 120 "$game" --data-dir "$dir/data" --no-reminders --seed 3 --window 540x64 --seconds 4 --screenshot "$dir/shot.png" > "$dir/out.txt" 2> "$dir/err.txt" &
pid=$!
win=$(xdotool search --sync --onlyvisible --name Tillvane | head -n 1)
for h in 1 64 2; do xdotool windowsize "$win" 540 "$h" 2>/dev/null; sleep 0.3; done
wait $pid
echo $? > "$dir/code.txt"
)sh";
  }
  const std::string cmd = "xvfb-run -a -s '-screen 0 800x1000x24' sh '" + (dir / "drive.sh").string() + "' '" +
                          dir.string() + "' '" + TILLVANE_BINARY + "' > '" + (dir / "xvfb.txt").string() + "' 2>&1";
  std::system(cmd.c_str());
  std::string errText;
  for (const auto& l : lines(dir / "err.txt")) errText += l + "\n";
  ASSERT_EQ(lines(dir / "code.txt"), std::vector<std::string>{"0"}) << errText;
  EXPECT_NE(errText.find("window 540x320"), std::string::npos) << errText;
  const auto img = readPng((dir / "shot.png").string());
  ASSERT_TRUE(img.has_value()) << errText;
  EXPECT_EQ(img->width, 540);
  fs::remove_all(dir);
#endif
}

}  // namespace
}  // namespace tv
