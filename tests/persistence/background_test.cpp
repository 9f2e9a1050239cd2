// Sent to the background and brought back: the game is saved on leaving, and
// on return the time away refills the purse as a fresh start would, written at
// once so that it is never counted twice.
#include <gtest/gtest.h>

#include "fixture_support.h"
#include "save_game_fixture.h"

namespace tv {
namespace {

using namespace tv::testing;

struct AwayCase {
  const char* name;
  std::int64_t awayMinutes;
  bool left;       // the pause came first
  bool stopSave;   // a delete or a cloud load holds the saves
  int expectCoin;  // from 10, at 20 minutes a coin, up to 30
  friend void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }
};

class Background : public ::testing::TestWithParam<AwayCase> {};

TEST_P(Background, TheTimeAwayRefillsThePurseOnReturn) {
  const AwayCase& c = GetParam();
  TempDir dir;
  SaveGame g(dir.path(), kNoon);
  g.start();
  GameManager& gm = *g.gm;
  ASSERT_TRUE(gm.GameLoaded);
  gm.Coin = 10;
  gm.MinutiCoinOffline = 20;
  gm.StopSave = c.stopSave;
  if (c.left) g.engine.applicationPause(true);
  if (c.left && !c.stopSave) {
    // What was left is on disk before the system may end the game.
    EXPECT_EQ(readKey<std::int32_t>(dir.path(), kStatsPath, "coin"), 10);
  }
  g.engine.platform().advanceClock(double(c.awayMinutes * 60));
  g.engine.applicationPause(false);
  EXPECT_EQ(gm.Coin, c.expectCoin);
  if (c.expectCoin != 10) {
    EXPECT_TRUE(g.tm->OffCoins.showing());
    // Written on return, with the return's time: a start after this counts
    // from here, not from the leaving.
    EXPECT_EQ(readKey<std::int32_t>(dir.path(), kStatsPath, "coin"), c.expectCoin);
    EXPECT_EQ(readKey<std::int64_t>(dir.path(), kStatsPath, "timeofsave"), g.engine.platform().nowTicks());
  }
  // A second return without a second leave credits nothing more.
  g.engine.platform().advanceClock(3600);
  g.engine.applicationPause(false);
  EXPECT_EQ(gm.Coin, c.expectCoin);
}

INSTANTIATE_TEST_SUITE_P(Cases, Background,
                         ::testing::Values(AwayCase{"anHour_threeCoins", 60, true, false, 13},
                                           AwayCase{"fifteenMinutes_nothing", 15, true, false, 10},
                                           AwayCase{"aDay_fillsToTheCap", 24 * 60, true, false, 30},
                                           AwayCase{"resumeWithoutLeaving_nothing", 24 * 60, false, false, 10},
                                           AwayCase{"savesHeld_nothingWrittenNothingCredited", 24 * 60, true, true,
                                                    10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv
