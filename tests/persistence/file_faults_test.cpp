// Faults of the disk that a real one will not show on cue, played on a file
// system in memory: whatever fails while the stats are saved, the last good
// copy or its backup is left readable and the next start loads it; a failure
// that lasts is logged once, and once more when it is over.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "save_game_fixture.h"
#include "support/fake_file_system.h"

namespace tv {
namespace {

using namespace tv::testing;
using Op = test::FakeFileSystem::Op;

const fs::path kData = "/data";

// The level a copy holds; -1 when there is none or it does not read.
int levelIn(const FileSystem& files, const std::string& suffix = "") {
  auto doc = SaveStore::readCopy(files, kData / (std::string(kStatsPath) + suffix), SaveSettings{});
  if (!doc) return -1;
  auto level = doc->get<std::int32_t>("livello");
  return level ? *level : -1;
}

std::size_t count(const std::string& log, const std::string& part) {
  std::size_t n = 0;
  for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
  return n;
}

struct FaultCase {
  const char* name;
  std::function<void(test::FakeFileSystem&)> inject;
  bool saves;       // the save at level 13 lands
  int inFile;       // the level the stats file holds after it (-1: none)
  int inBackup;     // and its backup
  bool tmpLeft;     // a temporary file is left behind
  bool gameGoesOn;  // the game outlives the fault (not a power cut)
  int loads;        // the level the next start loads
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class DiskFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DiskFault, LeavesTheLastGoodCopyReadableAndItLoads) {
  const FaultCase& c = GetParam();
  test::FakeFileSystem disk;
  std::unique_ptr<test::FakeFileSystem> restarted;
  const std::string statsTmp = (kData / (std::string(kStatsPath) + ".tmp")).string();
  {
    SaveGame g(kData, kNoon, &disk);
    g.start();
    ASSERT_TRUE(g.gm->GameLoaded);
    g.gm->Livello = 9;
    g.sgs->Save();
    g.gm->Livello = 12;
    g.sgs->Save();
    ASSERT_EQ(levelIn(disk), 12);
    ASSERT_EQ(levelIn(disk, ".bak"), 9);

    c.inject(disk);
    g.gm->Livello = 13;
    g.sgs->Save();
    EXPECT_EQ(g.logged("cannot save " + std::string(kStatsPath)), !c.saves);
    EXPECT_EQ(levelIn(disk), c.inFile);
    EXPECT_EQ(levelIn(disk, ".bak"), c.inBackup);
    EXPECT_EQ(disk.content(statsTmp).has_value(), c.tmpLeft);
    restarted = disk.copy();

    if (c.gameGoesOn && !c.saves) {
      g.engine.runSeconds(30);  // five autosaves into the same fault
      EXPECT_EQ(count(g.engine.log().recent(), "cannot save " + std::string(kStatsPath)), 1u);
      disk.heal();
      g.engine.runSeconds(7);
      EXPECT_EQ(count(g.engine.log().recent(), std::string(kStatsPath) + " is saved again"), 1u);
      EXPECT_EQ(levelIn(disk), 13);
    }
  }
  SaveGame next(kData, kNoon, restarted.get());
  next.start();
  EXPECT_TRUE(next.gm->GameLoaded);
  EXPECT_EQ(next.gm->Livello, c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskFault,
    ::testing::Values(
        FaultCase{"renameIntoPlaceFails", [](test::FakeFileSystem& d) { d.fail(Op::Rename, ".tmp"); }, false, 12, 12,
                  false, true, 12},
        FaultCase{"diskFullInTheWrite", [](test::FakeFileSystem& d) { d.setCapacity(d.usedBytes() + 100); }, false, 12,
                  9, false, true, 12},
        FaultCase{"writeFails", [](test::FakeFileSystem& d) { d.fail(Op::Create, ".tmp"); }, false, 12, 9, false, true,
                  12},
        FaultCase{"oldBackupCannotBeRemoved", [](test::FakeFileSystem& d) { d.fail(Op::Remove, ".bak"); }, false, 12, 9,
                  false, true, 12},
        // A file system without hard links (a memory card's): the good file
        // is moved to be the backup instead.
        FaultCase{"noHardLinks", [](test::FakeFileSystem& d) { d.fail(Op::Link, ".bak", "Operation not permitted"); },
                  true, 13, 12, false, true, 13},
        FaultCase{"noHardLinksAndRenameIntoPlaceFails",
                  [](test::FakeFileSystem& d) {
                    d.fail(Op::Link, ".bak", "Operation not permitted");
                    d.fail(Op::Rename, ".tmp");
                  },
                  false, -1, 12, false, true, 12},
        FaultCase{"powerCutBeforeTheRename", [](test::FakeFileSystem& d) { d.cutPowerAt(Op::Rename, ".tmp"); }, false,
                  12, 12, true, false, 12},
        FaultCase{"powerCutBeforeTheBackupIsKept", [](test::FakeFileSystem& d) { d.cutPowerAt(Op::Link, ".bak"); },
                  false, 12, -1, true, false, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// A read cut short reads as a damaged copy: it is set aside whole, not
// written over, and the backup loads.
TEST(DiskFault, AReadCutShortLoadsTheBackupAndKeepsTheCopy) {
  test::FakeFileSystem disk;
  {
    SaveGame g(kData, kNoon, &disk);
    g.start();
    g.gm->Livello = 9;
    g.sgs->Save();
    g.gm->Livello = 12;
    g.sgs->Save();
  }
  const std::string full = *disk.content(kData / kStatsPath);
  disk.cutReads(kStatsPath, full.size() / 2);
  SaveGame g(kData, kNoon, &disk);
  g.start();
  EXPECT_EQ(g.gm->Livello, 9);
  std::vector<std::string> aside;
  for (const std::string& name : disk.list(kData / "Save"))
    if (name.rfind("tillvaner.kvx.corrupt-", 0) == 0) aside.push_back(name);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(disk.content(kData / "Save" / aside[0]), full);
}

}  // namespace
}  // namespace tv
