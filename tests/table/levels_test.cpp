/*
 * Checks how experience becomes levels and how collected prizes become prize levels. ExpControl
 * compares Exp with the stored target ExpObiettivo, raises Livello by at most one per call and
 * fetches the next target from the curve. PrizesActualLevel derives each kind's level from its
 * three tier counters and then the bonuses that depend on it. The tests set these fields directly,
 * call one of the two methods and read both the fields and the calls that the rig has logged.
 */
#include <gtest/gtest.h>

#include "table/events.h"
#include "table_rig.h"

namespace tv {
namespace {

using tabletest::Rig;

TEST(Levels, TheExperienceCurveHoldsItsHundredTargets) {
  // The experience total that reaches the next level, for levels 0 to 99.
  const int curve[100] = {
      10,     30,     80,     150,    400,    900,    1450,   2250,   3250,   4750,    //
      5350,   6900,   9400,   12200,  15950,  19605,  22500,  26200,  30450,  34850,   //
      38590,  42580,  46850,  50650,  55540,  60590,  65840,  70840,  75580,  80680,   //
      85580,  90680,  95405,  100080, 105750, 110580, 115850, 120580, 125504, 130680,  //
      135580, 140350, 145840, 150580, 155015, 160157, 165051, 170235, 175321, 180152,  //
      185153, 190251, 195051, 200153, 205215, 210015, 215680, 220840, 225148, 230358,  //
      235268, 240548, 245874, 250548, 255684, 260541, 265648, 270648, 275840, 280548,  //
      285484, 290484, 300438, 305128, 310870, 315840, 320846, 325415, 330408, 335015,  //
      340050, 345480, 350150, 355051, 360481, 365548, 370215, 375840, 380405, 385054,  //
      390540, 395080, 400140, 410084, 420540, 430105, 440480, 450870, 460405, 500000,
  };
  for (int level = 0; level < 100; ++level) EXPECT_EQ(ExpControl::ExpForLevel(level), curve[level]) << level;
  // Outside 0 to 99 the curve answers -1, which the level check later meets as the target once the
  // top level is reached.
  for (int level : {-1, -100, 100, 101, 1000}) EXPECT_EQ(ExpControl::ExpForLevel(level), -1) << level;
}

TEST(Levels, OneCoinToTheTargetLevelsUpOnTheNextCheck) {
  Rig rig;
  GameManager& gm = *rig.gm;
  // One short of the first target of 10, so the check below must change nothing. The coin then
  // adds the missing point, and reaching the target exactly is enough.
  gm.Exp = 9;
  gm.ExpControl();
  EXPECT_EQ(gm.Livello, 0);
  EXPECT_TRUE(rig.serviceCalls().empty());
  gm.WinTrigger(*rig.spawn("Coin"));
  // Drops what the payout of the coin logged, so the exact lists below hold the effects of the
  // level-up alone.
  rig.clearLogs();
  gm.ExpControl();
  EXPECT_EQ(gm.Livello, 1);
  EXPECT_EQ(gm.ExpObiettivo, 30);
  EXPECT_TRUE(gm.PrizeChangeForLevel);
  EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{"levelup"});
  // The check that raises the level posts the leaderboard but does not yet ask for Level1; the
  // achievements follow the level held when the check began.
  EXPECT_EQ(rig.serviceCalls(), std::vector<std::string>{"SetLeaderboard(toplevel,1)"});
  EXPECT_EQ(rig.events.count(GameEvent::Save), 1u);
  EXPECT_EQ(rig.events.count(GameEvent::UpdateCloudSaveGame), 1u);
  EXPECT_EQ(rig.engine.counters[kLevelUps], 1);
  // From then on the level achievement is asked for on every check.
  rig.clearLogs();
  gm.ExpControl();
  gm.ExpControl();
  // Two checks give two requests: the manager does not remember that it has already asked.
  EXPECT_EQ(rig.events.count(GameEvent::UnlockAchievement, "Level1"), 2u);
  EXPECT_EQ(gm.Livello, 1);
}

TEST(Levels, ALegendaryPrizeClimbsOneLevelPerStepAndArmsOneReward) {
  Rig rig;
  GameManager& gm = *rig.gm;
  gm.Exp = 500;
  for (int step = 1; step <= 7; ++step) {
    gm.ExpControl();
    // 500 experience passes the targets 10, 30, 80, 150 and 400 but not 900. The first five checks
    // therefore gain a level each, and checks six and seven change nothing.
    EXPECT_EQ(gm.Livello, std::min(step, 5)) << step;
  }
  EXPECT_EQ(gm.ExpObiettivo, 900);
  EXPECT_EQ(rig.engine.counters[kLevelUps], 5);
  // A flag and not a count, so five level-ups in a row leave a single reward armed.
  EXPECT_TRUE(gm.PrizeChangeForLevel);
}

TEST(Levels, LevelAchievementsByThresholdAndTheTopLevel) {
  struct Case {
    int level;
    int exp;
    int target;
    std::vector<std::string> unlocks;
    int levelAfter;
  };
  // In the row for level 99 the check ends at 100 without Level100, since the achievements go by
  // the level at entry. The row that starts at 100 does ask for it.
  const Case cases[] = {
      {0, 0, 10, {}, 0},
      {9, 0, 5350, {"Level1"}, 9},
      {25, 0, 65840, {"Level1", "Level10", "Level25"}, 25},
      {99, 500000, 500000, {"Level1", "Level10", "Level25", "Level50"}, 100},
      {100, 999999, -1, {"Level1", "Level10", "Level25", "Level50", "Level100"}, 100},
      // A saved level above the top with a positive target is put back at 100.
      {120, 50, 10, {"Level1", "Level10", "Level25", "Level50", "Level100"}, 100},
  };
  for (const Case& c : cases) {
    // A new rig for each row keeps the logged calls of one row out of the next.
    Rig rig;
    GameManager& gm = *rig.gm;
    gm.Livello = c.level;
    gm.Exp = c.exp;
    gm.ExpObiettivo = c.target;
    gm.ExpControl();
    std::vector<std::string> got;
    // The prefix has 18 characters and the closing bracket is one more, hence the 19:
    // UnlockAchievement(Level1) has 25 characters and leaves the 6 of Level1.
    for (const auto& call : rig.serviceCalls())
      if (call.rfind("UnlockAchievement(", 0) == 0) got.push_back(call.substr(18, call.size() - 19));
    EXPECT_EQ(got, c.unlocks) << c.level;
    EXPECT_EQ(gm.Livello, c.levelAfter) << c.level;
  }
  Rig top;
  top.gm->Livello = 99;
  top.gm->Exp = 500000;
  top.gm->ExpObiettivo = 500000;
  top.gm->ExpControl();
  // A target of -1 means that no level follows. Compared as a plain number it would be below any
  // experience, and the ten million set next would raise the level again.
  EXPECT_EQ(top.gm->ExpObiettivo, -1);
  top.gm->Exp = 10000000;
  top.gm->ExpControl();
  EXPECT_EQ(top.gm->Livello, 100);
  EXPECT_EQ(top.engine.counters[kLevelUps], 1);
}

TEST(Levels, PrizeLevelIsTheSmallestTierCountCappedAtSix) {
  struct Case {
    int q1, q2, q3;
    int level;
  };
  // The smallest of the three counts decides: 2, 5, 3 give 2, and 0, 4, 4 give 0 because one tier
  // is missing. For 7, 9, 8 the smallest is 7, cut to 6.
  const Case cases[] = {{3, 1, 0, 0}, {7, 9, 8, 6}, {1, 1, 1, 1}, {2, 5, 3, 2}, {6, 6, 6, 6}, {0, 4, 4, 0}};
  for (const Case& c : cases) {
    for (int kind = 0; kind < 6; ++kind) {
      Rig rig;
      GameManager& gm = *rig.gm;
      gm.prizeCounter(kind, 1) = c.q1;
      gm.prizeCounter(kind, 2) = c.q2;
      gm.prizeCounter(kind, 3) = c.q3;
      gm.PrizesActualLevel();
      EXPECT_EQ(gm.prizeLevel(kind), c.level) << kind << ":" << c.q1 << c.q2 << c.q3;
      // The other five kinds must stay at 0, which shows that the counters of one kind do not leak
      // into another's level.
      for (int other = 0; other < 6; ++other) {
        if (other != kind) {
          EXPECT_EQ(gm.prizeLevel(other), 0);
        }
      }
      // The comparison turns into 1 or 0, the number of requests expected from this single call.
      EXPECT_EQ(rig.events.count(GameEvent::UnlockAchievement, "PrizeLevel1"), std::size_t(c.level >= 1));
      EXPECT_EQ(rig.events.count(GameEvent::UnlockAchievement, "PrizeLevel6"), std::size_t(c.level == 6));
    }
  }
}

TEST(Levels, TractorLevelShortensTheRefillFromTheConfiguredInterval) {
  Rig rig;
  GameManager& gm = *rig.gm;
  ASSERT_FLOAT_EQ(gm.nextCoinTimeRicordo, 10.0f);
  const std::pair<int, float> cases[] = {{0, 10.0f}, {3, 4.0f}, {6, -2.0f}};
  // All rows share one rig, so the interval must be worked out from the configured 10 each time:
  // 10 - 2 x 3 = 4, then 10 - 2 x 6 = -2. Taken from the current interval, the last row would give
  // 4 - 12 = -8.
  for (auto [level, interval] : cases) {
    gm.prizeCounter(prize::Trattore, 1) = gm.prizeCounter(prize::Trattore, 2) = gm.prizeCounter(prize::Trattore, 3) =
        level;
    gm.PrizesActualLevel();
    EXPECT_FLOAT_EQ(gm.TimeNextCoin, interval) << level;
  }
  // Selling a prize lowers the level and the bonus again.
  gm.prizeCounter(prize::Trattore, 2) = 1;
  // The tiers now hold 6, 1 and 6, so the level is 1 and the interval 10 - 2 x 1 = 8.
  gm.PrizesActualLevel();
  EXPECT_EQ(gm.prizeLevel(prize::Trattore), 1);
  EXPECT_FLOAT_EQ(gm.TimeNextCoin, 8.0f);
}

}  // namespace
}  // namespace tv
