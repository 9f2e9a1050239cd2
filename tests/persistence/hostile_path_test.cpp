// Things planted in the save folder under the names the store uses: none of
// them is followed, opened or waited on, and saving goes on.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fixture_support.h"
#include "save_game_fixture.h"

namespace tv {
namespace {

using namespace tv::testing;

struct PlantCase {
  const char* name;
  const char* planted;  // the name planted under, after "Save/tillvaner.kvx"
  std::function<void(const fs::path& at, const fs::path& outside)> plant;
  bool loadsTheSave;  // the good copy still loads (otherwise its backup or a new game)
  friend void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }
};

class PlantedFile : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedFile, IsNeitherFollowedNorWaitedOnAndTheGameSaves) {
  const PlantCase& c = GetParam();
  TempDir dir;
  {
    SaveGame g(dir.path(), kNoon);
    g.start();
    g.gm->Livello = 9;
    g.sgs->Save();
    g.gm->Livello = 12;
    g.sgs->Save();  // level 12 in the file, 9 in its backup
  }
  const fs::path outside = dir / "outside.txt";
  { std::ofstream(outside) << "not a save"; }
  const fs::path at = dir / (std::string(kStatsPath) + c.planted);
  fs::remove(at);
  c.plant(at, outside);

  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_TRUE(g.gm->GameLoaded);
  EXPECT_EQ(g.gm->Livello, c.loadsTheSave ? 12 : 9);
  g.gm->Livello = 13;
  g.sgs->Save();
  g.sgs->Save();
  EXPECT_EQ(readKey<std::int32_t>(dir.path(), kStatsPath, "livello"), 13);
  EXPECT_EQ(readBytes(outside), "not a save");
  EXPECT_FALSE(g.logged("cannot save"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedFile,
    ::testing::Values(
        PlantCase{"fifoAsTheTemporaryFile", ".tmp",
                  [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true},
        PlantCase{"symlinkAsTheTemporaryFile", ".tmp",
                  [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }, true},
        PlantCase{"staleTemporaryFile", ".tmp",
                  [](const fs::path& at, const fs::path&) { std::ofstream(at) << "half a save"; }, true},
        PlantCase{"symlinkAsTheSave", "",
                  [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }, false},
        PlantCase{"fifoAsTheSave", "",
                  [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, false},
        PlantCase{"fifoAsTheBackup", ".bak",
                  [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A save that cannot be written is logged once, not at every autosave, and
// once more when it works again.
TEST(PlantedFile, AWriteThatKeepsFailingIsLoggedOnceAndItsRecoveryOnce) {
  TempDir dir;
  SaveGame g(dir.path(), kNoon);
  g.start();
  const fs::path tmp = dir / (std::string(kStatsPath) + ".tmp");
  fs::create_directories(tmp / "in the way");
  g.engine.runSeconds(30);  // five autosaves
  const std::string log = g.engine.log().recent();
  auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (auto at = log.find(s); at != std::string::npos; at = log.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("cannot save " + std::string(kStatsPath)), 1u);
  fs::remove_all(tmp);
  g.engine.runSeconds(7);
  EXPECT_TRUE(g.logged(std::string(kStatsPath) + " is saved again"));
  EXPECT_EQ(readKey<std::int32_t>(dir.path(), kStatsPath, "livello"), 0);
}

}  // namespace
}  // namespace tv
