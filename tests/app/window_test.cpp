// The game in its window, under a virtual X server: it opens, draws, a click
// on the table drops a coin, and a screenshot of the window shows the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/window_run.h"

#include "engine/front/png.h"
#include "support/pixels.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

using test::have;
using test::lines;
using test::quoted;

// The purse in a `dump` line.
int purse(const std::string& dump) {
  const std::string key = "\"Coin\":";
  const auto at = dump.find(key);
  return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + key.size());
}

// The same on both contexts the renderer draws with: OpenGL 3.3 core and
// OpenGL ES 3.0 (a phone's).
class GameWindowOn : public testing::TestWithParam<std::string> {};

TEST_P(GameWindowOn, OpensDrawsTakesAClickAndSavesAScreenshot) {
  if (!test::VirtualScreen::available() || !have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  const bool gles = GetParam() == "gles";
  const test::GameFiles files("window-" + GetParam());
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  // Feeds the game its console lines through a pipe and clicks on the table
  // between two dumps. The harvester and the refill are stopped so that only
  // the click can change the purse.
  test::Process game(test::gameBinary() + " --data-dir " + quoted(files.dir / "data") +
                         " --no-reminders --seed 3 --window 540x960 " + (gles ? "--gles " : "") + "--script - > " +
                         quoted(files.out) + " 2> " + quoted(files.err),
                     test::RunOptions(&screen).fedBySay().within(150));
  game.say("set Trebbia.Speed 0");
  game.say("set GameManager.TimeNextCoin 100000");
  game.say("set GameManager.nextCoinTime 100000");
  game.say("wait 1");
  game.say("screenpoint -4.6 2.5 0.3");
  game.say("dump");
  // The game opens out.txt only once it runs, which under load can be after
  // the first look: a missing file has no lines yet.
  ASSERT_TRUE(test::waitForLines(files.out, 2)) << "no first dump\n" << files.diagnosis();
  const std::string first = lines(files.out)[0];
  float x = -1, y = -1;
  ASSERT_EQ(std::sscanf(first.c_str(), "[%f,%f]", &x, &y), 2) << "no screen point: '" << first << "'\n"
                                                              << files.diagnosis();
  const std::string win = test::gameWindow(screen, files.xdo);
  const std::string at = std::to_string(int(x)) + " " + std::to_string(int(y));
  std::ofstream(files.xdo, std::ios::app)
      << "window '" << win << "', click at " << at << " from " << first.substr(0, 60) << "\n";
  test::xdotool(screen, "windowfocus --sync " + quoted(win), files.xdo);
  test::xdotool(screen, "mousemove --window " + quoted(win) + " " + at + " click 1", files.xdo);
  game.say("wait 1.5");
  game.say("dump");
  ASSERT_TRUE(test::waitForLines(files.out, 3)) << "no second dump\n" << files.diagnosis();
  test::xdotool(screen, "key --window " + quoted(win) + " F12", files.xdo);
  game.say("wait 1");
  game.say("quit");
  ASSERT_EQ(game.wait(), 0) << files.diagnosis();

  const auto out = lines(files.out);
  const std::string errText = files.diagnosis();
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
  for (const auto& e : fs::directory_iterator(files.dir / "data"))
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
  fs::remove_all(files.dir);
}

INSTANTIATE_TEST_SUITE_P(Contexts, GameWindowOn, testing::Values("gl", "gles"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// Pixels near the rendered colours of the Christmas lights, between the HUD's bars.
int lampPixels(const RgbImage& img) {
  const test::Rgb lamps[] = {{255, 75, 61}, {255, 255, 13}, {66, 252, 115}, {13, 167, 255}, {255, 201, 13}};
  auto lit = [&](test::Rgb p) {
    return std::any_of(std::begin(lamps), std::end(lamps), [&](test::Rgb l) { return p.distance(l) < 60; });
  };
  return test::countPixels(img, lit, {0, img.height / 8, img.width, img.height * 7 / 8}).kept;
}

// On Christmas Eve, with the same seed, a screenshot with the player's snow
// switch on shows the snowfall and the decorations that one with it off lacks.
TEST(GameWindow, AChristmasScreenshotShowsSnowAndDecorations) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  const fs::path dir = fs::temp_directory_path() / ("tillvane-snow-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "snow-off.script") << "call snow.ButtonSnow\n";
  const test::VirtualScreen screen(1400, 900);
  ASSERT_TRUE(screen.ok()) << screen.error();
  auto shoot = [&](const std::string& name, bool snowOff) {
    fs::create_directories(dir / name);
    const std::string cmd = test::gameBinary() + " --data-dir " + quoted(dir / name) +
                            " --no-reminders --seed 3 --window 1280x720 --seconds 4" +
                            " --clock '2026-12-24 12:00:00' --screenshot " + quoted(dir / (name + ".png")) +
                            (snowOff ? " --script " + quoted(dir / "snow-off.script") : std::string()) + " > " +
                            quoted(dir / (name + ".txt")) + " 2>&1";
    test::run(cmd, &screen);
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
}

// A window asked for shorter than the HUD fits opens at the smallest size the
// game takes, and drawn at 1, 64 and 2 pixels high (the virtual screen has no
// window manager to hold the smallest size) it keeps drawing and ends normally.
TEST(GameWindow, ATinyWindowIsHeldAtTheSmallestSizeAndDraws) {
  if (!test::VirtualScreen::available() || !have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  const fs::path dir = fs::temp_directory_path() / ("tillvane-tiny-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  test::Process game(test::gameBinary() + " --data-dir " + quoted(dir / "data") +
                         " --no-reminders --seed 3 --window 540x64 --seconds 4 --screenshot " +
                         quoted(dir / "shot.png") + " > " + quoted(dir / "out.txt") + " 2> " + quoted(dir / "err.txt"),
                     &screen);
  const std::string win = test::gameWindow(screen, dir / "xdo.txt");
  for (const char* h : {"1", "64", "2"}) {
    test::xdotool(screen, "windowsize " + quoted(win) + " 540 " + h, dir / "xdo.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const int code = game.wait();
  std::string errText;
  for (const auto& l : lines(dir / "err.txt")) errText += l + "\n";
  ASSERT_EQ(code, 0) << errText;
  EXPECT_NE(errText.find("window 540x320"), std::string::npos) << errText;
  const auto img = readPng((dir / "shot.png").string());
  ASSERT_TRUE(img.has_value()) << errText;
  EXPECT_EQ(img->width, 540);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tv
