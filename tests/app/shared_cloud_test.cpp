// Two games with data directories of their own and one cloud folder, as two
// machines with a synced folder: the progress goes from one to the other the
// way the cloud copy decides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/window_run.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

using test::quoted;
using test::text;

struct Machine {
  fs::path data;
  fs::path cloud;
  std::string log;
  std::string out;
  // A headless run with these console lines; the summary's level.
  int play(const fs::path& dir, const std::string& script) {
    const fs::path file = dir / "script.txt";
    std::ofstream(file) << script;
    const std::string cmd = test::gameBinary() +
                            " --headless --fast --no-ads --seed 4 --clock \"2026-12-20 10:00:00\"" + " --data-dir " +
                            quoted(data) + " --cloud-dir " + quoted(cloud) + " --script " + quoted(file) + " > " +
                            quoted(dir / "out.txt") + " 2> " + quoted(dir / "err.txt");
    if (test::run(cmd) != 0) return -1;
    log = text(dir / "err.txt");
    out = text(dir / "out.txt");
    const auto at = out.rfind("\"level\":");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 8);
  }
};

TEST(SharedCloud, ProgressGoesFromOneMachineToTheOther) {
  const fs::path dir = fs::temp_directory_path() / ("tillvane-shared-cloud-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path synced = dir / "synced";
  Machine home{dir / "home", synced, {}, {}}, away{dir / "away", synced, {}, {}};

  // At home the player reaches level 12; the update puts it in the folder.
  ASSERT_EQ(home.play(dir,
                      "wait 5\nset GameManager.Livello 12\ncall SaveGameSystem.Save\n"
                      "call CloudSaveGame.UpdateCloudSaveGame\nwait 5\n"),
            12)
      << home.log;
  ASSERT_TRUE(fs::exists(synced / "savegame.json"));
  // A new installation away has no stats file yet: it takes the cloud copy without asking.
  EXPECT_EQ(away.play(dir, "wait 5\n"), 12) << away.log;
  EXPECT_EQ(away.log.find("Chiedo cambio di savegame"), std::string::npos) << away.log;
  EXPECT_NE(away.log.find("the cloud copy replaces the device's progress"), std::string::npos) << away.log;
  // Away the player goes on to 15.
  EXPECT_EQ(away.play(dir,
                      "wait 5\nset GameManager.Livello 15\ncall SaveGameSystem.Save\n"
                      "call CloudSaveGame.UpdateCloudSaveGame\nwait 5\n"),
            15)
      << away.log;
  // Back home the game is behind: asked, declined, nothing changes on either side.
  EXPECT_EQ(home.play(dir, "wait 5\ncall CloudSaveGame.CloseAsk\nwait 1\n"), 12) << home.log;
  EXPECT_NE(home.log.find("Chiedo cambio di savegame"), std::string::npos) << home.log;
  // Asked again in the next run, and accepted.
  EXPECT_EQ(home.play(dir, "wait 5\ncall CloudSaveGame.AcceptChange\nwait 1\n"), 15) << home.log;
  // The next run at home starts from 15 and, level with the cloud, uploads.
  EXPECT_EQ(home.play(dir, "wait 5\n"), 15) << home.log;
  EXPECT_NE(home.log.find("Carico savagame in cloud"), std::string::npos) << home.log;
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace tv
