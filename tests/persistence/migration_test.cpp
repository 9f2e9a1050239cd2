// The one-time migration of the legacy single-file save into the current save
// files, over the legacy fixtures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/posix_file_system.h"
#include "fixture_support.h"
#include "persistence/float_text.h"
#include "persistence/legacy_save.h"
#include "persistence/save_system.h"
#include "persistence/save_validation.h"
#include "save_game_fixture.h"

namespace tv {
namespace {

using namespace tv::testing;

fs::path legacyFixture(const std::string& name) {
  return testing::dataDir() / "legacy" / name;
}

std::vector<fs::path> legacySidecars(const char* expect) {
  std::vector<fs::path> out;
  for (const auto& p : testing::sidecars("legacy"))
    if (testing::readSidecar(p)["expect"] == expect) out.push_back(p);
  return out;
}

DailyQuestsList item(const KvDocument& stats, const char* tipo) {
  auto list = stats.get<RecordList<DailyQuestsList>>("dailyquestlist");
  EXPECT_TRUE(list.ok() && list->has_value()) << list.error();
  if (list.ok() && list->has_value())
    for (const DailyQuestsList& d : **list)
      if (d.tipo == tipo) return d;
  ADD_FAILURE() << "no daily-quest item " << tipo;
  return {};
}

int inRangeOr(int v, int lo, int hi, int otherwise) {
  return v >= lo && v <= hi ? v : otherwise;
}

// What the current files can hold; the migration takes the nearest such value.
int inSaved(int v, int hi = saved::kMaxCounter) {
  return std::clamp(v, 0, hi);
}
float savedTimer(float v) {
  return std::clamp(v, saved::kMinTimer, saved::kMaxTimer);
}

class Migration : public ::testing::TestWithParam<fs::path> {};

TEST_P(Migration, RestoresTheLegacyStateWritesTheCurrentFilesAndDeletesTheOldOne) {
  const FloatJson sidecar = testing::readSidecar(GetParam());
  const std::string file = sidecar["file"].get<std::string>();
  const FloatJson& after = sidecar["afterMigration"];
  auto decoded = readLegacySave(PosixFileSystem(), legacyFixture(file));
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  const GameData& d = *decoded;

  TempDir dir;
  copyInto(legacyFixture(file), dir / "plenth.save");
  // At the moment of the legacy save: no coins for the time away.
  const std::int64_t clock = d.TimeOfSave >= 0 ? d.TimeOfSave : kNoon;
  SaveGame g(dir.path(), clock);
  g.gm->prizeCounter(prize::Aratro, 2) = 4;
  g.gm->DQ_Completed = 3;
  g.start();
  const GameManager& gm = *g.gm;

  EXPECT_TRUE(gm.GameLoaded);
  EXPECT_FALSE(fs::exists(dir / "plenth.save"));
  EXPECT_TRUE(g.logged("Salvataggio in:" + (dir / "plenth.save").string()));
  EXPECT_TRUE(g.logged("Sposto i dati nel secondo db e cancello il primo db"));

  // The state taken over.
  expectSame(after["DBVersion"], gm.DBVersion, "DBVersion");
  EXPECT_EQ(gm.DataInstallazioneGioco,
            after["DataInstallazioneGioco"].is_null() ? "" : after["DataInstallazioneGioco"].get<std::string>());
  EXPECT_EQ(gm.Coin, inSaved(d.Coin, saved::kMaxPurse));
  EXPECT_EQ(gm.Livello, inSaved(d.Livello, saved::kMaxLevel));
  EXPECT_EQ(gm.Exp, inSaved(d.Exp, saved::kMaxExp));
  EXPECT_EQ(gm.ExpObiettivo, ExpControl::ExpForLevel(gm.Livello));
  EXPECT_EQ(gm.TutPrizesInfo, d.TutPrizesInfo);
  EXPECT_EQ(gm.SnowActive, d.SnowActive);
  EXPECT_EQ(g.snowFx->SnowActive, d.SnowActive);
  EXPECT_EQ(bitsOf(gm.TimeWallUpEffective), bitsOf(savedTimer(d.TimeWallUpEffective)));
  EXPECT_EQ(bitsOf(gm.GetAllTime), bitsOf(savedTimer(d.GetAllTime)));
  EXPECT_EQ(bitsOf(g.sound->bgVolume), bitsOf(d.bgVolume));
  EXPECT_EQ(bitsOf(g.sound->effectsVolume), bitsOf(d.effectsVolume));
  EXPECT_EQ(g.sound->backgroundActive, d.backgroundActive);
  EXPECT_EQ(g.sound->effectsActive, d.effectsActive);
  EXPECT_EQ(gm.prizeCounter(prize::Trattore, 1), inSaved(d.PrizeTrattoreQ1));
  EXPECT_EQ(gm.prizeCounter(prize::Car, 2), inSaved(d.PrizeCarQ2));
  EXPECT_EQ(gm.prizeCounter(prize::Imballatrice, 3), inSaved(d.PrizeImballatriceQ3));
  EXPECT_EQ(gm.prizeCounter(prize::Mietitrebbia, 1), inSaved(d.PrizeMietitrebbiaQ1));
  EXPECT_EQ(gm.prizeCounter(prize::Fienile, 2), inSaved(d.PrizeFienileQ2));
  // What the legacy format never held keeps its value.
  EXPECT_EQ(gm.prizeCounter(prize::Aratro, 2), 4);
  EXPECT_EQ(gm.DQ_Completed, 3);
  // The quests get the state, with indices no quest could use dropped.
  EXPECT_EQ(g.dq->Quests.DailyQuestFinished, d.DailyQuestFinished);
  EXPECT_EQ(g.dq->Quests.DailyQuestDay, inSaved(d.DailyQuestDay, 31));
  EXPECT_EQ(g.dq->Quests.DQ_Q1, inSaved(d.DQ_Q1));
  EXPECT_EQ(g.dq->Quests.DQ_A3, inSaved(d.DQ_A3));
  EXPECT_EQ(g.dq->Quests.DQ_QR, inSaved(d.DQ_QR, 3));
  EXPECT_EQ(g.dq->Quests.DQ_T3, inRangeOr(d.DQ_T3, 0, 9, 0));
  EXPECT_EQ(g.dq->Quests.DailyReward, inRangeOr(d.DailyReward, 0, 3, 0));
  EXPECT_GE(gm.PrizeTypeForLevel, 0);
  EXPECT_LE(gm.PrizeTypeForLevel, 5);
  if (d.PrizeTypeForLevel >= 0 && d.PrizeTypeForLevel <= 5) {
    EXPECT_EQ(gm.PrizeTypeForLevel, d.PrizeTypeForLevel);
  }

  // The table, prizes of the five legacy kinds one unit higher.
  const auto pieces = g.pieces();
  EXPECT_EQ(pieces.size(), after["piecesCreated"].get<std::size_t>());
  EXPECT_EQ(g.startPileShown(), after["startCoinShown"].get<bool>());
  std::vector<std::size_t> lifted;
  if (d.coinsList && pieces.size() == d.coinsList->size()) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const CoinList& r = *(*d.coinsList)[i];
      const Vec3 p = pieces[i]->position();
      EXPECT_EQ(pieces[i]->name(), *r.tipo);
      EXPECT_FLOAT_EQ(p.x, r.pX);
      EXPECT_FLOAT_EQ(p.z, r.pZ);
      if (p.y != r.pY) {
        EXPECT_FLOAT_EQ(p.y, r.pY + 1.0f) << i;
        lifted.push_back(i);
      }
    }
  }
  EXPECT_EQ(lifted, after["liftedPieceIndexes"].get<std::vector<std::size_t>>());

