/*
 * Checks the timed and drawn rules that put pieces on the table: conversion of plain coins into
 * special ones, the coin shower, prize drops, level-up rewards and the giant coin. The tests that
 * need a game build a fresh Rig, set the GameManager's timers and flags by hand, call one rule
 * directly and read back tags, positions, counters and recorded events. The engine itself is not
 * stepped here, so spawned pieces stay where they were put and time passes only through the calls,
 * 0.02 s apiece. Conversion works from the lists filled by TCoin, so a scan comes before it. The
 * two chance tables are checked as plain functions, over their whole range of draws.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "table/events.h"
#include "table/layout.h"
#include "table/spawn_tables.h"
#include "table_rig.h"

namespace tv {
namespace {

using tabletest::Rig;

// A negative prizeKind marks a piece that is no prize. Counting goes by tag, so two prize rows
// sharing a tag would be counted twice.
int prizesOnTable(Engine& e) {
  int n = 0;
  for (const PieceKind& k : kPieceKinds)
    if (k.prizeKind >= 0) n += int(e.countWithTag(k.tag));
  return n;
}

// Returns the first prize kind in table order with a piece on the table, or null when there is
// none. It does not check that the prize is alone, so callers must clear earlier prizes first.
const PieceKind* onlyPrize(Engine& e) {
  for (const PieceKind& k : kPieceKinds)
    if (k.prizeKind >= 0 && e.countWithTag(k.tag)) return &k;
  return nullptr;
}

// The share is compared without rounding. With 13 normal coins a third is 4.33, so 4 special ones
// still let the countdown run, while with 12 the third is exactly 4 and they stop it. Whole-number
// division would give 4 for 13 as well, and 0 for a single coin, and fail both of those cases.
TEST(Conversion, CountdownRunsOnlyWhileSpecialCoinsAreFewerThanAThird) {
  struct Case {
    int normal, special;
    bool runs;
  };
  const Case cases[] = {{12, 4, false}, {13, 4, true}, {0, 5, false}, {1, 0, true}, {3, 1, false}, {4, 1, true}};
  for (const Case& c : cases) {
    Rig rig;
    GameManager& gm = *rig.gm;
    for (int i = 0; i < c.normal; ++i) rig.spawn("Coin", Vec3(float(i), 50, 0));
    for (int i = 0; i < c.special; ++i) rig.spawn("Coin20xp", Vec3(float(i), 60, 0));
    gm.SpecialCoinChangeTime = 100;
    gm.SpecialCoinChangeTimeRef = 180;
    // The scan has to come first, because the conversion reads the coin counts from it.
    gm.TCoin();
    gm.NormalCoinToSpecialCoin();
    // A stopped countdown is not paused but put back to its full 180; a running one loses a single
    // step of 0.02.
    EXPECT_FLOAT_EQ(gm.SpecialCoinChangeTime, c.runs ? 100 - 0.02f : 180.0f) << c.normal << "/" << c.special;
  }
}

TEST(Conversion, ReplacesOneNormalCoinByASpecialCoinFiveUnitsAbove) {
  Rig rig;
  GameManager& gm = *rig.gm;
  for (int i = 0; i < 6; ++i) rig.spawn("Coin", Vec3(float(i), 1, 2), Vec3(0, 30, 0));
  gm.SpecialCoinChangeTimeRef = 180;
  // Less than one step of 0.02, so the single call below runs the countdown out. Six normal coins
  // against no special one satisfy the share rule.
  gm.SpecialCoinChangeTime = 0.01f;
  gm.TCoin();
  gm.NormalCoinToSpecialCoin();
  EXPECT_EQ(rig.engine.countWithTag("Coin"), 5u);
  // The replaced coin is booked as removed, which keeps the sum of pieces entered equal to those
  // on the table, collected, lost and removed.
  EXPECT_EQ(rig.engine.counters[kRemoved], 1);
  EXPECT_EQ(rig.engine.counters[kConversions], 1);
  EXPECT_FLOAT_EQ(gm.SpecialCoinChangeTime, 180.0f);
  // The first scan was made before the special coin existed, so a second one is needed to find it.
  gm.TCoin();
  EXPECT_EQ(gm.SpecialCoinInTable, 1);
  GameObject* special = nullptr;
  // The kind of the special coin is drawn, so the fields are searched for whichever one is filled.
  for (std::size_t i = 1; i < 13; ++i)
    if (!gm.scanField(i).empty()) special = gm.scanField(i)[0].get();
  ASSERT_NE(special, nullptr);
  // The converted coin lay at height 1, hence 1 + 5 = 6. Depth and turn about the vertical are
  // taken over from it; x is not checked because any of the six coins may have been drawn.
  EXPECT_NEAR(special->position().y, 6.0f, 1e-5f);
  EXPECT_NEAR(special->position().z, 2.0f, 1e-5f);
  EXPECT_NEAR(special->eulerAngles().y, 30.0f, 1e-3f);
  GameObject* mark = rig.engine.find("CoinChange");
  ASSERT_NE(mark, nullptr);
  EXPECT_NEAR(glm::length(mark->position() - special->position()), 0.0f, 1e-5f);
  EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{"sostituzionecoin"});
}

TEST(Conversion, ScanNamingCoinsThatHaveLeftIsRefreshedFirst) {
  // Called from the console between steps, the last scan may name a coin a
  // zone has destroyed since: that one must not be converted (and counted) again.
  Rig rig;
  GameManager& gm = *rig.gm;
  GameObject* gone = rig.spawn("Coin");
  rig.spawn("Coin", Vec3(3, 50, 0));
  rig.spawn("Coin", Vec3(6, 50, 0));
  gm.TCoin();
  rig.engine.destroy(*gone);
  // Fills the scan with the destroyed coin alone, so that whichever entry is drawn would be the
  // wrong one unless the list is refreshed. After a refresh two live coins remain, one of which is
  // converted.
  gm.plainCoins().assign(3, gone);
  gm.SpecialCoinChangeTime = 0.01f;
  gm.NormalCoinToSpecialCoin();
  EXPECT_EQ(rig.engine.countWithTag("Coin"), 1u);
  // Only the conversion adds to this counter; the plain destroy above does not.
  EXPECT_EQ(rig.engine.counters[kRemoved], 1);
}

TEST(Conversion, ACoinTheShowerDropsInTheSameTickIsNotConverted) {
  // Both timers run out in one main tick: the shower drops its coin before
  // the conversion, which draws from the tick's own scan.
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    // With two coins to choose from, a wrong draw would still hit the old coin about half the
    // time, so one seed proves little. The trace names the failing seed.
    SCOPED_TRACE(seed);
    Rig rig(seed);
    GameManager& gm = *rig.gm;
    // The x differs from the drop line, which is how the checks below tell the old coin from the
    // shower's.
    const Vec3 old(-10.0f, 50.0f, 1.0f);
    rig.spawn("Coin", old);
    gm.CShower = true;
    gm.CShowerTimer = 0.01f;
    gm.SpecialCoinChangeTime = 0.01f;
    gm.MainTick();
    ASSERT_EQ(rig.engine.counters[kConversions], 1);
    const auto left = rig.engine.findWithTag("Coin");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FLOAT_EQ(left[0]->position().x, layout::kDropX);  // the shower's coin, as it fell
    EXPECT_NE(rig.engine.find("CoinChange"), nullptr);
    EXPECT_FLOAT_EQ(rig.engine.find("CoinChange")->position().x, old.x);
  }
}

TEST(Conversion, TableGivesEachSpecialCoinItsShare) {
  std::map<std::string, int> share;
  // Counts the names returned for the 50 possible draws, so a share of 8 means 8 in 50. The string
  // key makes equal names fall together whatever their addresses.
  for (int f = 0; f <= 49; ++f) ++share[conversionTemplate(f)];
  const std::map<std::string, int> expected{{"Coin5xp", 8},     {"Coin10xp", 7}, {"Coin20xp", 5},  {"Coin50xp", 3},
                                            {"Coin100xp", 2},   {"CoinWall", 6}, {"CoinGift", 5},  {"CoinCombine", 2},
                                            {"CoinTornado", 2}, {"CoinGS", 4},   {"CoinShower", 6}};
  EXPECT_EQ(share, expected);
  // The totals alone would not notice two ranges changing places; these draws pin down where
  // ranges begin and end, such as 24 for the last Coin100xp and 25 for the first CoinWall.
  const std::pair<int, const char*> edges[] = {
      {0, "Coin5xp"},      {7, "Coin5xp"},      {8, "Coin10xp"}, {24, "Coin100xp"},  {25, "CoinWall"},
      {36, "CoinCombine"}, {38, "CoinTornado"}, {43, "CoinGS"},  {44, "CoinShower"}, {49, "CoinShower"}};
  for (auto [f, name] : edges) EXPECT_STREQ(conversionTemplate(f), name) << f;
}

TEST(Shower, DropsItsCoinsAtFourTenthsApartAndLeavesThePurse) {
  Rig rig;
  GameManager& gm = *rig.gm;
  gm.CShowerTimer = -40;  // long run down, as in play: the first coin falls at once
  gm.CShower = true;
  const int purse = gm.Coin;
  std::vector<int> dropSteps;
  // 400 calls make 8 s, far longer than the shower lasts, so a ninth coin would show up.
  for (int step = 0; step < 400; ++step) {
    const std::size_t before = rig.engine.countWithTag("Coin");
    gm.CoinShower();
    if (rig.engine.countWithTag("Coin") > before) dropSteps.push_back(step);
  }
  ASSERT_EQ(dropSteps.size(), 8u);
  EXPECT_EQ(dropSteps.front(), 0);
  // Eight coins have seven gaps: 7 x 0.4 = 2.8 s. The tolerance leaves room for one step of
  // rounding in the timer.
  EXPECT_NEAR((dropSteps.back() - dropSteps.front()) * 0.02, 2.8, 0.03);
  EXPECT_FALSE(gm.CShower);
  EXPECT_EQ(gm.CShowerCount, 0);
  EXPECT_EQ(gm.Coin, purse);
  EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{"coinshower"});
  EXPECT_EQ(rig.events.from(EventSource::ScreenEffects), std::vector<GameEvent>{GameEvent::AddShower});
  EXPECT_EQ(rig.engine.counters[kShowers], 1);
  for (GameObject* c : rig.engine.findWithTag("Coin")) {
    EXPECT_FLOAT_EQ(c->position().x, layout::kDropX);
    EXPECT_FLOAT_EQ(c->position().y, layout::kDropY);
    EXPECT_GE(c->position().z, layout::kDropMinZ);
    EXPECT_LE(c->position().z, layout::kDropMaxZ);
  }
}

// Tier 1 takes the draws below 70 - 4 x plow, tier 2 the next 26 + 2 x plow, and tier 3 the rest
// up to 100. At plow 6 that makes 0 to 45, 46 to 83 and 84 to 100.
TEST(PrizeDrop, TierFollowsTheDrawAndThePlowLevel) {
  struct Case {
    int a, plow, tier;
  };
  const Case cases[] = {{69, 0, 1}, {70, 0, 2}, {95, 0, 2}, {96, 0, 3}, {0, 0, 1},  {100, 0, 3},
                        {45, 6, 1}, {46, 6, 2}, {83, 6, 2}, {84, 6, 3}, {61, 2, 1}, {62, 2, 2}};
  for (const Case& c : cases) EXPECT_EQ(prizeTierFor(c.a, c.plow), c.tier) << c.a << " plow " << c.plow;
  // Counted over the 101 draws, as the chance table gives them.
  const int table[7][3] = {{70, 26, 5},  {66, 28, 7},  {62, 30, 9}, {58, 32, 11},
                           {54, 34, 13}, {50, 36, 15}, {46, 38, 17}};
  for (int plow = 0; plow <= 6; ++plow) {
    // Indexed by tier, so slot 0 stays unused.
    int counts[4] = {};
    for (int a = 0; a <= 100; ++a) ++counts[prizeTierFor(a, plow)];
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(counts[t], table[plow][t - 1]) << "plow " << plow << " tier " << t;
  }
}

TEST(PrizeDrop, DropsThePrizeWithAFireworkOverTheDropLine) {
  Rig rig;
  GameManager& gm = *rig.gm;
  gm.PrizeSpawn();
  const PieceKind* k = onlyPrize(rig.engine);
  ASSERT_NE(k, nullptr);
  GameObject* prize = rig.engine.findWithTag(k->tag)[0];
  EXPECT_FLOAT_EQ(prize->position().x, layout::kDropX);
  EXPECT_FLOAT_EQ(prize->position().y, layout::kDropY);
  EXPECT_FLOAT_EQ(prize->position().z, 0.0f);
  ASSERT_NE(rig.engine.find("Firework"), nullptr);
  EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{"prizedrop"});
  EXPECT_EQ(rig.events.from(EventSource::ScreenEffects), std::vector<GameEvent>{GameEvent::AddPrizeSpawn});
  EXPECT_EQ(rig.engine.counters[kPrizesDropped], 1);
}

TEST(PrizeDrop, DailyPrizeIsRareOrLegendaryAsAskedOfEveryKind) {
  for (bool legendary : {false, true}) {
    Rig rig;
    std::set<int> kinds;
    // 120 drops make it practically certain that each of six evenly drawn kinds turns up, and the
    // rig's fixed seed makes the outcome repeatable.
    for (int i = 0; i < 120; ++i) {
      rig.gm->DailyPrizeSpawn(legendary);
      const PieceKind* k = onlyPrize(rig.engine);
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->prizeTier, legendary ? 3 : 2);
      kinds.insert(k->prizeKind);
      // Clears the table for the next round, since onlyPrize would otherwise go on finding an
      // older prize.
      for (GameObject* o : rig.engine.findWithTag(k->tag)) rig.engine.destroy(*o);
    }
    EXPECT_EQ(kinds.size(), 6u);
  }
}

TEST(PrizeDrop, RandomDropsWaitWhileThePrizeLimitIsReached) {
  struct Case {
    int prizes;
    int barn;
    float countdown;
    bool drops;
  };
  const Case cases[] = {
      {4, 0, 0.01f, false},                                             // full: the countdown starts afresh
      {3, 0, 0.01f, true},  {3, 0, 5.0f, false}, {0, 2, 10.01f, true},  // the barn brings it 5 s per level early
      {0, 2, 10.1f, false},
  };
  for (const Case& c : cases) {
    Rig rig;
    GameManager& gm = *rig.gm;
    for (int i = 0; i < c.prizes; ++i) rig.spawn("Car1", Vec3(float(i) * 3, 50, 0));
    gm.prizeLevel(prize::Fienile) = c.barn;
    // The value the countdown restarts from, kept apart from the running countdown so that a
    // restart can be told from a mere step.
    gm.PrizesSpawnTime2 = 300;
    gm.PrizesSpawnTime = c.countdown;
    // With barn level 2 the prize is due at 10 s left: 10.01 - 0.02 = 9.99 is past that mark and
    // drops, 10.1 - 0.02 = 10.08 is not.
    gm.SpawnCasualPrizes();
    EXPECT_EQ(prizesOnTable(rig.engine), c.prizes + (c.drops ? 1 : 0)) << c.prizes << " " << c.countdown;
    const float expected = c.drops || c.prizes >= 4 ? 300.0f : c.countdown - 0.02f;
    EXPECT_FLOAT_EQ(gm.PrizesSpawnTime, expected) << c.prizes << " " << c.countdown;
  }
}

TEST(LevelUpReward, GivesTheDrawnRewardTwoSecondsAfterTheLevelUp) {
  struct Case {
    int type;
    const char* sound;  // the reward's own sound, "" for none
  };
  const Case cases[] = {{0, "harvesting"}, {1, "coingiant"}, {2, "prizedrop"}, {3, ""}, {4, ""}, {5, "tornado"}};
  for (const Case& c : cases) {
    Rig rig;
    GameManager& gm = *rig.gm;
    gm.prizeLevel(prize::Car) = 3;
    gm.PrizeTypeForLevel = c.type;
    gm.PrizeChangeForLevel = true;
    int steps = 0;
    // The step limit keeps the test from hanging if the reward never comes.
    while (gm.PrizeChangeForLevel && steps < 500) {
      gm.LevelUpReward();
      ++steps;
      if (steps == 50) {
        gm.PrizeChangeForLevel = true;  // a second level-up within the delay arms nothing new
      }
    }
    // 2 s at 0.02 a step is 100 calls; rounding in the float countdown may cost one more. Had the
    // second level-up restarted the delay, it would take about 150.
    EXPECT_GE(steps, 100) << c.type;
    EXPECT_LE(steps, 101) << c.type;
    EXPECT_FLOAT_EQ(gm.PrizeChangeForLevelTime, 2.0f);
    if (*c.sound) {
      EXPECT_GE(rig.events.count(GameEvent::PlaySound, c.sound), 1u) << c.type;
    }
    // Every effect is checked for every type, so a reward must bring its own effect and none of
    // the others. The sweep request stays set because no step runs to carry it out.
    EXPECT_EQ(rig.trebbia->fullMove, c.type == 0);
    EXPECT_EQ(rig.engine.countWithTag("CoinGiant"), std::size_t(c.type == 1));
    EXPECT_EQ(prizesOnTable(rig.engine), c.type == 2 ? 1 : 0);
    EXPECT_EQ(gm.CShower, c.type == 3);
    EXPECT_FLOAT_EQ(gm.TimeWallUpEffective, c.type == 4 ? 16.0f : 0.0f);  // 10 + 2 x car level 3
    EXPECT_EQ(rig.engine.find("Tornado") != nullptr, c.type == 5);
    // The next reward is drawn only now.
    for (int i = 0; i < 300; ++i) gm.LevelUpReward();
    // Six more seconds of calls must not raise the flag again by themselves.
    EXPECT_FALSE(gm.PrizeChangeForLevel);
  }
}

TEST(GiantCoinDrop, FallsFromFourteenOverItsMarkAtTableHeight) {
  Rig rig;
  rig.gm->GiantCoinSpawn();
  auto coins = rig.engine.findWithTag("CoinGiant");
  ASSERT_EQ(coins.size(), 1u);
  // The mark is found by the object name GiantCoin, the coin by the tag CoinGiant; the two are
  // easily mixed up.
  GameObject* mark = rig.engine.find("GiantCoin");
  ASSERT_NE(mark, nullptr);
  EXPECT_FLOAT_EQ(coins[0]->position().x, layout::kDropX);
  EXPECT_FLOAT_EQ(coins[0]->position().y, layout::kGiantDropY);
  EXPECT_FLOAT_EQ(mark->position().y, 2.0f);
  EXPECT_FLOAT_EQ(mark->position().z, coins[0]->position().z);
  // At the largest tilt up().y is -cos 89°, about -0.017, so the bound of -0.01 still holds there
  // while a coin on its edge would fail.
  EXPECT_LT(coins[0]->up().y, -0.01f);  // turned over, tilted by 30 to 89 degrees
  EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{"coingiant"});
  EXPECT_EQ(rig.events.from(EventSource::ScreenEffects), std::vector<GameEvent>{GameEvent::AddGiantCoin});
}

}  // namespace
}  // namespace tv
