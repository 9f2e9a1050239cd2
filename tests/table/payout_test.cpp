/*
 * Checks what a piece pays when it is won or lost. WinTrigger looks the piece up by its tag, adds
 * coins and experience, runs the effect of its kind and reports goals, sounds and service calls,
 * which the rig records in order. LostTrigger either plays a sound of loss or, while GetAll is
 * set, pays the piece like a win. Whole lists are compared, so a change in the order of the
 * reports fails here just as a wrong amount does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_rig.h"

namespace tv {
namespace {

using tabletest::Rig;

// Builds the text under which the rig logs a goal report, so that expected and logged lists
// compare as strings. Type 0 carries experience and type 1 carries coins in the rows below.
std::string goal(int type, int exp, int quantity) {
  return "SetGoal(" + std::to_string(type) + "," + std::to_string(exp) + "," + std::to_string(quantity) + ")";
}
int prizesOnTable(Engine& e) {
  int n = 0;
  for (const PieceKind& k : kPieceKinds)
    if (k.prizeKind >= 0) n += int(e.countWithTag(k.tag));
  return n;
}

TEST(Payout, EveryCoinRowPaysItsCoinsExperienceEffectAndReports) {
  struct Case {
    const char* tag;
    int coins;
    int exp;
    std::vector<std::string> goals;
    // The effect's own sounds show where it runs relative to "collect".
    std::vector<std::string> sounds;
  };
  // The goals come in a fixed order: experience, then the effect's own goal if it has one, then
  // the coins. CoinTornado thus reports 10 experience, one goal of type 6 and 5 coins. Its effect
  // sounds follow "collect", while those of CoinGift, CoinGS and CoinCombine come before it.
  const Case cases[] = {
      {"Coin", 1, 1, {goal(0, 1, 0), goal(1, 0, 1)}, {"collect"}},
      {"CoinGift", 1, 10, {goal(0, 10, 0), goal(7, 0, 1), goal(1, 0, 1)}, {"prizedrop", "collect"}},
      {"CoinWall", 3, 5, {goal(0, 5, 0), goal(8, 0, 1), goal(1, 0, 3)}, {"collect"}},
      {"CoinShower", 1, 3, {goal(0, 3, 0), goal(4, 0, 1), goal(1, 0, 1)}, {"collect"}},
      {"CoinGiant", 1, 4, {goal(0, 4, 0), goal(1, 0, 1)}, {"collect"}},
      {"CoinGS", 1, 4, {goal(0, 4, 0), goal(9, 0, 1), goal(1, 0, 1)}, {"coingiant", "collect"}},
      {"CoinCombine", 10, 20, {goal(0, 20, 0), goal(5, 0, 1), goal(1, 0, 10)}, {"harvesting", "collect"}},
      {"5xp", 1, 5, {goal(0, 5, 0), goal(1, 0, 1)}, {"collect"}},
      {"10xp", 1, 10, {goal(0, 10, 0), goal(1, 0, 1)}, {"collect"}},
      {"20xp", 1, 20, {goal(0, 20, 0), goal(1, 0, 1)}, {"collect"}},
      {"50xp", 1, 50, {goal(0, 50, 0), goal(1, 0, 1)}, {"collect"}},
      {"100xp", 1, 100, {goal(0, 100, 0), goal(1, 0, 1)}, {"collect"}},  // 100 experience, not 100 coins
      {"CoinTornado", 5, 10, {goal(0, 10, 0), goal(6, 0, 1), goal(1, 0, 5)}, {"collect", "fulmine", "tornado"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    GameManager& gm = *rig.gm;
    // A level above zero makes the wall's bonus visible; at level 0 its time would be the bare 10.
    gm.prizeLevel(prize::Car) = 2;
    const int coin0 = gm.Coin;
    const int exp0 = gm.Exp;
    const auto* kind = pieceKindByTag(c.tag);
    ASSERT_NE(kind, nullptr) << c.tag;
    // Spawned by template name because it can differ from the tag: the tag 5xp belongs to the
    // template Coin5xp.
    GameObject* piece = rig.spawn(std::string(kind->templateName));
    ASSERT_NE(piece, nullptr);
    gm.WinTrigger(*piece);
    EXPECT_EQ(gm.Coin - coin0, c.coins) << c.tag;
    EXPECT_EQ(gm.Exp - exp0, c.exp) << c.tag;
    EXPECT_EQ(rig.goals(), c.goals) << c.tag;
    EXPECT_EQ(rig.events.sounds(), c.sounds) << c.tag;
    EXPECT_EQ(rig.events.count(GameEvent::AddCoinCombo), 1u) << c.tag;
    EXPECT_EQ(rig.events.count(GameEvent::AddPrizeCollect), 0u) << c.tag;
    // Two effects may call the platform services; the other rows must not.
    EXPECT_TRUE(rig.serviceCalls().empty() || c.tag == std::string("CoinCombine") ||
                c.tag == std::string("CoinTornado"))
        << c.tag;
    // The effects.
    const std::string tag = c.tag;
    EXPECT_FLOAT_EQ(gm.TimeWallUpEffective, tag == "CoinWall" ? 14.0f : 0.0f) << c.tag;  // 10 + 2 x car level 2
    EXPECT_EQ(gm.CShower, tag == "CoinShower") << c.tag;
    EXPECT_EQ(prizesOnTable(rig.engine), tag == "CoinGift" ? 1 : 0) << c.tag;
    // For CoinGS this is the giant coin that the effect dropped. For CoinGiant it is the collected
    // piece itself, which can still be found right after WinTrigger.
    EXPECT_EQ(rig.engine.countWithTag("CoinGiant"), std::size_t(tag == "CoinGS" || tag == "CoinGiant")) << c.tag;
    EXPECT_EQ(rig.trebbia->fullMove, tag == "CoinCombine") << c.tag;
    EXPECT_EQ(rig.engine.find("Tornado") != nullptr, tag == "CoinTornado") << c.tag;
    EXPECT_EQ(rig.engine.find("EffettoFulmine") != nullptr, tag == "CoinTornado") << c.tag;
  }
}

TEST(Payout, EveryPrizeCountsItsTierSavesAndPostsTheTotal) {
  for (const PieceKind& k : kPieceKinds) {
    if (k.prizeKind < 0) continue;
    Rig rig;
    GameManager& gm = *rig.gm;
    // With two owned and one collected, the total is 3 in each round, whichever prize is being
    // tested.
    gm.prizeCounter(prize::Aratro, 2) = 2;  // owned before: the total counts the plow too
    gm.Coin = 7;
    const int exp = k.prizeTier == 1 ? 100 : k.prizeTier == 2 ? 200 : 500;
    gm.WinTrigger(*rig.spawn(std::string(k.templateName)));
    const std::string what(k.tag);
    EXPECT_EQ(gm.Coin, 7) << what;
    EXPECT_EQ(gm.Exp, exp) << what;
    // Kind 5 with tier 2 is the very counter filled above, so it goes from 2 to 3. The others
    // start at 0 and end at 1.
    EXPECT_EQ(gm.prizeCounter(k.prizeKind, k.prizeTier), k.prizeKind == 5 && k.prizeTier == 2 ? 3 : 1) << what;
    EXPECT_EQ(gm.TotalPrizesCollected, 3) << what;
    EXPECT_EQ(rig.events.count(GameEvent::Save), 1u) << what;
    EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{"prizecollect"}) << what;
    EXPECT_EQ(rig.events.from(EventSource::ScreenEffects), std::vector<GameEvent>{GameEvent::AddPrizeCollect}) << what;
    EXPECT_EQ(rig.goals(), (std::vector<std::string>{goal(0, exp, 0), goal(2, 0, 1)})) << what;
    std::vector<std::string> services;
    if (k.prizeTier == 2) services.push_back("UnlockAchievement(RarePrize)");
    if (k.prizeTier == 3) services.push_back("UnlockAchievement(LegendaryPrize)");
    // Requested with each prize, even though two are already owned here, and placed after the
    // achievement for the tier and before the leaderboard.
    services.push_back("UnlockAchievement(FirstPrize)");
    services.push_back("SetLeaderboard(topprizescollector,3)");
    EXPECT_EQ(rig.serviceCalls(), services) << what;
  }
}

TEST(Payout, ATagOfNoRowPaysNothingButStillRecountsThePrizes) {
  // Near misses on purpose: coin has the wrong case, Coin5xp is a template name and not a tag, and
  // Trattore lacks its tier.
  for (const char* tag : {"", "NotDestroy", "coin", "Coin5xp", "Trattore"}) {
    Rig rig;
    GameManager& gm = *rig.gm;
    gm.prizeCounter(prize::Car, 1) = 2;
    GameObject& obj = rig.engine.create("Thing");
    obj.setTag(tag);
    const int coin0 = gm.Coin;
    gm.WinTrigger(obj);
    EXPECT_EQ(gm.Coin, coin0) << tag;
    EXPECT_EQ(gm.Exp, 0) << tag;
    // The two cars were put straight into their counter, so a total of 2 can only come from a
    // recount inside WinTrigger.
    EXPECT_EQ(gm.TotalPrizesCollected, 2) << tag;
    EXPECT_TRUE(rig.serviceCalls().empty()) << tag;
    EXPECT_TRUE(rig.events.calls(EventSource::Cloud).empty()) << tag;
  }
}

TEST(Payout, LostPiecesPlayTheirSoundOrArePaidWhileGetAllRuns) {
  struct Case {
    const char* piece;
    bool getAll;
    const char* sound;
    int exp;
  };
  // A lost prize has a sound of its own, prizelost, while coins share destroy. With GetAll set,
  // the same pieces give the sound and experience of a win: 1 for Coin and 100 for a first tier
  // prize.
  const Case cases[] = {
      {"Coin", false, "destroy", 0}, {"Trattore1", false, "prizelost", 0},     {"Coin50xp", false, "destroy", 0},
      {"Coin", true, "collect", 1},  {"Trattore1", true, "prizecollect", 100},
  };
  for (const Case& c : cases) {
    Rig rig;
    GameManager& gm = *rig.gm;
    gm.GetAll = c.getAll;
    gm.LostTrigger(*rig.spawn(c.piece));
    EXPECT_EQ(rig.events.sounds(), std::vector<std::string>{c.sound}) << c.piece << c.getAll;
    EXPECT_EQ(gm.Exp, c.exp) << c.piece << c.getAll;
  }
}

TEST(Payout, TheWinningsOverflowThePurseUntilTheNextTick) {
  Rig rig;
  GameManager& gm = *rig.gm;
  gm.Coin = 99999;
  gm.WinTrigger(*rig.spawn("CoinTornado"));
  // The payout of 5 is added in full, and the limit of 99999 is left to MainTick. Clamping here as
  // well would change what is seen between the win and the tick.
  EXPECT_EQ(gm.Coin, 100004);
  gm.MainTick();
  EXPECT_EQ(gm.Coin, 99999);
}

TEST(Payout, TwoShowerCoinsOnlySetTheShowerAgain) {
  Rig rig;
  GameManager& gm = *rig.gm;
  gm.WinTrigger(*rig.spawn("CoinShower"));
  // Any value other than the starting one would do: it shows below that the second coin leaves the
  // progress alone and does not restart the shower.
  gm.CShowerCount = 3;  // a shower under way
  gm.WinTrigger(*rig.spawn("CoinShower"));
  EXPECT_TRUE(gm.CShower);
  EXPECT_EQ(gm.CShowerCount, 3);
}

}  // namespace
}  // namespace tv