  // The three files hold the migrated state.
  const KvDocument stats = readDoc(dir.path(), kStatsPath);
  EXPECT_EQ(*stats.get<std::int32_t>("coin"), gm.Coin);
  EXPECT_EQ(*stats.get<std::int32_t>("livello"), gm.Livello);
  EXPECT_EQ(*stats.get<std::int64_t>("timeofsave"), clock);
  // The quest items come from the state handed over, not a copy one step old.
  const DailyQuestsList q = item(stats, "q");
  EXPECT_EQ(q.Q1, inSaved(d.DQ_Q1));
  EXPECT_EQ(q.Q3, inSaved(d.DQ_Q3));
  EXPECT_EQ(item(stats, "a").A2, inSaved(d.DQ_A2));
  EXPECT_EQ(item(stats, "dqd").DailyQuestDay, inSaved(d.DailyQuestDay, 31));
  EXPECT_EQ(item(stats, "dqf").DailyQuestFinished, d.DailyQuestFinished);
  EXPECT_EQ(item(stats, "dqc").DailyQuestCompleted, 3);
  const KvDocument pref = readDoc(dir.path(), kPreferencePath);
  // Stored to seven digits, as every float in these files.
  EXPECT_EQ(*pref.get<float>("dbversion"), *parseFloatText(formatFloatSave(gm.DBVersion)));
  EXPECT_EQ(pref.get<Text>("datainstallazionegioco")->value_or("?"), gm.DataInstallazioneGioco);
  const auto table = readDoc(dir.path(), kTablePath).get<RecordList<GameObjectsList>>("coinlist");
  ASSERT_TRUE(table.ok() && table->has_value());
  EXPECT_EQ((*table)->size(), pieces.size() + (g.startPileShown() ? SaveGame::kPileCoins : 0));
}

