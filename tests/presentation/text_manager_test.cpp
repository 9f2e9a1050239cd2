/*
 * Checks how TextManager turns game state into HUD text, sprites and visibility, and how its
 * panels, offers and tutorials take turns. A test sets fields on the fixture's objects, runs some
 * steps and reads the widgets back. Opening a panel takes StopControl and closing it gives the
 * flag back, so the order of calls within a test matters: a panel left open keeps others shut and
 * holds offers back. Sound volumes flow from the player to the sliders until the menu opens, then
 * the other way.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/console.h"
#include "hud_fixture.h"

namespace tv {
namespace {

using test::HudFixture;

// roundHalfEven sends a tie to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. truncateToInt
// drops the fraction towards zero, so -2.7 gives -2. Both stop at the ends of the int range,
// because converting 1e12 straight to int would be undefined behaviour.
TEST(HudNumbers, RoundingAndTruncation) {
  struct Case {
    double in;
    int even, trunc;
  };
  const Case cases[] = {{2.5, 2, 2},
                        {3.5, 4, 3},
                        {0.5, 0, 0},
                        {1.5, 2, 1},
                        {2.49, 2, 2},
                        {9.99, 10, 9},
                        {-0.5, 0, 0},
                        {-1.5, -2, -1},
                        {-2.7, -3, -2},
                        {0.0, 0, 0},
                        {1e12, 2147483647, 2147483647},
                        {-1e12, -2147483647 - 1, -2147483647 - 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(roundHalfEven(c.in), c.even) << c.in;
    EXPECT_EQ(truncateToInt(c.in), c.trunc) << c.in;
  }
  // NaN fails every ordered comparison, so limits tested with < and > do not catch it; it needs a
  // result of its own, here 0.
  EXPECT_EQ(roundHalfEven(std::nan("")), 0);
}

TEST(HudText, LabelsFollowTheGameStateInBothLanguages) {
  struct Case {
    const char* lang;
    float nextCoin;
    int exp, target, level, coins;
    const char* next;
    const char* xp;
  };
  // The countdown is rounded half to even, not cut off: 2.5 s reads 2, 3.5 s reads 4 and 9.6 s
  // reads 10. A target of zero or less empties the experience text.
  const Case cases[] = {
      {"ENG", 2.5f, 7, 10, 3, 30, "Next in: 2", "XP: 7/10"},
      {"ENG", 3.5f, 0, 10, 0, 0, "Next in: 4", "XP: 0/10"},
      {"ITA", 3.5f, 12, 40, 5, 99999, "Prossimo: 4", "XP: 12/40"},
      {"ITA", 9.6f, 3, 0, 1, 5, "Prossimo: 10", ""},  // no target: empty experience text
      {"ENG", 0.2f, 3, -5, 1, 5, "Next in: 0", ""},
      {"eng", 1.0f, 1, 2, 1, 5, "Next in: 1", "XP: 1/2"},  // only "ITA" is Italian
  };
  for (const auto& c : cases) {
    HudFixture f(c.lang);
    f.gm->nextCoinTime = c.nextCoin;
    f.gm->Exp = c.exp;
    f.gm->ExpObiettivo = c.target;
    f.gm->Livello = c.level;
    f.gm->Coin = c.coins;
    f.steps(1);
    EXPECT_EQ(f.tm->NextCoinIn.text, c.next) << c.lang << " " << c.nextCoin;
    EXPECT_EQ(f.tm->ExpStats.text, c.xp);
    EXPECT_EQ(f.tm->Level.text, "LV " + std::to_string(c.level));
    EXPECT_EQ(f.tm->CoinText.text, std::to_string(c.coins));
    // With a target of 0 the share of the bar would be a division by zero, and an infinite or NaN
    // width must not reach the layout.
    EXPECT_TRUE(std::isfinite(f.tm->BarraXp.size.x));
  }
}

TEST(HudText, VersionLabelAndExperienceBar) {
  HudFixture f;
  EXPECT_EQ(f.tm->VersioneGioco.text, "V. 0.8");
  f.gm->Exp = 5;
  f.gm->ExpObiettivo = 20;
  f.steps(1);
  // 5 of 20 is 25 %, and a full bar is 400 wide, so the width becomes 100. The height does not
  // depend on the experience.
  EXPECT_FLOAT_EQ(f.tm->ExpPercent, 25.0f);
  EXPECT_FLOAT_EQ(f.tm->BarraXp.size.x, 100.0f);
  EXPECT_FLOAT_EQ(f.tm->BarraXp.size.y, 256.0f);
  f.gm->Exp = 20;
  f.steps(1);
  EXPECT_FLOAT_EQ(f.tm->BarraXp.size.x, 400.0f);  // a full bar
}

TEST(HudBadges, WallUpAndGetAllShowWholeSeconds) {
  struct Case {
    float wall;
    bool shown;
    const char* text;
  };
  // The seconds are truncated, so 12.7 reads 12, and the badge hides below one whole second. That
  // way 0.9 s hides it rather than showing a 0.
  const Case cases[] = {
      {0.9f, false, ""}, {1.0f, true, "1"}, {12.7f, true, "12"}, {0.0f, false, ""}, {-3.0f, false, ""}};
  for (const auto& c : cases) {
    HudFixture f;
    f.gm->TimeWallUpEffective = c.wall;
    f.steps(1);
    EXPECT_EQ(f.tm->WallUpShow.showing(), c.shown) << c.wall;
    if (c.shown) {
      EXPECT_EQ(f.tm->WallUpText.text, c.text);
    }
  }
  HudFixture f;
  f.gm->GetAll = true;
  f.gm->GetAllTime = 29.9f;
  f.steps(1);
  EXPECT_TRUE(f.tm->GetAllObj.showing());
  EXPECT_EQ(f.tm->GetAllText.text, "29");
  // GetAllTime is left alone here, so it is the flag and not the remaining time that hides the
  // badge.
  f.gm->GetAll = false;
  f.steps(1);
  EXPECT_FALSE(f.tm->GetAllObj.showing());
}

TEST(HudPips, OnePipPerDropUpToFive) {
  // -1 and 6 lie just outside what five pips can show: the first lights none of them, the second
  // all five. In between, pip k shows when the budget is at least k, so 3 lights pips 1 to 3.
  for (int n : {-1, 0, 1, 3, 5, 6}) {
    HudFixture f;
    f.ft->maxclick = n;
    f.steps(1);
    const Image* pips[] = {&f.tm->MaxClick1, &f.tm->MaxClick2, &f.tm->MaxClick3, &f.tm->MaxClick4, &f.tm->MaxClick5};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(pips[k - 1]->showing(), n >= k) << "budget " << n << " pip " << k;
  }
}

TEST(HudCoinCounter, BlinksOnlyAtTheCap) {
  HudFixture f;
  f.gm->MaxCoin = 30;
  f.gm->prizeLevel(prize::Imballatrice) = 1;  // cap 32
  // 31 is above MaxCoin but below the cap of 32, so a steady colour here proves that the prize
  // level's bonus is counted in the cap.
  f.gm->Coin = 31;
  for (int s = 0; s < 4; ++s) {
    f.seconds(1.0);
    EXPECT_EQ(f.tm->CoinText.colour, f.tm->Nero) << "below the cap, second " << s;
  }
  f.gm->Coin = 32;
  std::vector<float> alphas;
  for (int s = 0; s < 4; ++s) {
    f.seconds(1.0);
    alphas.push_back(f.tm->CoinText.colour.a);
  }
  // One pass a second alternates the two colours.
  EXPECT_NE(alphas[0], alphas[1]);
  // Comparing samples two seconds apart checks the alternation without fixing which of the two
  // colours comes first.
  EXPECT_EQ(alphas[0], alphas[2]);
  EXPECT_EQ(alphas[1], alphas[3]);
  // Back below the cap it is opaque again within a second.
  f.gm->Coin = 10;
  f.seconds(1.0);
  EXPECT_EQ(f.tm->CoinText.colour, f.tm->Nero);
}

TEST(HudRewardIcon, ChangesOnlyWhenTheDrawnRewardChanges) {
  HudFixture f;
  EXPECT_EQ(f.tm->ActualPrize.sprite, "SCombine");  // as placed in the scene
  struct Case {
    int reward;
    const char* sprite;
  };
  // The rows share one fixture, so their order matters. Each reward differs from the one before
  // it, which makes every row a change, and 9 shows SWall only because the row for 4 came just
  // before.
  const Case cases[] = {{3, "SShower"}, {5, "STornado"}, {0, "SCombine"}, {1, "SGiantCoin"},
                        {2, "SGift"},   {4, "SWall"},    {9, "SWall"}};  // no icon for 9: the last stays
  for (const auto& c : cases) {
    f.gm->PrizeTypeForLevel = c.reward;
    f.steps(1);
    EXPECT_EQ(f.tm->ActualPrize.sprite, c.sprite) << c.reward;
    // oldPrize takes the new reward even when there is no icon for it, so 9 is recorded as handled
    // although the sprite stayed.
    EXPECT_EQ(f.tm->oldPrize, c.reward);
  }
}

TEST(HudPanels, StopControlIsSharedAcrossPanels) {
  // With one panel holding the flag, the others refuse to open.
  HudFixture f;
  f.tm->OpenMenu();
  EXPECT_TRUE(f.tm->StopControl);
  f.steps(1);
  EXPECT_TRUE(f.tm->MenuImage.showing());
  EXPECT_EQ(f.tm->MenuImage.sprite, "MenuENG");
  f.tm->OpenCoinsInfo();
  f.tm->OpenPrizesMenu();
  EXPECT_FALSE(f.tm->CoinsInfo.showing());
  EXPECT_FALSE(f.tm->PrizesMenu.showing());
  // The delete confirmation opens from inside the menu, flag or not.
  f.tm->OpenDeleteMenu();
  EXPECT_TRUE(f.tm->MenuDelete.showing());
  // Closing the menu hides it and the confirmation on the next step.
  f.tm->CloseMwnu();
  // CloseMwnu gives the flag back at once while the picture waits for the next step, so
  // StopControl can be free with the menu still in view.
  EXPECT_FALSE(f.tm->StopControl);
  EXPECT_TRUE(f.tm->MenuImage.showing());
  f.steps(1);
  EXPECT_FALSE(f.tm->MenuImage.showing());
  EXPECT_FALSE(f.tm->MenuDelete.showing());

  f.tm->OpenCoinsInfo();
  EXPECT_TRUE(f.tm->CoinsInfo.showing());
  EXPECT_EQ(f.tm->CoinsInfoImage.sprite, "CoinsInfoENG");
  f.tm->OpenMenu();
  // A refused OpenMenu leaves menu false: the request is dropped, not kept for later as the offers
  // are.
  EXPECT_FALSE(f.tm->menu);
  f.tm->CloseCoinsInfo();
  EXPECT_FALSE(f.tm->StopControl);

  // The prize tutorial holds the flag, yet the prizes menu opens and closes it.
  f.pi->TutPrizes.show();
  f.tm->StopControl = true;
  f.tm->OpenPrizesMenu();
  EXPECT_TRUE(f.tm->PrizesMenu.showing());
  EXPECT_FALSE(f.pi->TutPrizes.showing());
  // The flag passes from the tutorial to the prizes menu without a gap, and ClosePrizesMenu below
  // is what finally frees it.
  EXPECT_TRUE(f.tm->StopControl);
  f.gm->prizeLevel(prize::Car) = 2;
  f.gm->prizeLevel(prize::Aratro) = 6;
  f.steps(1);
  EXPECT_EQ(f.tm->LCar.text, "2");
  EXPECT_EQ(f.tm->LAratro.text, "6");
  f.tm->ClosePrizesMenu();
  EXPECT_FALSE(f.tm->StopControl);
  // The levels are written only while the menu shows.
  f.gm->prizeLevel(prize::Car) = 3;
  f.steps(1);
  EXPECT_EQ(f.tm->LCar.text, "2");
}

TEST(HudPanels, ArtworkFollowsTheLanguage) {
  struct Case {
    const char* lang;
    const char* menu;
    const char* del;
    const char* prizes;
    const char* coins;
    const char* tapHere;
    const char* offer;
  };
  const Case cases[] = {
      {"ITA", "MenuITA", "MenuDeleteITA", "SPrizesMenuIta", "CoinsInfoITA", "STutTapHereITA", "AdGetAllITA"},
      {"ENG", "MenuENG", "MenuDeleteENG", "SPrizesMenu", "CoinsInfoENG", "STutTapHere", "AdGetAll"},
  };
  for (const auto& c : cases) {
    HudFixture f(c.lang);
    EXPECT_EQ(f.tm->TutTapHere.sprite, c.tapHere);
    f.tm->OpenMenu();
    f.steps(1);
    EXPECT_EQ(f.tm->MenuImage.sprite, c.menu);
    f.tm->OpenDeleteMenu();
    EXPECT_EQ(f.tm->MenuDeleteImage.sprite, c.del);
    // Each panel is closed before the next one is opened, since a held StopControl would make the
    // next refuse. No step is needed in between, because closing frees the flag immediately.
    f.tm->CloseMwnu();
    f.tm->OpenPrizesMenu();
    EXPECT_EQ(f.tm->ImagePrizesMenu.sprite, c.prizes);
    f.tm->ClosePrizesMenu();
    f.tm->OpenCoinsInfo();
    EXPECT_EQ(f.tm->CoinsInfoImage.sprite, c.coins);
    f.tm->CloseCoinsInfo();
    f.ads->AdsIsReady = true;
    f.tm->AskForGetAll = true;
    f.steps(1);
    EXPECT_EQ(f.tm->AdsAsk.sprite, c.offer);
  }
}

TEST(HudOffers, RequestsWaitForTheFlagAndGoInListOrder) {
  HudFixture f;
  f.ads->AdsIsReady = true;
  // Raised while the menu is open: kept, not lost.
  f.tm->OpenMenu();
  f.tm->AskForWallUp = true;
  f.tm->AskForCoinResupply = true;
  // WallUp was raised before CoinResupply, yet CoinResupply opens first below: the requests are
  // plain flags, so the list decides the order and not the time of asking.
  f.steps(3);
  EXPECT_FALSE(f.tm->AdsAsk.showing());
  EXPECT_TRUE(f.tm->AskForWallUp);
  f.tm->CloseMwnu();
  f.steps(1);
  // The first in list order opens; the other waits.
  EXPECT_TRUE(f.tm->AdsAsk.showing());
  EXPECT_EQ(f.tm->AdsAsk.sprite, "AdCoinResupply");
  EXPECT_FALSE(f.tm->AskForCoinResupply);
  EXPECT_TRUE(f.tm->AskForWallUp);
  EXPECT_TRUE(f.tm->StopControl);
  f.tm->ActivateAdsMenu();  // the player closes the offer
  EXPECT_FALSE(f.tm->StopControl);
  f.steps(1);
  EXPECT_TRUE(f.tm->AdsAsk.showing());
  EXPECT_EQ(f.tm->AdsAsk.sprite, "AdWallUp");
  EXPECT_FALSE(f.tm->AskForWallUp);

  // An ad that stops being available closes the offer and drops every request.
  f.tm->AskForBigDrop = true;
  // The WallUp offer is still open and BigDrop is waiting, so losing the ad has both an open offer
  // and a pending request to clear, along with the flag.
  f.ads->AdsIsReady = false;
  f.steps(1);
  EXPECT_FALSE(f.tm->AdsAsk.showing());
  EXPECT_FALSE(f.tm->StopControl);
  EXPECT_FALSE(f.tm->AskForBigDrop);
}

TEST(HudOffers, AcceptControlShowsAfterTwoSecondsOfOffer) {
  HudFixture f;
  f.ads->AdsIsReady = true;
  f.tm->AskForBigDrop = true;
  f.steps(1);
  ASSERT_TRUE(f.tm->AdsAsk.showing());
  f.seconds(1.5);
  EXPECT_FALSE(f.tm->AdsAskYes.showing());
  // Closed early: the next offer keeps the half second that was left.
  f.tm->ActivateAdsMenu();
  f.steps(5);
  // The offer was up for 1.5 of its 2 s, which leaves 0.5 s. The five steps without an offer take
  // nothing off, so the countdown runs only while an offer shows.
  EXPECT_NEAR(f.tm->AdsAskButtonYesTime, 0.5f, 0.03f);
  f.tm->AskForGetAll = true;
  f.steps(1);
  ASSERT_TRUE(f.tm->AdsAsk.showing());
  // 0.4 s stays inside the half second carried over and the next 0.1 s uses it up. A countdown
  // restarted for this offer would still have about 1.5 s to go.
  f.seconds(0.4);
  EXPECT_FALSE(f.tm->AdsAskYes.showing());
  f.seconds(0.1);
  EXPECT_TRUE(f.tm->AdsAskYes.showing());
  // Once the offer closes after the control showed, the next one waits 2 s again.
  f.tm->ActivateAdsMenu();
  f.steps(1);
  EXPECT_FALSE(f.tm->AdsAskYes.showing());
  EXPECT_FLOAT_EQ(f.tm->AdsAskButtonYesTime, 2.0f);
}

TEST(HudTutorials, LevelUpTutorialShowsOncePerRunAndNotOverTheStartTutorial) {
  {
    // Reaching level 2 after the start tutorial was dismissed.
    HudFixture f;
    EXPECT_TRUE(f.tm->Tutorials.showing());
    // The start tutorial shows from the beginning and blocks the level-up one, so it has to be
    // dismissed before the level changes.
    f.tm->StopTutorials();
    f.gm->Livello = 2;
    f.steps(1);
    EXPECT_TRUE(f.tm->TutRewardLevelUp.showing());
    EXPECT_TRUE(f.tm->StopControl);
    EXPECT_EQ(f.tm->ITutRewardLevelUp.sprite, "STutRewardLevelUp");
    f.tm->StopTutorialLevelUpReward();
    EXPECT_FALSE(f.tm->StopControl);
    f.steps(10);
    EXPECT_FALSE(f.tm->TutRewardLevelUp.showing());
  }
  {
    // A run that starts at level 2: the start tutorial is showing, so never.
    HudFixture f("ITA");
    f.gm->Livello = 2;
    f.steps(1);
    EXPECT_FALSE(f.tm->TutRewardLevelUp.showing());
    f.tm->StopTutorials();
    f.steps(5);
    // Reaching level 2 under the start tutorial used up the one chance, so dismissing that
    // tutorial afterwards does not bring this one up or take the flag.
    EXPECT_FALSE(f.tm->TutRewardLevelUp.showing());
    EXPECT_FALSE(f.tm->StopControl);
  }
}

TEST(HudOfflineCoins, MessageTextAndItsEightSeconds) {
  struct Case {
    const char* lang;
    int earned;
    const char* text;
  };
  // -1 selects the message for a full refill, which has no number in it; other counts are written
  // into the sentence.
  const Case cases[] = {
      {"ENG", -1, "While you were away you earned all coins back."},
      {"ITA", -1, "Mentre eri via hai recuperato tutti i gettoni"},
      {"ENG", 7, "While you were away you earned 7 coins."},
      {"ITA", 12, "Mentre eri via hai guadagnato 12 gettoni."},
  };
  for (const auto& c : cases) {
    HudFixture f(c.lang);
    f.gm->CoinEarnedOffline = c.earned;
    f.tm->OffCoins.show();
    f.steps(1);
    EXPECT_EQ(f.tm->OffCoinsText.text, c.text);
  }
  HudFixture f;
  f.tm->OffCoins.show();
  f.seconds(7.9);
  EXPECT_TRUE(f.tm->OffCoins.showing());
  f.seconds(0.2);
  EXPECT_FALSE(f.tm->OffCoins.showing());
  // Shown again in the same run (a cloud restore): the countdown is not restarted.
  f.tm->OffCoins.show();
  f.steps(1);
  // The eight seconds were spent on the first showing, so the message is hidden again on the very
  // next step.
  EXPECT_FALSE(f.tm->OffCoins.showing());
}

TEST(HudSound, SlidersFollowTheSoundPlayerUntilTheMenuOpens) {
  HudFixture f;
  f.sound->bgVolume = 0.3f;
  f.sound->effectsVolume = 0.7f;
  f.steps(1);
  EXPECT_FLOAT_EQ(f.tm->SliderBackground.value, 0.3f);
  EXPECT_FLOAT_EQ(f.tm->SliderEffects.value, 0.7f);
  f.tm->OpenMenu();
  // With the menu open the sliders are the source: their values are written to the sound player,
  // and the 0.3 and 0.7 set above are overwritten.
  f.tm->SliderBackground.set(0.0f);
  f.tm->SliderEffects.set(1.0f);
  f.steps(1);
  EXPECT_FLOAT_EQ(f.sound->bgVolume, 0.0f);
  EXPECT_FLOAT_EQ(f.sound->effectsVolume, 1.0f);
  // The buttons show the on/off state; the music button takes effect on the next step.
  f.tm->SetBGVolume();
  f.steps(2);
  EXPECT_FALSE(f.sound->backgroundActive);
  EXPECT_EQ(f.tm->ButtonBG.sprite, "BT_Off");
  f.tm->SetEffectsVolume();
  f.steps(1);
  EXPECT_EQ(f.tm->ButtonEffects.sprite, "BT_Off");
}

TEST(HudConsole, GetReadsLabelsAndShownFlags) {
  HudFixture f;
  f.gm->Coin = 42;
  f.steps(1);
  std::ostringstream out, err;
  Console console(f.engine, out, err);
  console.execute("get TextManager.CoinText");
  console.execute("get TextManager.Tutorials");
  console.execute("get TextManager.ActualPrize.sprite");
  console.execute("call TextManager.OpenMenu");
  console.execute("get TextManager.menu");
  console.execute("get ScreenEffects.Wow");
  // Six commands give five lines because the call prints nothing. A label prints its text in
  // quotes, and an object prints whether it is showing.
  EXPECT_EQ(out.str(), "\"42\"\ntrue\n\"SCombine\"\ntrue\nfalse\n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace tv
