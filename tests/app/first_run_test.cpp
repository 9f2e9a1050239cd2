// The game as a new player first starts it: with no display it says so and
// stops, a new game draws its own seed, and a given seed still replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/window_run.h"

namespace tv {
namespace {

struct GameRun {
  int code = -1;
  std::string out, err;
};

// Runs the game with `args` and the environment changes in `env` (a prefix
// for env(1), e.g. "-u DISPLAY").
GameRun game(const test::TempDir& dir, const std::string& env, const std::string& args) {
  const auto out = dir.path / "out.txt", err = dir.path / "err.txt";
  GameRun r;
  r.code = test::run("env " + env + " " + test::gameBinary() + " --data-dir " + test::quoted(dir.path / "data") + " " +
                     args + " > " + test::quoted(out) + " 2> " + test::quoted(err));
  r.out = test::text(out);
  r.err = test::text(err);
  return r;
}

std::string seedOf(const std::string& summary) {
  const auto at = summary.find("\"seed\":");
  if (at == std::string::npos) return "";
  return summary.substr(at + 7, summary.find(',', at) - at - 7);
}

TEST(FirstRun, WithoutADisplayTheGameSaysSoInOneLineAndStops) {
#if !TILLVANE_HAS_FRONT
  GTEST_SKIP() << "built without the window, the game always runs headless";
#endif
  test::TempDir dir;
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
  const GameRun r = game(dir, noDisplay, "--seconds 1");
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;

  // Asked for, headless runs as before.
  const GameRun h = game(dir, noDisplay, "--headless --fast --seconds 1 --seed 4");
  EXPECT_EQ(h.code, 0) << h.err;
  EXPECT_EQ(seedOf(h.out), "4") << h.out;
}

TEST(FirstRun, ANewGameTakesItsSeedFromTheClockAndAGivenSeedReplays) {
  test::TempDir a, b;
  const std::string args = "--headless --fast --autoplay --seconds 20 --clock '2024-05-01 10:00:00'";
  const GameRun first = game(a, "", args), second = game(b, "", args);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(second.code, 0) << second.err;
  const std::string s1 = seedOf(first.out), s2 = seedOf(second.out);
  EXPECT_FALSE(s1.empty()) << first.out;
  EXPECT_NE(s1, s2) << "two new games drew the same seed";
  // The log says which seed, so the game can be played again.
  EXPECT_NE(first.err.find("seed " + s1 + " from the clock"), std::string::npos) << first.err;

  // With that seed, the same game again.
  test::TempDir c;
  const GameRun again = game(c, "", args + " --seed " + s1);
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(again.err.find("from the clock"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace tv
