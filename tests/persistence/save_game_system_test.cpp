// The save system over real files: the offline refill, what a load makes of
// missing keys and unreadable files, the table restore, the first start, the
// autosave rhythm and the delete.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>

#include "engine/posix_file_system.h"
#include "fixture_support.h"
#include "save_game_fixture.h"

namespace tv {
namespace {

using namespace tv::testing;

// ---------------------------------------------------------------- offline refill

struct RefillCase {
  const char* name;
  int coin;
  int minutesPerCoin;  // MinutiCoinOffline
  // Shortens the minutes needed per coin. At level 2 the 20 minutes become 18, so 185 minutes away
  // pay 10 coins, where steps of 20 would pay only 9.
  int combineLevel;
  // Raises the purse size at which the refill stops: 30 at level 0, 34 at level 2.
  int balerLevel;
  std::int64_t awaySeconds;  // negative: the clock reads earlier than the save
  int expectCoin;
  // A positive number counts the coins added while the purse stayed below the cap. -1 marks a
  // refill that reached the cap, whatever number of coins that took.
  int expectEarned;  // CoinEarnedOffline; 0 when nothing was granted
  bool expectMessage;
  // Set only by the two rows that test the ends of the 64-bit tick range. Their awaySeconds is
  // then not used.
  std::optional<std::int64_t> savedAt = std::nullopt;  // instead of now - awaySeconds
  friend void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }
};

class OfflineRefill : public ::testing::TestWithParam<RefillCase> {};

// Calls GiveOfflineCoins directly, without start(), so no file is read and the purse, the levels
// and the save time are exactly what the row put there.
TEST_P(OfflineRefill, GrantsCoinsForTheTimeAwayUpToTheCap) {
  const RefillCase& c = GetParam();
  TempDir dir;
  SaveGame g(dir.path(), kNoon);
  GameManager& gm = *g.gm;
  gm.Coin = c.coin;
  gm.MinutiCoinOffline = c.minutesPerCoin;
  // Counters and levels agree, so the recomputed prize levels are these.
  for (int tier = 1; tier <= 3; ++tier) {
    // All three tiers get the same count because the level is worked out again from the counters.
    // A level set alone, without matching counters, would not survive that step.
    gm.prizeCounter(3, tier) = c.combineLevel;
    gm.prizeCounter(2, tier) = c.balerLevel;
  }
  gm.prizeLevel(prize::Mietitrebbia) = c.combineLevel;
  gm.prizeLevel(prize::Imballatrice) = c.balerLevel;
  // TimeOfSave is in ticks, so the seconds away are scaled before they are taken from the clock. A
  // negative awaySeconds puts the save in the future, which must pay nothing.
  gm.TimeOfSave = c.savedAt.value_or(kNoon - c.awaySeconds * kTicksPerSecond);

  g.sgs->GiveOfflineCoins();

  EXPECT_EQ(gm.Coin, c.expectCoin);
  EXPECT_EQ(gm.CoinEarnedOffline, c.expectEarned);
  // The message has to agree with the grant: it shows for a partial refill and for a full one, and
  // stays hidden when no coin was added.
  EXPECT_EQ(g.tm->OffCoins.showing(), c.expectMessage);
}

constexpr std::int64_t kMin = 60;
constexpr std::int64_t kHour = 3600;

// The rows sit on both sides of each limit. From 10 coins, 20 intervals of 20 minutes reach 30 and
// report -1, while one second less pays 19 and leaves 29. The intervals of 0 (6 - 6) and -3 (3 -
// 6) must neither divide by zero nor pay. Now minus INT64_MIN does not fit in 64 bits, and 30
// minus INT_MIN does not fit in an int, so the time away and the room left in the purse both need
// care at the extremes.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineRefill,
    ::testing::Values(RefillCase{"combine2_185min_gives10", 10, 20, 2, 0, 185 * kMin, 20, 10, true},
                      RefillCase{"after30h_fillsToTheCap", 10, 20, 2, 0, 30 * kHour, 30, -1, true},
                      RefillCase{"exactlyEnoughToFill_fills", 10, 20, 0, 0, 20 * 20 * kMin, 30, -1, true},
                      RefillCase{"oneShortOfFull_adds", 10, 20, 0, 0, 19 * 20 * kMin + 1199, 29, 19, true},
                      RefillCase{"baler2_capIs34", 30, 20, 0, 2, 3 * 20 * kMin, 33, 3, true},
                      RefillCase{"baler2_fillsTo34", 30, 20, 0, 2, 10 * kHour, 34, -1, true},
                      RefillCase{"purseAtTheCap_nothing", 30, 20, 0, 0, 1000 * kHour, 30, 0, false},
                      RefillCase{"purseAboveTheCap_nothing", 40, 20, 0, 0, 1000 * kHour, 40, 0, false},
                      RefillCase{"15minAt20min_nothing", 10, 20, 0, 0, 15 * kMin, 10, 0, false},
                      RefillCase{"clockEarlierThanTheSave_nothing", 10, 20, 0, 0, -5 * kHour, 10, 0, false},
                      RefillCase{"clockAtTheSave_nothing", 10, 20, 0, 0, 0, 10, 0, false},
                      RefillCase{"zeroInterval_nothing", 10, 6, 6, 0, 10 * kHour, 10, 0, false},
                      RefillCase{"negativeInterval_nothing", 10, 3, 6, 0, 10 * kHour, 10, 0, false},
                      RefillCase{"savedAtTheSmallestTick_fills", 5, 20, 0, 0, 0, 30, -1, true, INT64_MIN},
                      RefillCase{"savedAtTheLargestTick_nothing", 5, 20, 0, 0, 0, 5, 0, false, INT64_MAX},
                      RefillCase{"purseFarBelowZero_addsWithoutOverflow", INT_MIN, 20, 0, 0, 2 * kHour, INT_MIN + 6, 6,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- stats file

fs::path fixture(const char* name) {
  return testing::dataDir() / "kvx" / name;
}

// Parses the unencrypted form of a fixture. A fixture that does not parse fails the test through
// EXPECT_TRUE, but an empty document is still returned, so the caller runs on without touching a
// missing value.
KvDocument fixtureDoc(const char* plainName) {
  auto doc = KvDocument::parse(readBytes(fixture(plainName)));
  EXPECT_TRUE(doc.ok()) << doc.error();
  return doc.ok() ? std::move(*doc) : KvDocument();
}

// The save time inside the midgame fixture, used as the clock too. No time has then passed since
// the save, so no offline coins are added, and saving again writes the same timeofsave.
constexpr std::int64_t kMidgameSavedAt = 638463048691234567;

TEST(StatsFile, AGameInProgressLoadsAndSavesBackByteForByte) {
  TempDir dir;
  // The encrypted fixture goes in before the game is built, so start() finds it as it would find a
  // player's own file.
  copyInto(fixture("stats-midgame.kvx"), dir / kStatsPath);
  SaveGame g(dir.path(), kMidgameSavedAt);
  g.start();
  GameManager& gm = *g.gm;
  EXPECT_TRUE(gm.GameLoaded);
  EXPECT_EQ(gm.Livello, 14);
  EXPECT_EQ(gm.Exp, 13120);
  EXPECT_EQ(gm.Coin, 27);
  EXPECT_EQ(gm.PrizeTypeForLevel, 3);
  EXPECT_EQ(gm.prizeCounter(prize::Trattore, 1), 4);
  EXPECT_EQ(gm.prizeCounter(prize::Mietitrebbia, 1), 5);
  EXPECT_FLOAT_EQ(gm.TimeWallUpEffective, 7.5f);
  // The goal is compared with the formula for level 14 and not with a literal, which ties the
  // loaded value to ExpControl.
  EXPECT_EQ(gm.ExpObiettivo, ExpControl::ExpForLevel(14));
  // The quests got the state handed over, not only GameManager's copy.
  EXPECT_EQ(g.dq->Quests.DQ_Q1, gm.DailyQuests.DQ_Q1);
  EXPECT_EQ(g.dq->Quests.DQ_T2, gm.DailyQuests.DQ_T2);
  EXPECT_EQ(g.dq->Quests.DailyQuestDay, gm.DailyQuests.DailyQuestDay);
  // The list sizes are part of the round trip: 6 prize records and 9 quest records must be there
  // before the save below can match the fixture.
  EXPECT_EQ(g.sgs->prizesList.size(), 6u);
  EXPECT_EQ(g.sgs->dailyquestList.size(), 9u);

  g.sgs->Save();
  // The comparison is made on the decrypted text. The encrypted bytes differ from one write to the
  // next because each write draws a new initialisation vector.
  EXPECT_EQ(readDoc(dir.path(), kStatsPath).text(), readBytes(fixture("stats-midgame.plain.json")));
}

// A legendary prize sold at the purse's hard limit pays before the next step
// clamps the purse; a save in between must still write a file that loads.
TEST(StatsFile, APurseAboveItsHardLimitIsSavedAsTheLimit) {
  // The first game lives in its own block, so it is gone before the second one opens the same
  // folder.
  TempDir dir;
  {
    SaveGame g(dir.path(), kNoon);
    g.start();
    // Set straight on the field with no engine time run before Save(), so nothing has clamped the
    // 100019 yet and the save itself has to bring it down to 99999.
    g.gm->Coin = 99999 + 20;
    g.sgs->Save();
  }
  SaveGame g(dir.path(), kNoon);
  g.start();
  // Checked apart from the coins: a rejected file would also let the game start, only with fresh
  // values, and the log tells the two apart.
  EXPECT_FALSE(g.logged("damaged")) << g.engine.log().recent();
  EXPECT_EQ(g.gm->Coin, 99999);
}

// ---------------------------------------------------------------- unreadable files

enum class Backup { None, Good, Damaged };

// One row names a file, the bytes that spoil it and the state of its backup. The expected values
// are not in the row; the test works them out from path and backup.
struct DamageCase {
  const char* name;
  const char* path;     // which file is damaged
  const char* damaged;  // fixture whose bytes replace it
  Backup backup;
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class UnreadableFile : public ::testing::TestWithParam<DamageCase> {};

// What the damaged file would hold if it were good: a stats file with 21 coins,
// a table of two prizes, a preference file with music at 0.9.
void writeGood(const fs::path& dir, const char* path) {
  // Each branch picks values that differ from those of a fresh start, so a load from the backup
  // cannot be confused with a start from nothing.
  KvDocument doc;
  if (std::string(path) == kStatsPath) {
    doc = fixtureDoc("stats-midgame.plain.json");
    doc.set("coin", std::int32_t{21});
    // Moves the save time to the clock the test uses. With the fixture's own older time, the
    // offline refill could add to the 21 coins.
    doc.set("timeofsave", kNoon);
  } else if (std::string(path) == kTablePath) {
    std::vector<GameObjectsList> list(2);
    list[0].tipo = "Car1", list[1].tipo = "Fienile3";
    list[1].pX = 2.0f;
    doc.set("coinlist", RecordList<GameObjectsList>(list));
  } else {
    doc = fixtureDoc("preference-default.plain.json");
    doc.set("bgvolume", 0.9f);
  }
  writeDoc(dir, path, doc);
}

// Lays out the damaged file and its backup, starts a game on them, then checks three things in
// turn: the damaged bytes were moved aside, the state came from the backup or from the defaults,
// and a later save produces a readable file.
TEST_P(UnreadableFile, IsMovedAsideAndTheLoadGoesOnFromTheBackupOrAfresh) {
  const DamageCase& c = GetParam();
  TempDir dir;
  const fs::path file = dir / c.path;
  const fs::path backup = dir / (std::string(c.path) + ".bak");
  const std::string bad = readBytes(fixture(c.damaged));
  if (c.backup != Backup::None) {
    writeGood(dir.path(), c.path);
    // The good file is written under its normal name and then renamed, so the backup has the same
    // format as one the game makes. For Backup::Damaged its content is then replaced.
    fs::rename(file, backup);
    if (c.backup == Backup::Damaged) copyInto(fixture("not-json.kvx"), backup);
  }
  // Copied last, because writeGood uses the same path and the rename above has to free it first.
  copyInto(fixture(c.damaged), file);

  std::optional<SaveGame> g(std::in_place, dir.path(), kNoon);
  g->start();
  EXPECT_TRUE(g->gm->GameLoaded);

  // The damaged bytes are kept, under a name no save writes to.
  const std::string name = file.filename().string();
  // The suffix is the fixture clock, noon on 1 June 2024, as date and time. A different clock
  // value in the constructor call above changes the names expected here.
  const fs::path mainAside = file.parent_path() / (name + ".corrupt-20240601-120000");
  const fs::path backupAside = file.parent_path() / (name + ".bak.corrupt-20240601-120000");
  // An ASSERT, since reading the moved file on the next line makes sense only when it exists.
  ASSERT_TRUE(fs::exists(mainAside));
  EXPECT_EQ(readBytes(mainAside), bad);
  // A backup is moved aside only when it was tried and found unreadable too. A good one must not
  // get a .corrupt name, and where there was none, none may appear.
  EXPECT_EQ(fs::exists(backupAside), c.backup == Backup::Damaged);
  EXPECT_TRUE(g->logged("moved to " + name + ".corrupt-20240601-120000"));

  const bool fromBackup = c.backup == Backup::Good;
  const std::string path = c.path;
  if (path == kStatsPath) {
    // 21 and level 14 come from the backup written by writeGood; 30 coins and level 0 are the
    // values of a new game.
    EXPECT_EQ(g->gm->Coin, fromBackup ? 21 : 30);
    EXPECT_EQ(g->gm->Livello, fromBackup ? 14 : 0);
  } else if (path == kTablePath) {
    EXPECT_EQ(g->pieces().size(), fromBackup ? 2u : 0u);
    // The start pile stands in for a table that could not be read, so it must stay hidden once the
    // backup has supplied the two pieces.
    EXPECT_EQ(g->startPileShown(), !fromBackup);
  } else {
    EXPECT_FLOAT_EQ(g->sound->bgVolume, fromBackup ? 0.9f : 0.4f);
  }

  // The next saves write a good file and leave the moved copy alone.
  g->sgs->SaveAll();
  EXPECT_TRUE(readDoc(dir.path(), c.path)
                  .has(path == kStatsPath   ? "coin"
                       : path == kTablePath ? "coinlist"
                                            : "bgvolume"));
  EXPECT_EQ(readBytes(mainAside), bad);
}

// The fixtures fail at different stages: too short to hold the initialisation vector, cut off,
// wrong padding, wrong password, or decrypted to text that is not JSON. Each must end in the same
// recovery, whichever of the three files it hits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFile,
    ::testing::Values(DamageCase{"statsWrongPassword_noBackup", kStatsPath, "wrong-password.kvx", Backup::None},
                      DamageCase{"statsNotJson_goodBackup", kStatsPath, "not-json.kvx", Backup::Good},
                      DamageCase{"statsTruncated_damagedBackup", kStatsPath, "truncated.kvx", Backup::Damaged},
                      DamageCase{"tableBadPadding_noBackup", kTablePath, "bad-padding.kvx", Backup::None},
                      DamageCase{"tableShorterThanIv_goodBackup", kTablePath, "shorter-than-iv.kvx", Backup::Good},
                      DamageCase{"preferenceNotJson_goodBackup", kPreferencePath, "not-json.kvx", Backup::Good}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- table

struct Placed {
  const char* tipo;
  Vec3 position;
  Vec3 euler;
};

// Saves a table in one game and loads it in a second. The loaded pieces are compared with the
// records read from the file, not with the positions first given, so rounding in the file does not
// count as an error of the load.
TEST(TableFile, PiecesComeBackWhereTheyLayPrizesOneUnitHigher) {
  TempDir dir;
  const std::vector<Placed> placed = {
      {"Coin", {1.0f, 0.5f, 2.0f}, {0.0f, 90.0f, 0.0f}},       {"Coin5xp", {-3.0f, 0.2f, 1.5f}, {10.0f, 20.0f, 30.0f}},
      {"CoinGiant", {0.0f, 0.4f, -2.0f}, {0.0f, 0.0f, 0.0f}},  {"Car2", {2.5f, 0.5f, -1.0f}, {0.0f, 270.0f, 5.0f}},
      {"Aratro3", {-1.0f, 0.3f, 0.0f}, {350.0f, 45.0f, 0.0f}},
  };
  std::vector<GameObjectsList> saved;
  {
    SaveGame g(dir.path(), kNoon);
    g.start();  // no files: the start pile is shown
    // The last part of the template path is the name that ends up in the record's tipo, which is
    // why Placed holds template names and not tags.
    for (const Placed& p : placed) g.engine.instantiate(std::string("Prefabs/") + p.tipo, p.position, p.euler);
    g.sgs->SaveTable();
    // Copied out because the list belongs to a game that ends with this block.
    saved = g.sgs->coinList;
  }
  // The coins of the start pile are pieces like the others and are saved too, so the file holds
  // five records more than the pile.
  ASSERT_EQ(saved.size(), placed.size() + SaveGame::kPileCoins);
  // The file holds floats to seven digits.
  const std::vector<GameObjectsList> stored =
      readKey<RecordList<GameObjectsList>>(dir.path(), kTablePath, "coinlist").value_or(std::vector<GameObjectsList>{});
  ASSERT_EQ(stored.size(), saved.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(stored[i].tipo, saved[i].tipo);
    EXPECT_NEAR(stored[i].pY, saved[i].pY, 1e-5);
    // Angles run up to 360, so seven digits leave fewer decimals than for the small positions, and
    // the tolerance is ten times wider.
    EXPECT_NEAR(stored[i].rY, saved[i].rY, 1e-4);
  }

  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_FALSE(g.startPileShown());
  const auto pieces = g.pieces();
  // Must hold before the loop, which pairs piece i with record i and relies on the load creating
  // pieces in file order.
  ASSERT_EQ(pieces.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const GameObjectsList& r = stored[i];
    const PieceKind* kind = pieceKindByName(*r.tipo);
    ASSERT_NE(kind, nullptr) << *r.tipo;
    EXPECT_EQ(pieces[i]->tag(), kind->tag);
    // Prizes are recognised by a prizeKind of 0 or more and come back one unit above their saved
    // height. Coins have a negative prizeKind and return at the height they had.
    const float lift = kind->prizeKind >= 0 ? 1.0f : 0.0f;
    const Vec3 p = pieces[i]->position();
    EXPECT_FLOAT_EQ(p.x, r.pX) << *r.tipo;
    EXPECT_FLOAT_EQ(p.y, r.pY + lift) << *r.tipo;
    EXPECT_FLOAT_EQ(p.z, r.pZ) << *r.tipo;
    const Vec3 e = pieces[i]->eulerAngles();
    EXPECT_NEAR(e.x, r.rX, 1e-2) << *r.tipo;
    EXPECT_NEAR(e.y, r.rY, 1e-2) << *r.tipo;
    EXPECT_NEAR(e.z, r.rZ, 1e-2) << *r.tipo;
  }
  // Saved under the template name, created with the tag.
  const auto xp = std::find_if(saved.begin(), saved.end(), [](const auto& r) { return r.tipo == "Coin5xp"; });
  ASSERT_NE(xp, saved.end());
  // The index found in saved is valid for pieces because no record was skipped, as the size checks
  // above established.
  EXPECT_EQ(pieces[std::size_t(xp - saved.begin())]->tag(), "5xp");
}

// Builds one table record. A null tipo leaves the name unset, which is not the same as an empty
// name, and the load reports it as "(null)".
GameObjectsList record(const char* tipo, float x, float y, float z, float rx = 0, float ry = 0, float rz = 0) {
  GameObjectsList r;
  if (tipo) r.tipo = tipo;
  r.pX = x, r.pY = y, r.pZ = z, r.rX = rx, r.rY = ry, r.rZ = rz;
  return r;
}

TEST(TableFile, RecordsThatNameNoPieceOrLieOffTheTableAreSkipped) {
  TempDir dir;
  KvDocument doc;
  // Nine records, of which four may become pieces. The bad ones stand between good ones, so a load
  // that stopped at the first bad record would lose the third coin and the car. 3.0e38 still fits
  // in a float, so a test for infinity alone would let it through.
  doc.set("coinlist", RecordList<GameObjectsList>(std::vector<GameObjectsList>{
                          record("Coin", 0, 0.5f, 0),
                          record("Coin", 1, 0.5f, 0),
                          record("Tractor9", 0, 0, 0),
                          record(nullptr, 0, 0, 0),
                          record("5xp", 0, 0, 0),  // the tag, not the saved name
                          record("Coin", 2, 0.5f, 0),
                          record("Car2", 0, 0.5f, 0),
                          record("Coin", 3.0e38f, 0, 0),
                          record("Coin", 0, -1.0e30f, 0),
                      }));
  writeDoc(dir.path(), kTablePath, doc);
  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_TRUE(g.gm->GameLoaded);
  const auto pieces = g.pieces();
  ASSERT_EQ(pieces.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pieces[std::size_t(i)]->tag(), "Coin");
    EXPECT_FLOAT_EQ(pieces[std::size_t(i)]->position().y, 0.5f);
  }
  EXPECT_EQ(pieces[3]->tag(), "Car2");
  // The car was saved at 0.5 and gets the one-unit lift of a prize, hence 1.5, while the coins
  // above stay at 0.5.
  EXPECT_FLOAT_EQ(pieces[3]->position().y, 1.5f);
  EXPECT_TRUE(g.logged("no piece called \"Tractor9\""));
  EXPECT_TRUE(g.logged("no piece called \"(null)\""));
  EXPECT_TRUE(g.logged("no piece called \"5xp\""));
  EXPECT_TRUE(g.logged("lies off any table"));
}

// The document is built by a function because the rows differ in structure, an empty list, a null
// list or no key at all, and not just in a value.
struct ListCase {
  const char* name;
  std::function<void(KvDocument&)> write;
  bool pileShown;
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class TableList : public ::testing::TestWithParam<ListCase> {};

TEST_P(TableList, AnEmptyListLeavesTheTableEmptyAnAbsentOneShowsTheStartPile) {
  TempDir dir;
  KvDocument doc;
  GetParam().write(doc);
  writeDoc(dir.path(), kTablePath, doc);
  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_TRUE(g.gm->GameLoaded);
  // Holds for all three rows: the coins of the start pile are not counted by pieces() here, so the
  // pile is checked on its own below.
  EXPECT_TRUE(g.pieces().empty());
  EXPECT_EQ(g.startPileShown(), GetParam().pileShown);
}

// An empty list is a real state, a player who cleared the table, and must be kept. A null list and
// a missing key both mean that no table was stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableList,
    ::testing::Values(
        ListCase{"emptyList",
                 [](KvDocument& d) { d.set("coinlist", RecordList<GameObjectsList>(std::vector<GameObjectsList>{})); },
                 false},
        ListCase{"nullList", [](KvDocument& d) { d.set("coinlist", RecordList<GameObjectsList>()); }, true},
        ListCase{"noListKey", [](KvDocument& d) { d.set("something", true); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- first start, autosaves

TEST(FirstStart, WritesPreferencesAndTableAtOnceAndTheStatsAtFiveSeconds) {
  TempDir dir;
  SaveGame g(dir.path(), kNoon);
  // Changed before start(), so the false found later in the preference file shows that the current
  // setting was written and not a fixed default.
  g.snowFx->SnowActive = false;
  g.start();
  GameManager& gm = *g.gm;
  EXPECT_TRUE(gm.GameLoaded);
  EXPECT_FLOAT_EQ(gm.DBVersion, gm.DBVersionAttuale);
  EXPECT_EQ(gm.ExpObiettivo, 10);
  EXPECT_EQ(gm.DataInstallazioneGioco, "1-6-2024");
  EXPECT_TRUE(g.startPileShown());
  EXPECT_EQ(g.events.count(GameEvent::FirstStart), 1u);

  const KvDocument pref = readDoc(dir.path(), kPreferencePath);
  // The order of the keys is compared as well, so moving a write in the save code makes this fail
  // even when the content is the same.
  EXPECT_EQ(pref.keys(),
            (std::vector<std::string>{"dbversion", "bgvolume", "effectsvolume", "backgroundactive", "effectsactive",
                                      "snowactive", "datainstallazionegioco", "tutprizesinfo"}));
  EXPECT_EQ(*pref.get<Text>("datainstallazionegioco"), "1-6-2024");
  EXPECT_FALSE(*pref.get<bool>("snowactive"));
  EXPECT_EQ(readKey<RecordList<GameObjectsList>>(dir.path(), kTablePath, "coinlist")
                .value_or(std::vector<GameObjectsList>{})
                .size(),
            std::size_t(SaveGame::kPileCoins));

  EXPECT_FALSE(fs::exists(dir / kStatsPath));
  // 4.9 and 0.2 seconds put the two checks on either side of the five-second mark and keep clear
  // of the exact frame on which the save runs.
  g.engine.runSeconds(4.9);
  EXPECT_FALSE(fs::exists(dir / kStatsPath));
  g.engine.runSeconds(0.2);
  ASSERT_TRUE(fs::exists(dir / kStatsPath));
  // One save, one write of the file with every key: no earlier copy became a backup.
  EXPECT_FALSE(fs::exists(dir / (std::string(kStatsPath) + ".bak")));
  EXPECT_FALSE(fs::exists(dir / (std::string(kPreferencePath) + ".bak")));
  EXPECT_EQ(readDoc(dir.path(), kStatsPath).keys(),
            (std::vector<std::string>{"livello", "exp", "expobiettivo", "coin", "timeofsave", "prizeslist",
                                      "dailyquestlist", "timewallupeffective", "getalltime"}));
  // Still noon after 5.1 seconds of engine time: running the engine does not move the clock that
  // stamps the save.
  EXPECT_EQ(readKey<std::int64_t>(dir.path(), kStatsPath, "timeofsave"), kNoon);
}

// Seconds after start at which each autosave ran, up to `seconds`.
std::vector<int> saveTimes(SaveGame& g, GameEvent call, int seconds, const std::function<void(int)>& atSecond = {}) {
  std::vector<int> out;
  // Starts from the present count, so events from before the call are not reported and the
  // returned seconds count from the call, not from the start of the game.
  std::size_t seen = g.events.count(call);
  for (int s = 1; s <= seconds; ++s) {
    // Runs before the second is simulated, so a change made at s == 1 already holds during the
    // first second.
    if (atSecond) atSecond(s);
    g.engine.runSeconds(1.0);
    const std::size_t now = g.events.count(call);
    if (now != seen) out.push_back(s);
    seen = now;
  }
  return out;
}

// The first save comes after 5 seconds and later ones 6 seconds apart, so the expected times are
// not multiples of 5. The second call starts at 30 s: 35 and 41 fall in the blocked stretch, and
// 47, 53 and 59 are returned as 17, 23 and 29.
TEST(Autosave, EachFileOnItsOwnBeatWhichPausesKeepWhileNothingMaySave) {
  TempDir dir;
  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_EQ(saveTimes(g, GameEvent::Save, 30), (std::vector<int>{5, 11, 17, 23, 29}));

  SaveGame* game = &g;
  // Not loaded from 31 s to 45 s: the cycles at 35 and 41 pass, the beat stays.
  EXPECT_EQ(saveTimes(g, GameEvent::Save, 30,
                      [game](int s) {
                        if (s == 1) game->gm->GameLoaded = false;
                        if (s == 16) game->gm->GameLoaded = true;
                      }),
            (std::vector<int>{17, 23, 29}));
}

TEST(Autosave, TableAtSixtySecondsPreferencesAtThirty) {
  TempDir dir;
  SaveGame g(dir.path(), kNoon);
  g.start();
  // A first start writes both files at once. Clearing the log drops those events, so the zero
  // starting counts of t and p are right.
  g.events.clear();
  std::vector<int> table, pref;
  std::size_t t = 0, p = 0;
  for (int s = 1; s <= 125; ++s) {
    g.engine.runSeconds(1.0);
    if (g.events.count(GameEvent::SaveTable) != t) table.push_back(s), t = g.events.count(GameEvent::SaveTable);
    if (g.events.count(GameEvent::SavePreference) != p)
      pref.push_back(s), p = g.events.count(GameEvent::SavePreference);
  }
  // As with the stats, each later wait is a second longer than the first: 60 then 61 for the
  // table, 30 then 31 for the preferences.
  EXPECT_EQ(table, (std::vector<int>{60, 121}));
  EXPECT_EQ(pref, (std::vector<int>{30, 61, 92, 123}));
}

// ---------------------------------------------------------------- settings, delete

TEST(SaveSettings, ThePasswordIsASetting) {
  TempDir dir;
  {
    SaveGame g(dir.path(), kNoon);
    // Has to be set before start(), which already reads and writes files with it.
    g.sgs->encp = "another password";
    g.start();
    g.gm->Coin = 44;
    g.sgs->Save();
  }
  PosixFileSystem files;
  SaveStore store(files, dir.path());
  // Reads with the default settings and must fail, which shows that the game really used its own
  // password. The read below, with that password, then finds the 44 coins.
  EXPECT_FALSE(store.readDocument(kStatsPath).ok());
  SaveSettings s;
  s.password = "another password";
  EXPECT_EQ(*store.readKey<std::int32_t>(kStatsPath, "coin", s), 44);

  SaveGame g(dir.path(), kNoon);
  g.sgs->encp = "another password";
  g.start();
  EXPECT_EQ(g.gm->Coin, 44);
}

TEST(DeleteSave, RemovesProgressAndTableWithTheirBackupsKeepsPreferencesAndEnds) {
  TempDir dir;
  {
    SaveGame g(dir.path(), kNoon);
    g.start();
    g.gm->Livello = 9;
    g.gm->bgVolume = 0.7f;
    // Two saves are needed: the first creates the files, and only the second has an earlier copy
    // to turn into a .bak.
    g.sgs->SaveAll();
    g.sgs->SaveAll();
    ASSERT_TRUE(fs::exists(dir / (std::string(kStatsPath) + ".bak")));
    ASSERT_TRUE(fs::exists(dir / (std::string(kTablePath) + ".bak")));

    g.gm->DeleteSave();
    EXPECT_TRUE(g.gm->StopSave);
    EXPECT_TRUE(g.engine.quitRequested());
    for (const char* p : {kStatsPath, kTablePath}) {
      EXPECT_FALSE(fs::exists(dir / p)) << p;
      EXPECT_FALSE(fs::exists(dir / (std::string(p) + ".bak"))) << p;
    }
    EXPECT_TRUE(fs::exists(dir / kPreferencePath));
    // Nothing writes the progress again in the moments before the end.
    g.sgs->Save();
    g.sgs->SaveTable();
    // 65 seconds take in the autosave beats of both files, at 5 and at 60 seconds, so the timers
    // are tested as well as the direct calls above.
    g.engine.runSeconds(65);
    EXPECT_FALSE(fs::exists(dir / kStatsPath));
    EXPECT_FALSE(fs::exists(dir / kTablePath));
  }
  SaveGame g(dir.path(), kNoon);
  g.start();
  EXPECT_EQ(g.gm->Livello, 0);
  EXPECT_EQ(g.gm->Coin, 30);
  EXPECT_TRUE(g.startPileShown());
  // The volume set before the delete comes back because the preference file was kept, while level,
  // coins and table are those of a new game.
  EXPECT_FLOAT_EQ(g.sound->bgVolume, 0.7f);
}

}  // namespace
}  // namespace tv