// The progress a player would miss if the next start did not bring it back. A
// start pile shown is saved as the table's coins and comes back as pieces.
auto progress(const SaveGame& g) {
  const GameManager& gm = *g.gm;
  std::vector<int> prizes;
  for (int k = 0; k < 6; ++k)
    for (int t = 1; t <= 3; ++t) prizes.push_back(gm.prizeCounter(k, t));
  return std::tuple(gm.Coin, gm.Livello, gm.Exp, gm.ExpObiettivo, prizes, gm.DQ_Completed, g.dq->Quests,
                    bitsOf(gm.TimeWallUpEffective), bitsOf(gm.GetAllTime), gm.DataInstallazioneGioco, gm.TutPrizesInfo,
                    gm.SnowActive, bitsOf(g.sound->bgVolume), bitsOf(g.sound->effectsVolume),
                    g.pieces().size() + (g.startPileShown() ? SaveGame::kPileCoins : 0));
}

TEST_P(Migration, WhatItWritesLoadsAtTheNextStart) {
  const std::string file = testing::readSidecar(GetParam())["file"].get<std::string>();
  auto decoded = readLegacySave(PosixFileSystem(), legacyFixture(file));
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  const std::int64_t clock = decoded->TimeOfSave >= 0 ? decoded->TimeOfSave : kNoon;
  TempDir dir;
  copyInto(legacyFixture(file), dir / "plenth.save");
  decltype(progress(std::declval<SaveGame&>())) before;
  float dbVersion = 0;
  {
    SaveGame migrated(dir.path(), clock);
    migrated.start();
    ASSERT_TRUE(migrated.logged("Sposto i dati nel secondo db e cancello il primo db"));
    before = progress(migrated);
    dbVersion = *parseFloatText(formatFloatSave(migrated.gm->DBVersion));
  }
  SaveGame next(dir.path(), clock);
  next.start();
  EXPECT_FALSE(next.logged("damaged")) << next.engine.log().recent();
  EXPECT_TRUE(next.logged("Il salvataggio esiste, lo carico"));
  EXPECT_EQ(progress(next), before);
  EXPECT_EQ(next.gm->DBVersion, dbVersion);
  EXPECT_TRUE(filesStartingWith(dir / "Save", "tillvaner.kvx.corrupt").empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Migration, ::testing::ValuesIn(legacySidecars("ok")), [](const auto& info) {
  std::string n = info.param.stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

class DamagedLegacy : public ::testing::TestWithParam<fs::path> {};

TEST_P(DamagedLegacy, CountsAsNoLegacySaveAndStaysInPlace) {
  const std::string file = testing::readSidecar(GetParam())["file"].get<std::string>();
  TempDir dir;
  copyInto(legacyFixture(file), dir / "plenth.save");
  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_TRUE(g.gm->GameLoaded);
  EXPECT_EQ(g.gm->Coin, 30);
  EXPECT_TRUE(g.startPileShown());
  EXPECT_TRUE(g.logged("plenth.save cannot be read"));
  EXPECT_EQ(readBytes(dir / "plenth.save"), readBytes(legacyFixture(file)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedLegacy, ::testing::ValuesIn(legacySidecars("fail")), [](const auto& info) {
  std::string n = info.param.stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

constexpr std::int64_t kOldestSavedAt = 637165249271234567;

// The current saves are the newer game: a legacy file beside them is moved out
// of the way and never read, whether it was left by an older version or by a
// migration that could not delete it.
struct BesideCase {
  const char* name;
  bool statsAsBackupOnly;  // only Save/tillvaner.kvx.bak is there
  bool oldAlreadyThere;    // an earlier start moved a legacy file aside before
  friend void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.name; }
};

class LegacyBesideCurrentSaves : public ::testing::TestWithParam<BesideCase> {};

TEST_P(LegacyBesideCurrentSaves, IsMovedAsideAndTheCurrentGameLoads) {
  const BesideCase& c = GetParam();
  TempDir dir;
  {
    SaveGame g(dir.path(), kNoon);
    g.start();
    g.gm->Coin = 99;
    g.gm->Livello = 50;
    g.gm->DataInstallazioneGioco = "1-1-2000";
    for (int i = 0; i < 4; ++i) g.engine.instantiate("Prefabs/Car1", Vec3(0, 0, float(i) * 1.5f - 2.0f), Vec3(0.0f));
    g.sgs->SaveAll();
  }
  if (c.statsAsBackupOnly) fs::rename(dir / kStatsPath, dir / (std::string(kStatsPath) + ".bak"));
  if (c.oldAlreadyThere) copyInto(legacyFixture("fresh-game.save"), dir / "plenth.save.old");
  copyInto(legacyFixture("oldest-v01.save"), dir / "plenth.save");
  const std::string legacyBytes = readBytes(dir / "plenth.save");

  for (int start = 0; start < 2; ++start) {
    SaveGame g(dir.path(), kNoon);
    g.start();
    EXPECT_EQ(g.gm->Coin, 99);
    EXPECT_EQ(g.gm->Livello, 50);
    EXPECT_EQ(g.gm->DataInstallazioneGioco, "1-1-2000");
    EXPECT_EQ(g.pieces().size(), 4u + SaveGame::kPileCoins);
    EXPECT_TRUE(g.gm->GameLoaded);
    EXPECT_FALSE(fs::exists(dir / "plenth.save"));
    EXPECT_EQ(readBytes(dir / "plenth.save.old"), legacyBytes);
    EXPECT_EQ(g.logged("moved to " + SaveSystem::LegacyPath(dir.path().string()) + ".old"), start == 0);
    EXPECT_FALSE(g.logged("Sposto i dati"));
    g.sgs->SaveAll();
    EXPECT_EQ(readKey<std::int32_t>(dir.path(), kStatsPath, "livello"), 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LegacyBesideCurrentSaves,
                         ::testing::Values(BesideCase{"statsFile", false, false},
                                           BesideCase{"onlyTheStatsBackup", true, false},
                                           BesideCase{"anOlderOneAlreadyAside", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A migration whose delete failed leaves the legacy file beside the files it
// wrote: the next start keeps the game played since then.
TEST(Migration, HappensOnceEvenWhenTheLegacyFileComesBack) {
  TempDir dir;
  copyInto(legacyFixture("oldest-v01.save"), dir / "plenth.save");
  {
    SaveGame g(dir.path(), kOldestSavedAt);
    g.start();
    EXPECT_EQ(g.gm->Livello, 7);
    EXPECT_TRUE(g.logged("Sposto i dati nel secondo db e cancello il primo db"));
    g.gm->Livello = 8;
    g.sgs->SaveAll();
  }
  copyInto(legacyFixture("oldest-v01.save"), dir / "plenth.save");
  SaveGame g(dir.path(), kOldestSavedAt);
  g.start();
  EXPECT_EQ(g.gm->Livello, 8);
  EXPECT_FALSE(g.logged("Sposto i dati"));
  EXPECT_TRUE(fs::exists(dir / "plenth.save.old"));
}

TEST(Migration, CoinsForTheTimeSinceTheLegacySaveAreGrantedAndSaved) {
  TempDir dir;
  copyInto(legacyFixture("oldest-v01.save"), dir / "plenth.save");
  const std::int64_t now = minutesLater(kOldestSavedAt, 120);
  SaveGame g(dir.path(), now);
  g.start();
  // 23 coins, 2 h at 20 minutes a coin, cap 30.
  EXPECT_EQ(g.gm->Coin, 29);
  EXPECT_EQ(g.gm->CoinEarnedOffline, 6);
  EXPECT_TRUE(g.tm->OffCoins.showing());
  EXPECT_EQ(readKey<std::int32_t>(dir.path(), kStatsPath, "coin"), 29);
  EXPECT_EQ(readKey<std::int64_t>(dir.path(), kStatsPath, "timeofsave"), now);
}

TEST(Migration, ALegacySaveThatCannotBeWrittenOnStaysForTheNextStart) {
  TempDir dir;
  copyInto(legacyFixture("oldest-v01.save"), dir / "plenth.save");
  // A plain file where the save folder should be: no save file can be written.
  { std::ofstream(dir / "Save") << "in the way"; }
  {
    SaveGame g(dir.path(), kOldestSavedAt);
    g.start();
    EXPECT_EQ(g.gm->Livello, 7);
    EXPECT_TRUE(fs::exists(dir / "plenth.save"));
    EXPECT_TRUE(g.logged("it stays for the next start"));
  }
  fs::remove(dir / "Save");
  SaveGame g(dir.path(), kOldestSavedAt);
  g.start();
  EXPECT_EQ(g.gm->Livello, 7);
  EXPECT_FALSE(fs::exists(dir / "plenth.save"));
  EXPECT_EQ(readKey<std::int32_t>(dir.path(), kStatsPath, "livello"), 7);
}

TEST(Migration, WithoutALegacySaveTheCurrentFilesLoad) {
  TempDir dir;
  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_TRUE(g.logged("Savegame inesistente in " + SaveSystem::LegacyPath(dir.path().string())));
  EXPECT_EQ(g.events.count(GameEvent::LoadAll), 1u);
  EXPECT_TRUE(g.gm->GameLoaded);
}

}  // namespace
}  // namespace tv
