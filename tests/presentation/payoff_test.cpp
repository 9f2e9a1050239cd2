// The payoff reads what the table paid off its own rules: a collected piece's
// coins and experience where it fell, a prize's kind and tier, a level-up with
// its reward, and why a tap dropped nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/app.h"
#include "presentation/payoff.h"
#include "support/headless_game.h"
#include "support/temp_dir.h"
#include "table/finger_trigger.h"
#include "table/game_manager.h"
#include "table/layout.h"

namespace tv {
namespace {

// Runs a whole headless game per test and reads the payoff events that console commands or a tap
// leave behind. TempDir is the first base because its path must exist before the game's options
// are made from it. The constructor plays one second, so events from the start are already counted
// when after() notes the serial. after() then runs a command, plays another second and picks the
// first new event of the wanted sort.
struct Game : test::TempDir, test::HeadlessGame {
  Game() : test::HeadlessGame(test::headlessOptions(path)) {
    app->engine().runStartHandlers();
    // Set before the first second of play, so that second already runs at speed 0.
    app->console().execute("set Trebbia.Speed 0");
    app->engine().runSeconds(1.0);
  }
  GameManager& gm() { return *app->scene().gm; }
  Payoff& payoff() { return *app->scene().payoff; }
  // The first event of the kinds wanted after `cmd` and a second of play, or none.
  const PayoffEvent* after(const std::string& cmd, bool levelUp = false) {
    const std::uint64_t before = payoff().serial;
    app->console().execute(cmd);
    app->engine().runSeconds(1.0);
    const auto& ev = payoff().events;
    // The serial counts events ever added while the list may hold fewer, so the smaller number is
    // taken. If the serial goes from 5 to 8 with 20 events listed, fresh is 3 and the search
    // starts at index 17.
    const std::size_t fresh = std::size_t(std::min<std::uint64_t>(payoff().serial - before, ev.size()));
    for (std::size_t i = ev.size() - fresh; i < ev.size(); ++i)
      if ((ev[i].kind == PayoffEvent::Kind::LevelUp) == levelUp) return &ev[i];
    return nullptr;
  }
};

TEST(Payoff, TellsWhatEachCollectedPieceGaveAndWhere) {
  struct Case {
    const char* kind;
    // A pointer to member, so the expected coins come from the game's own setting rather than a
    // copied number.
    int GameManager::*coins;  // null: none
    int exp;
    int prizeKind, tier;
  } cases[] = {
      {"Coin", &GameManager::vCoin, 1, -1, 0},
      {"50xp", &GameManager::vCoinXp, 50, -1, 0},
      {"CoinWall", &GameManager::vCoinWall, 5, -1, 0},
      {"Trattore3", nullptr, 500, 0, 3},
      {"Fienile1", nullptr, 100, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A new game for each case, so coins and experience from one piece cannot touch the next.
    Game g;
    const std::uint64_t sparks = g.app->engine().particles().emitted;
    const int coins = c.coins ? g.gm().*c.coins : 0;
    const PayoffEvent* e = g.after(std::string("collect ") + c.kind);
    ASSERT_NE(e, nullptr);
    // Kind 0 is a real prize, as Trattore3 shows, so -1 marks a plain piece and the test is >= 0.
    EXPECT_EQ(e->kind, c.prizeKind >= 0 ? PayoffEvent::Kind::Prize : PayoffEvent::Kind::Collect);
    EXPECT_EQ(e->coins, coins);
    EXPECT_EQ(e->exp, c.exp);
    EXPECT_EQ(e->prizeKind, c.prizeKind);
    EXPECT_EQ(e->tier, c.tier);
    EXPECT_FALSE(e->lost);
    // Shown on the front edge, within the table's width.
    EXPECT_FLOAT_EQ(e->where.x, layout::kFrontX);
    EXPECT_LE(std::abs(e->where.z), layout::kHalfWidth);
    EXPECT_GT(g.app->engine().particles().emitted, sparks) << "no sparkle";
  }
}

TEST(Payoff, APieceLostOverASideIsNoPayoff) {
  Game g;
  EXPECT_EQ(g.after("lose Coin"), nullptr);
  // With the get-all time running a lost piece pays, and says so.
  g.gm().GetAll = true;
  g.gm().GetAllTime = 30;
  const PayoffEvent* e = g.after("lose Coin");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->lost);
  EXPECT_EQ(e->coins, g.gm().vCoin);
}

TEST(Payoff, ALevelUpBringsItsLevelAndTheRewardDrawnForIt) {
  Game g;
  ASSERT_TRUE(g.gm().GameLoaded);
  // Read before levelling: the reward for the coming level is already drawn, and the event must
  // carry that one.
  const int reward = g.gm().PrizeTypeForLevel;
  const int level = g.gm().Livello;
  // Reaching the target exactly is enough to level up.
  const PayoffEvent* e = g.after("set GameManager.Exp " + std::to_string(g.gm().ExpObiettivo), true);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, PayoffEvent::Kind::LevelUp);
  EXPECT_EQ(e->level, level + 1);
  EXPECT_EQ(e->reward, reward);
}

TEST(Payoff, ARefusedTapSaysWhy) {
  struct Case {
    const char* name;
    int purse, budget;
    bool refused;
    PayoffEvent::Why why;
  } cases[] = {
      {"drops", 10, 3, false, PayoffEvent::Why::PurseEmpty},
      {"empty purse", 0, 3, true, PayoffEvent::Why::PurseEmpty},
      {"budget spent", 10, 0, true, PayoffEvent::Why::BudgetSpent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    FingerTrigger& ft = *g.app->scene().payoff->ft;
    g.gm().Coin = c.purse;
    ft.maxclick = c.budget;
    const Vec3 s = g.app->engine().camera().worldToScreen(layout::kHintTap);
    const std::uint64_t before = g.payoff().serial;
    // The purse from before the tap, which pressed() is given after the engine has handled the
    // press.
    const int purse = g.gm().Coin;
    ASSERT_TRUE(g.app->engine().press(Vec2(s.x, s.y)));
    g.payoff().pressed(Vec2(s.x, s.y), purse);
    ASSERT_EQ(g.payoff().serial > before, c.refused);
    // A tap that drops leaves no event to inspect, so that row's why is just a filler.
    if (!c.refused) continue;
    const PayoffEvent& e = g.payoff().events.back();
    EXPECT_EQ(e.kind, PayoffEvent::Kind::Refused);
    EXPECT_EQ(e.why, c.why);
    EXPECT_GT(e.wait, 0.0f);
    // A refusal is placed in screen coordinates, where the finger was, unlike a collected piece,
    // which is placed on the table.
    EXPECT_FLOAT_EQ(e.where.x, s.x);
  }
}

}  // namespace
}  // namespace tv
