// The game services' panels in the game's window under a virtual X server:
// the achievements screen with an unlock from an earlier run, a leaderboard,
// and the cloud question of a game behind the shared cloud folder's copy.
// Each screenshot must show its panel, not the bare table.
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

using test::quoted;
using test::text;

// Runs the game with these flags and script lines, on the screen if one is
// given; true when it exited 0.
bool game(const fs::path& dir, const std::string& flags, const std::string& script, const std::string& name,
          const test::VirtualScreen* screen = nullptr) {
  const fs::path file = dir / (name + ".script");
  std::ofstream(file) << script;
  const std::string cmd = test::gameBinary() + " " + flags + " --script " + quoted(file) + " > " +
                          quoted(dir / (name + ".out")) + " 2> " + quoted(dir / (name + ".err"));
  return test::run(cmd, screen) == 0;
}

// The share of the picture in the panels' cream.
double cream(const fs::path& png) {
  const auto img = readPng(png.string());
  if (!img) return -1;
  auto cream = [](test::Rgb p) {
    return std::abs(p.r - 255) < 12 && std::abs(p.g - 245) < 12 && std::abs(p.b - 219) < 14;
  };
  return test::countPixels(*img, cream).share();
}

TEST(ServicesWindow, AchievementsALeaderboardAndTheCloudQuestion) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  const fs::path dir = fs::temp_directory_path() / ("tillvane-services-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string ahead =
      "--data-dir " + quoted(dir / "ahead") + " --seed 5 --no-ads --clock \"2026-12-20 10:00:00\"";
  const std::string behind =
      "--data-dir " + quoted(dir / "behind") + " --seed 6 --no-ads --clock \"2026-12-20 10:00:00\"";
  const std::string shared = " --cloud-dir " + quoted(dir / "ahead" / "cloud");

  // Headless first: an unlock, a best score and a stats file at level 12 in
  // the cloud; another game at level 0 with a cloud of its own.
  ASSERT_TRUE(game(dir, "--headless --fast " + ahead,
                   "wait 1\ncall Game_Services.UnlockAchievement Tornado\nset GameManager.Livello 12\n"
                   "call Game_Services.SetLeaderboard toplevel 12\ncall SaveGameSystem.Save\n"
                   "call CloudSaveGame.UpdateCloudSaveGame\nwait 6\n",
                   "prepare"))
      << text(dir / "prepare.err");
  ASSERT_TRUE(fs::exists(dir / "ahead" / "cloud" / "savegame.json")) << text(dir / "prepare.err");
  ASSERT_TRUE(game(dir, "--headless --fast " + behind, "wait 8\n", "behind")) << text(dir / "behind.err");

  const test::VirtualScreen screen(600, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  auto shot = [&](const std::string& flags, const std::string& script, const std::string& name, int seconds = 3) {
    game(dir,
         "--window 540x960 --seconds " + std::to_string(seconds) + " --screenshot " + quoted(dir / (name + ".png")) +
             " " + flags,
         script, name, &screen);
    return cream(dir / (name + ".png"));
  };
  // Without a panel the window shows the bare table.
  const double bare = shot(ahead, "wait 1\n", "bare");
  const double achievements = shot(ahead, "wait 1\ncall Game_Services.ShowAchievement\n", "achievements");
  const double leaderboards = shot(ahead, "wait 1\ncall Game_Services.ShowLeaderboard\n", "leaderboards");
  // The check decides 4 s after the client signs in.
  const double question = shot(behind + shared, "wait 1\n", "question", 6);
  ASSERT_GE(bare, 0) << text(dir / "bare.err");
  EXPECT_LT(bare, 0.05);
  EXPECT_GT(achievements, 0.25) << text(dir / "achievements.err");
  EXPECT_GT(leaderboards, 0.25) << text(dir / "leaderboards.err");
  EXPECT_GT(question, 0.15) << text(dir / "question.err");
  EXPECT_NE(text(dir / "question.err").find("cloud: Chiedo cambio di savegame"), std::string::npos)
      << text(dir / "question.err");
  // The unlocks of the earlier run (the tornado, levels 1 and 10) are the player's still.
  EXPECT_NE(text(dir / "achievements.err").find("signed in (3 achievements"), std::string::npos)
      << text(dir / "achievements.err");
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace tv
