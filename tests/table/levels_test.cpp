#include <gtest/gtest.h>

#include "table/events.h"
#include "table_rig.h"

namespace tv {
namespace {

using tabletest::Rig;

TEST(Levels, OneCoinToTheTargetLevelsUpOnTheNextCheck) {
  Rig rig;
  GameManager& gm = *rig.gm;
  gm.Exp = 9;
  gm.ExpControl();
  EXPECT_EQ(gm.Livello, 0);
  EXPECT_TRUE(rig.services->callLog.calls.empty());
  gm.WinTrigger(*rig.spawn("Coin"));
  rig.clearLogs();
  gm.ExpControl();
  EXPECT_EQ(gm.Livello, 1);
  EXPECT_EQ(gm.ExpObiettivo, 30);
  EXPECT_TRUE(gm.PrizeChangeForLevel);
  EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{"levelup"});
  EXPECT_EQ(rig.services->callLog.calls, std::vector<std::string>{"SetLeaderboard(toplevel,1)"});
  EXPECT_EQ(rig.events.count(GameEvent::Save), 1u);
  EXPECT_EQ(rig.cloud->callLog.count("UpdateCloudSaveGame()"), 1u);
  EXPECT_EQ(rig.engine.counters[kLevelUps], 1);
  // From then on the level achievement is asked for on every check.
  rig.clearLogs();
  gm.ExpControl();
  gm.ExpControl();
  EXPECT_EQ(rig.services->callLog.count("UnlockAchievement(Level1)"), 2u);
  EXPECT_EQ(gm.Livello, 1);
}

TEST(Levels, ALegendaryPrizeClimbsOneLevelPerStepAndArmsOneReward) {
  Rig rig;
  GameManager& gm = *rig.gm;
  gm.Exp = 500;
  for (int step = 1; step <= 7; ++step) {
    gm.ExpControl();
    EXPECT_EQ(gm.Livello, std::min(step, 5)) << step;
  }
  EXPECT_EQ(gm.ExpObiettivo, 900);
  EXPECT_EQ(rig.engine.counters[kLevelUps], 5);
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
    Rig rig;
    GameManager& gm = *rig.gm;
    gm.Livello = c.level;
    gm.Exp = c.exp;
    gm.ExpObiettivo = c.target;
    gm.ExpControl();
    std::vector<std::string> got;
    for (const auto& call : rig.services->callLog.calls)
      if (call.rfind("UnlockAchievement(", 0) == 0) got.push_back(call.substr(18, call.size() - 19));
    EXPECT_EQ(got, c.unlocks) << c.level;
    EXPECT_EQ(gm.Livello, c.levelAfter) << c.level;
  }
  Rig top;
  top.gm->Livello = 99;
  top.gm->Exp = 500000;
  top.gm->ExpObiettivo = 500000;
  top.gm->ExpControl();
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
      for (int other = 0; other < 6; ++other) {
        if (other != kind) {
          EXPECT_EQ(gm.prizeLevel(other), 0);
        }
      }
      EXPECT_EQ(rig.services->callLog.count("UnlockAchievement(PrizeLevel1)"), std::size_t(c.level >= 1));
      EXPECT_EQ(rig.services->callLog.count("UnlockAchievement(PrizeLevel6)"), std::size_t(c.level == 6));
    }
  }
}

TEST(Levels, TractorLevelShortensTheRefillFromTheConfiguredInterval) {
  Rig rig;
  GameManager& gm = *rig.gm;
  ASSERT_FLOAT_EQ(gm.nextCoinTimeRicordo, 10.0f);
  const std::pair<int, float> cases[] = {{0, 10.0f}, {3, 4.0f}, {6, -2.0f}};
  for (auto [level, interval] : cases) {
    gm.prizeCounter(prize::Trattore, 1) = gm.prizeCounter(prize::Trattore, 2) = gm.prizeCounter(prize::Trattore, 3) = level;
    gm.PrizesActualLevel();
    EXPECT_FLOAT_EQ(gm.TimeNextCoin, interval) << level;
  }
  // Selling a prize lowers the level and the bonus again.
  gm.prizeCounter(prize::Trattore, 2) = 1;
  gm.PrizesActualLevel();
  EXPECT_EQ(gm.prizeLevel(prize::Trattore), 1);
  EXPECT_FLOAT_EQ(gm.TimeNextCoin, 8.0f);
}

}  // namespace
}  // namespace tv
