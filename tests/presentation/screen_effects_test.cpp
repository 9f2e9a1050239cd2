/*
 * Drives the banner timers of ScreenEffects by stepping a HudFixture and reading which banners
 * show. A combo coin lengthens the shared window by Tref, and an expired window puts the count
 * back to 0 and the timer back to Tref. The event banners each run for their own length instead.
 */
#include <gtest/gtest.h>

#include "hud_fixture.h"

namespace tv {
namespace {

using test::HudFixture;

// Which combo banner shows: 0 none, else 1 Coin .. 4 Wow; -1 if more than one.
int comboBanner(const ScreenEffects& s) {
  const UiObject* b[] = {&s.Coin, &s.Combo, &s.Triple, &s.Wow};
  int shown = 0;
  // A second visible banner turns shown into -1, and a third leaves it there, since -1 also counts
  // as true.
  for (int i = 0; i < 4; ++i)
    if (b[i]->showing()) shown = shown ? -1 : i + 1;
  return shown;
}

TEST(Combo, OneCoinShowsTheCoinBannerForFourSeconds) {
  HudFixture f;
  EXPECT_FLOAT_EQ(f.sceff->Tref, 2.0f);
  f.sceff->AddCoinCombo();
  EXPECT_FLOAT_EQ(f.sceff->TimerCombo, 4.0f);
  f.seconds(3.9);
  EXPECT_EQ(comboBanner(*f.sceff), 1);
  f.seconds(0.2);
  EXPECT_EQ(comboBanner(*f.sceff), 0);
  EXPECT_EQ(f.sceff->NCombo, 0);
  EXPECT_FLOAT_EQ(f.sceff->TimerCombo, f.sceff->Tref);
}

TEST(Combo, SecondCoinWithOneSecondLeftMakesAThreeSecondWindow) {
  HudFixture f;
  f.sceff->AddCoinCombo();
  f.seconds(3.0);
  f.sceff->AddCoinCombo();
  // The window had 4 - 3 = 1 s left and the coin adds Tref, so 1 + 2 = 3.
  EXPECT_NEAR(f.sceff->TimerCombo, 3.0f, 0.03f);
  f.steps(1);
  EXPECT_EQ(comboBanner(*f.sceff), 2);
  f.seconds(2.8);
  EXPECT_EQ(comboBanner(*f.sceff), 2);
  f.seconds(0.3);
  EXPECT_EQ(comboBanner(*f.sceff), 0);
}

TEST(Combo, CountStopsAtFour) {
  HudFixture f;
  for (int i = 0; i < 6; ++i) {
    f.sceff->AddCoinCombo();
    f.steps(1);
  }
  // The fifth and sixth coins add neither count nor time, so the timer ends at 4 + 6 - 0.12 = 9.88
  // s.
  EXPECT_EQ(f.sceff->NCombo, 4);
  EXPECT_EQ(comboBanner(*f.sceff), 4);
  // The first window plus three more steps, less the six steps gone by.
  EXPECT_NEAR(f.sceff->TimerCombo, 4.0f + 3 * 2.0f - 6 * 0.02f, 1e-4f);
}

TEST(Combo, ASceneStepOtherThanTwoChangesTheWindow) {
  HudFixture f;
  // Both fields are set because the first window is the resting timer plus Tref: 0.5 + 0.5 = 1 s.
  f.sceff->TimerCombo = 0.5f;
  f.sceff->Tref = 0.5f;
  f.sceff->AddCoinCombo();
  f.seconds(0.9);
  EXPECT_EQ(comboBanner(*f.sceff), 1);
  f.seconds(0.2);
  EXPECT_EQ(comboBanner(*f.sceff), 0);
}

TEST(Banners, EachShowsForItsLengthAndARestartDoesNotAddUp) {
  struct Case {
    void (ScreenEffects::*add)();
    UiObject ScreenEffects::*banner;
    float length;
  };
  const Case cases[] = {
      {&ScreenEffects::AddShower, &ScreenEffects::CoinShower, 4.0f},
      {&ScreenEffects::AddGiantCoin, &ScreenEffects::GiantCoin, 4.0f},
      {&ScreenEffects::AddPrizeCollect, &ScreenEffects::PrizeCollect, 6.0f},
      {&ScreenEffects::AddPrizeSpawn, &ScreenEffects::PrizeSpawn, 5.0f},
      {&ScreenEffects::AddWallUp, &ScreenEffects::WallUp, 5.0f},
      {&ScreenEffects::AddHarvesting, &ScreenEffects::Harvesting, 8.0f},
  };
  for (const auto& c : cases) {
    HudFixture f;
    ScreenEffects& s = *f.sceff;
    (s.*c.add)();
    f.seconds(2.0);
    EXPECT_TRUE((s.*c.banner).showing()) << c.length;
    (s.*c.add)();  // again while showing: full length from now, not added
    f.seconds(c.length - 0.1);
    EXPECT_TRUE((s.*c.banner).showing()) << c.length;
    // This ends 4.1 s after the restart for a 4 s banner. Had the lengths added up, 4 - 2 + 4 = 6
    // s would have been left and it would still show.
    f.seconds(0.2);
    EXPECT_FALSE((s.*c.banner).showing()) << c.length;
    // No other banner and no combo moved.
    EXPECT_EQ(comboBanner(s), 0);
    EXPECT_EQ(s.NCombo, 0);
  }
}

TEST(Banners, TimersKeepFallingAfterTheBannerHides) {
  HudFixture f;
  f.sceff->AddWallUp();
  f.seconds(6.0);
  EXPECT_NEAR(f.sceff->TimerWallUp, -1.0f, 0.03f);
}

}  // namespace
}  // namespace tv
