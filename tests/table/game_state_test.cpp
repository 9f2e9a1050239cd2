/*
 * Drives GameManager by hand: pieces are spawned, one method is called, and the public fields are
 * read back. TCoin is the scan that turns tagged objects into counts, lists by kind and the
 * coinList records, so a test must call it again after the table changes. The timed methods
 * advance one step per call, which lets the tests count steps instead of waiting. The fixture
 * links the components and runs the start handlers before a test body begins, and the engine
 * itself is stepped only in the single instance test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/reflect.h"
#include "persistence/save_game_system.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"
#include "table/pieces.h"
#include "table/spawn_tables.h"

namespace tv {
namespace {

// GameManager on its main object with the save system, started, without the scene.
struct Fixture {
  Engine engine;
  GameManager* gm;
  SaveGameSystem* sgs;
  test::TempDir dir{"tillvane-state"};  // the save system finds no game and writes nowhere else
  Fixture() {
    // Set before the save system is added and started, so that it looks in the temporary folder
    // from the beginning.
    engine.platform().setDataDir(dir.path.string());
    engine.log().setStderr(false);
    registerPieceTemplates(engine);
    GameObject& main = engine.create("GameManager");
    gm = &main.add<GameManager>();
    sgs = &main.add<SaveGameSystem>();
    // Linked by hand because no scene does it here; the scan's records are read back through this
    // same save system.
    gm->sgs = sgs;
    engine.finishCreation();
    engine.runStartHandlers();
  }
  // Takes a template name such as Coin10xp, not the tag 10xp. The piece stays at the given
  // position until a test steps the engine.
  GameObject* spawn(const char* name, Vec3 p = Vec3(0, 50, 0), Vec3 r = Vec3(0)) {
    return engine.instantiate(std::string("Prefabs/") + name, p, r);
  }
};

TEST(Scan, CountsAndRecordsInKindOrder) {
  Fixture f;
  // Spawned first but expected last in the list: the records follow the order of the kinds, not
  // the order of creation.
  f.spawn("Car2", Vec3(0, 60, 0));
  for (int i = 0; i < 20; ++i) f.spawn("Coin", Vec3(float(i), 50, 0));
  f.spawn("Coin10xp");
  f.spawn("CoinGiant");
  f.spawn("CoinGiant");
  f.gm->TCoin();
  EXPECT_EQ(f.gm->SpecialCoinInTable, 1);
  // The 20 plain coins and one more. The two CoinGiant pieces are not in this sum, although all 24
  // pieces are recorded below.
  EXPECT_EQ(f.gm->CoinsOnTable, 21);
  const auto& list = f.sgs->coinList;
  // Stops the test on a wrong size, because the fixed indexes below would read past the end of a
  // shorter list.
  ASSERT_EQ(list.size(), 24u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list[std::size_t(i)].tipo, "Coin");
  EXPECT_EQ(list[20].tipo, "CoinGiant");
  EXPECT_EQ(list[21].tipo, "CoinGiant");
  EXPECT_EQ(list[22].tipo, "Coin10xp");
  EXPECT_EQ(list[23].tipo, "Car2");
  EXPECT_EQ(f.gm->scanField(pieceKindIndex(*pieceKindByTag("10xp"))).size(), 1u);
  EXPECT_EQ(f.gm->scanField(pieceKindIndex(*pieceKindByTag("Car2"))).size(), 1u);

  // An empty table.
  for (auto* o : f.engine.findWithTag("Coin")) f.engine.destroy(*o);
  for (auto* o : f.engine.findWithTag("CoinGiant")) f.engine.destroy(*o);
  for (auto* o : f.engine.findWithTag("10xp")) f.engine.destroy(*o);
  for (auto* o : f.engine.findWithTag("Car2")) f.engine.destroy(*o);
  // The second scan must replace the results of the first. If it appended to the lists or skipped
  // kinds with no pieces, the old 24 records or the old counts would remain.
  f.gm->TCoin();
  EXPECT_EQ(f.gm->CoinsOnTable, 0);
  EXPECT_EQ(f.gm->SpecialCoinInTable, 0);
  EXPECT_TRUE(f.sgs->coinList.empty());
}

// The scan's lists and the prize counters are stored by kind but read and
// written in the console, `dump` and the saves under their own names.
TEST(Names, ScanListsAndPrizeCountersKeepTheirNames) {
  Fixture f;
  f.spawn("Coin10xp");
  f.spawn("Aratro3", Vec3(2, 50, 0));
  f.spawn("Aratro3", Vec3(4, 50, 0));
  f.gm->TCoin();
  f.gm->prizeCounter(prize::Imballatrice, 2) = 7;
  f.gm->prizeLevel(prize::Fienile) = 3;
  Reflector r;
  f.gm->reflect(r);
  struct Case {
    const char* name;
    const char* json;
  };
  // A scan list reads as its number of pieces, so the two Aratro3 give 2. TotalPrizesCollected is
  // still 0 although one counter holds 7, because setting a counter does not recount the total.
  const Case cases[] = {{"coins", "0"},
                        {"c10xp", "1"},
                        {"aratro3", "2"},
                        {"car1", "0"},
                        {"PrizeImballatriceQ2", "7"},
                        {"PrizeFienileLivello", "3"},
                        {"PrizeTrattoreQ1", "0"},
                        {"TotalPrizesCollected", "0"}};
  for (const Case& c : cases) {
    const Reflector::Field* field = r.findField(c.name);
    ASSERT_NE(field, nullptr) << c.name;
    EXPECT_EQ(field->get().toJson(), c.json) << c.name;
  }
  // Written by name, read from the storage by kind.
  const Reflector::Field* q3 = r.findField("PrizeAratroQ3");
  ASSERT_NE(q3, nullptr);
  // The setter is tested for presence before it is called, then takes the value as text and
  // reports success. The next line shows that it writes to the manager's own storage and not to a
  // copy.
  ASSERT_TRUE(q3->set && q3->set("5"));
  EXPECT_EQ(f.gm->prizeCounter(prize::Aratro, 3), 5);
  // In the order of the old fields: the scan's lists, then the counters kind by kind.
  std::vector<std::string> names;
  for (const auto& field : r.fields()) names.push_back(field.name);
  const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(at("coins"), at("c100xp"));
  EXPECT_LT(at("c100xp"), at("trattore1"));
  EXPECT_LT(at("aratro3"), at("PrizeTrattoreLivello"));
  // The + 1 asks for direct neighbours: the level comes right before Q1, and Q3 of one kind right
  // before the level of the next.
  EXPECT_EQ(at("PrizeTrattoreLivello") + 1, at("PrizeTrattoreQ1"));
  EXPECT_EQ(at("PrizeTrattoreQ3") + 1, at("PrizeCarLivello"));
}

TEST(Scan, RecordsPositionAndEulerAnglesOfEachPiece) {
  Fixture f;
  f.spawn("Coin5xp", Vec3(1.5f, 0.2f, -3.0f), Vec3(0, 90, 0));
  f.gm->TCoin();
  ASSERT_EQ(f.sgs->coinList.size(), 1u);
  const auto& r = f.sgs->coinList[0];
  EXPECT_EQ(r.tipo, "Coin5xp");  // saved under its template name, tag "5xp"
  EXPECT_FLOAT_EQ(r.pX, 1.5f);
  EXPECT_FLOAT_EQ(r.pY, 0.2f);
  EXPECT_FLOAT_EQ(r.pZ, -3.0f);
  EXPECT_NEAR(r.rX, 0.0f, 1e-3);
  EXPECT_NEAR(r.rY, 90.0f, 1e-3);
  EXPECT_NEAR(r.rZ, 0.0f, 1e-3);
  // Re-created from the record, the piece carries its tag again.
  GameObject* again = f.engine.instantiate("Prefabs/" + *r.tipo, Vec3(r.pX, r.pY, r.pZ), Vec3(r.rX, r.rY, r.rZ));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->tag(), "5xp");
}

// The match is on the whole tag and is case sensitive. Fienile lacks its tier, fienile3 has the
// wrong case and Car4 lies beyond the third tier, so all three are refused. Eighteen is six kinds
// times three tiers.
TEST(Scan, IsAPrizeMatchesTheEighteenPrizeTagsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"Fienile3", true}, {"Aratro1", true}, {"Trattore2", true}, {"Mietitrebbia1", true}, {"CoinGift", false},
      {"Fienile", false}, {"", false},       {"fienile3", false}, {"5xp", false},          {"Car4", false}};
  for (auto [tag, expected] : cases) EXPECT_EQ(GameManager::IsAPrize(tag), expected) << tag;
}

TEST(Tick, ClampsThePurseOnlyAtTheStartOfTheNextTick) {
  Fixture f;
  f.gm->Coin = 99999;
  // Adding does not clamp: 99999 + 5 stays 100004 until MainTick brings the purse back into the
  // range 0 to 99999.
  f.gm->AddCoin(5);
  EXPECT_EQ(f.gm->Coin, 100004);
  f.gm->MainTick();
  EXPECT_EQ(f.gm->Coin, 99999);
  f.gm->Coin = -3;
  f.gm->MainTick();
  EXPECT_EQ(f.gm->Coin, 0);
}

TEST(Refill, StopsAtTheCapIncludingTheBalerBonus) {
  Fixture f;
  GameManager& gm = *f.gm;
  gm.MaxCoin = 30;
  // Level 2 raises the cap from 30 to 34, so a purse of 33 has room for exactly one more coin.
  gm.prizeLevel(prize::Imballatrice) = 2;
  EXPECT_EQ(gm.PurseCap(), 34);
  gm.Coin = 33;
  gm.TimeNextCoin = 1.0f;
  gm.nextCoinTime = 1.0f;
  int steps = 0;
  // The limit of 100 ends the loop even if no coin ever arrives.
  while (gm.Coin == 33 && steps < 100) {
    gm.CoinGiver();
    ++steps;
  }
  EXPECT_EQ(gm.Coin, 34);
  // One coin per second in 50 calls means that each call takes 0.02 seconds off the countdown.
  EXPECT_GE(steps, 50);
  EXPECT_LE(steps, 51);  // float countdowns may need one step more
  for (int i = 0; i < 200; ++i) gm.CoinGiver();
  EXPECT_EQ(gm.Coin, 34);
  // While the purse is full the countdown stands at the whole interval, so time spent at the cap
  // is not saved up for later coins.
  EXPECT_FLOAT_EQ(gm.nextCoinTime, gm.TimeNextCoin);

  // Above the cap nothing comes until the purse is below it again.
  gm.Coin = 40;
  // Without the bonus the cap is 30 again and the purse of 40 lies above it. The refill adds
  // nothing, but it does not take the surplus away either.
  gm.prizeLevel(prize::Imballatrice) = 0;
  for (int i = 0; i < 1000; ++i) gm.CoinGiver();
  EXPECT_EQ(gm.Coin, 40);
}

TEST(Refill, TimeForRefullCoinsUsesTheOfflineRate) {
  Fixture f;
  f.gm->MinutiCoinOffline = 20;
  f.gm->prizeLevel(prize::Mietitrebbia) = 2;
  f.gm->MaxCoin = 30;
  f.gm->Coin = 10;
  // 20 coins are missing (30 - 10), and prize level 2 shortens the 20 minutes for each to 18, so
  // the wait is 18 x 20 x 60 = 21600 seconds.
  EXPECT_EQ(f.gm->TimeForRefullCoins(), 18 * 20 * 60);
}

TEST(Reward, DrawsEveryTypeWithItsShare) {
  Fixture f;
  int counts[6] = {};
  const int n = 16000;
  for (int i = 0; i < n; ++i) {
    const int t = f.gm->NextRewardLevel();
    // The type is used as an index into counts, so a value out of range has to stop the test
    // first.
    ASSERT_GE(t, 0);
    ASSERT_LE(t, 5);
    ++counts[t];
  }
  const double expected[6] = {1, 2, 2, 5, 5, 1};  // sixteenths
  // The tolerance is a quarter of a sixteenth, or 250 of the 16000 draws: type 0 is expected 1000
  // times and passes from 750 to 1250.
  for (int t = 0; t < 6; ++t) EXPECT_NEAR(counts[t] / double(n) * 16, expected[t], 0.25) << t;
}

TEST(Reward, EachDrawMapsToItsType) {
  // r: 1-5 shower, 6-10 wall-up time, 11-12 giant coin, 13-14 prize drop, 15 sweep, 16 tornado.
  const int expected[17] = {-1, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 1, 1, 2, 2, 0, 5};
  for (int r = 1; r <= 16; ++r) EXPECT_EQ(rewardTypeFor(r), expected[r]) << r;
  // The draw is r from 1 to 16 of the game's generator, mapped so.
  Fixture f;
  for (int i = 0; i < 200; ++i) {
    // A copy of the generator foretells the draw without using it up. Through a reference, this
    // draw would advance the game's own sequence and the comparison would be one number off.
    Random next = f.engine.random();
    const int r = next.range(1, 16);
    EXPECT_EQ(f.gm->NextRewardLevel(), expected[r]) << r;
  }
}

TEST(GetAll, AddedTimeRunsOutToZero) {
  Fixture f;
  GameManager& gm = *f.gm;
  gm.GetAllTime = 5;
  gm.GetAllTime += 30;
  EXPECT_FLOAT_EQ(gm.GetAllTime, 35);
  gm.StartGetAll();
  EXPECT_TRUE(gm.GetAll);
  // 35 seconds at 50 calls a second take about 1750 calls, so 2000 leaves room and still bounds
  // the loop.
  for (int i = 0; i < 2000 && gm.GetAll; ++i) gm.StartGetAll();
  EXPECT_FALSE(gm.GetAll);
  // Compared exactly: the last step must end on zero, not on a small negative rest.
  EXPECT_EQ(gm.GetAllTime, 0.0f);
}

TEST(SingleInstance, ASecondGameManagerDestroysItsOwnObject) {
  Fixture f;
  f.gm->Coin = 77;
  GameObject& second = f.engine.create("GameManager2");
  second.add<GameManager>();
  f.engine.finishCreation();
  EXPECT_TRUE(second.destroyed());
  EXPECT_EQ(GameManager::gm, f.gm);
  // Looked at again after a step, so that clearing away the second object is also shown to leave
  // the static pointer on the first.
  f.engine.runSteps(1);
  EXPECT_EQ(GameManager::gm->Coin, 77);
  // The first survives a scene unload.
  f.engine.unloadScene();
  EXPECT_FALSE(f.gm->gameObject().destroyed());
}

}  // namespace
}  // namespace tv
