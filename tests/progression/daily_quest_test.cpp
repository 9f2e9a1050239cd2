// The daily quests in the game's own scene: the draw, the reports every
// collection and tap makes, completion and its reward, the day's rollover and
// the state kept across a restart.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "persistence/save_game_fixture.h"
#include "presentation/text_manager.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"
#include "table/table_rig.h"

namespace tv {
namespace {

using tabletest::TableScene;

// Builds clock ticks from a local date and time. The default of noon keeps a test that runs for a
// few seconds away from midnight, where a new draw would replace the quests it had set.
std::int64_t at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
  return ticksFromLocalTime(LocalTime{year, month, day, hour, minute, second});
}

// The scene with its clock pinned, the services recording.
struct Quests : TableScene {
  DailyQuest& dq;
  // The clock starts at the given time and moves on as the engine runs, which the midnight test
  // relies on. The quests compare their day with this clock, so results do not depend on the date
  // of the machine.
  explicit Quests(std::int64_t clock = at(2025, 3, 5)) : dq(*scene.dq) { engine.platform().setClock(clock, true); }
  // One logic frame (and the physics step that may fall in it).
  void frame() { engine.runTicks(5); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Today's quests set by hand, so that no frame draws others.
  void set(int qr, std::vector<int> types, std::vector<int> goals, int reward = 0) {
    // Today's day number and the current time as the time of save make the next frame accept this
    // state as it is. At least two types and goals are needed. A third may be passed with qr 2 as
    // well, which is how a leftover third quest is set up.
    DailyQuestState s;
    s.DailyQuestDay = engine.platform().now().day;
    s.DQ_QR = qr;
    s.DQ_T1 = types[0], s.DQ_T2 = types[1], s.DQ_T3 = types.size() > 2 ? types[2] : 0;
    s.DQ_Q1 = goals[0], s.DQ_Q2 = goals[1], s.DQ_Q3 = goals.size() > 2 ? goals[2] : 0;
    s.DailyReward = reward;
    dq.SetLoad(s, engine.platform().nowTicks());
  }
  std::vector<std::string> serviceCalls() const { return events.calls(EventSource::Services); }
  // Adds up the pieces on the table over all kinds of the tier, since one tier covers several
  // tags. The reward test reads tier 2 as rare and tier 3 as legendary.
  int prizesOfTier(int tier) {
    int n = 0;
    for (const PieceKind& k : kPieceKinds)
      if (k.prizeTier == tier) n += int(engine.countWithTag(k.tag));
    return n;
  }
};

// Amounts from lo to hi, both included, in steps of step: {20, 100, 10} allows 20, 30 and so on up
// to 100, which is (100 - 20) / 10 + 1 = 9 values.
struct Range {
  int lo, hi, step;
};

TEST(DailyQuestDraw, OverManySeedsEveryDayIsAValidDraw) {
  Quests q;
  // Amounts by goal type, as drawn for quests 2 and 3 (type 0 only ever as quest 1).
  const std::map<int, Range> amounts{{0, {100, 1000, 100}}, {1, {20, 100, 10}}, {2, {1, 3, 1}}, {3, {10, 20, 10}},
                                     {4, {1, 2, 1}},        {5, {1, 1, 1}},     {6, {1, 1, 1}}, {7, {1, 4, 1}},
                                     {8, {1, 4, 1}},        {9, {1, 2, 1}}};
  // With 4000 draws the share of three-quest days has a standard deviation of about sqrt(0.31 *
  // 0.69 / 4000) = 0.007, so the tolerance of 0.025 below is over three of them. Far fewer days
  // would need a wider tolerance.
  const int days = 4000;
  int threes = 0;
  std::set<int> rewards, firstTypes;
  std::map<int, std::set<int>> seen;  // amounts seen by type
  for (int seed = 1; seed <= days; ++seed) {
    // A seed of its own for each day makes the draws repeatable, and a failure message that names
    // the seed is enough to replay that one day.
    q.engine.random().reseed(std::uint64_t(seed));
    // 77 is no goal type and 88 is no amount a draw gives, so finding both afterwards proves that
    // a two-quest draw did not write the third quest.
    q.dq.Quests.DQ_T3 = 77, q.dq.Quests.DQ_Q3 = 88;  // yesterday's third quest
    // SetQuest stamps the day from ActualDay. 9 differs from the clock's 5, so the check below
    // shows which of the two was used.
    q.dq.ActualDay = 9;
    q.dq.SetQuest();
    const DailyQuestState& s = q.dq.Quests;
    ASSERT_TRUE(s.DQ_QR == 2 || s.DQ_QR == 3) << seed;
    EXPECT_EQ(s.DailyQuestDay, 9);
    EXPECT_FALSE(s.DailyQuestFinished);
    std::vector<std::pair<int, int>> quests{{s.DQ_T1, s.DQ_Q1}, {s.DQ_T2, s.DQ_Q2}};
    // The number of quests also limits the reward: three quests go with rewards 2 and 3, two
    // quests with 0 and 1.
    if (s.DQ_QR == 3) {
      quests.push_back({s.DQ_T3, s.DQ_Q3});
      ++threes;
      EXPECT_TRUE(s.DailyReward == 2 || s.DailyReward == 3) << seed;
    } else {
      EXPECT_TRUE(s.DailyReward == 0 || s.DailyReward == 1) << seed;
      EXPECT_EQ(s.DQ_T3, 77) << "two quests leave the third as it was";
      EXPECT_EQ(s.DQ_Q3, 88);
    }
    rewards.insert(s.DailyReward);
    firstTypes.insert(s.DQ_T1);
    std::set<int> types;
    for (std::size_t i = 0; i < quests.size(); ++i) {
      const auto [type, amount] = quests[i];
      ASSERT_TRUE(type >= 0 && type <= 9) << seed;
      EXPECT_TRUE(types.insert(type).second) << "seed " << seed << ": type " << type << " twice";
      if (i > 0) {
        EXPECT_NE(type, 0) << "seed " << seed << ": experience as quest " << i + 1;
      }
      const Range r = amounts.at(type);
      EXPECT_TRUE(amount >= r.lo && amount <= r.hi && (amount - r.lo) % r.step == 0)
          << "seed " << seed << ": type " << type << " amount " << amount;
      seen[type].insert(amount);
    }
  }
  // Three quests on 31 days in 100.
  EXPECT_NEAR(double(threes) / days, 0.31, 0.025);
  EXPECT_EQ(rewards, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(firstTypes.size(), 10u);
  // The loop already proved that every amount lies on its range's grid, so an equal count means
  // that each possible amount came up at least once.
  for (const auto& [type, r] : amounts)
    EXPECT_EQ(int(seen[type].size()), (r.hi - r.lo) / r.step + 1) << "type " << type << " misses amounts";
}

// Each collection and the tap report to the quests of their types; the
// third quest watches a type the event should not report.
TEST(DailyQuestGoals, EveryCollectionAndTheTapReachTheirQuests) {
  struct Case {
    const char* tag;  // template name
    int exp, coins;
    int ownType;  // the event's own goal; -1 for none
  };
  const Case cases[] = {
      {"Coin", 1, 1, -1},        {"CoinGift", 10, 1, 7},   {"CoinWall", 5, 3, 8},      {"CoinShower", 3, 1, 4},
      {"CoinGiant", 4, 1, -1},   {"CoinGS", 4, 1, 9},      {"CoinCombine", 20, 10, 5}, {"Coin5xp", 5, 1, -1},
      {"Coin10xp", 10, 1, -1},   {"Coin20xp", 20, 1, -1},  {"Coin50xp", 50, 1, -1},    {"Coin100xp", 100, 1, -1},
      {"CoinTornado", 10, 5, 6}, {"Trattore1", 100, 0, 2}, {"Car2", 200, 0, 2},        {"Aratro3", 500, 0, 2},
  };
  for (const Case& c : cases) {
    Quests q;
    // An event without a goal of its own is paired with type 3, coins spent. Collecting must not
    // report to that type, so the third quest has to stay at 0.
    const int third = c.ownType >= 0 ? c.ownType : 3;
    // Goals far above anything one event can give keep the quests open, so the exact amounts
    // reported can be read back.
    q.set(3, {0, 1, third}, {100000, 100000, 100000});
    GameObject* piece = q.spawn(c.tag, Vec3(0, 40, 0));
    ASSERT_NE(piece, nullptr) << c.tag;
    // Calling the trigger directly collects the piece without waiting for it to fall, so the
    // reports can be read with no frame in between.
    q.gm().WinTrigger(*piece);
    const DailyQuestState& s = q.dq.Quests;
    EXPECT_EQ(s.DQ_A1, c.exp) << c.tag;
    EXPECT_EQ(s.DQ_A2, c.coins) << c.tag;
    EXPECT_EQ(s.DQ_A3, c.ownType >= 0 ? 1 : 0) << c.tag;
  }
  Quests q;
  q.set(2, {1, 3}, {100, 100});
  // The tap point is found by projecting a spot in the world, so the press lands there whatever
  // the camera and the size of the view are.
  const Vec3 screen = q.engine.camera().worldToScreen(Vec3(-4.6f, 2.5f, 0.0f));
  ASSERT_TRUE(q.engine.press(Vec2(screen.x, screen.y)));
  q.engine.runSteps(1);
  EXPECT_EQ(q.gm().Coin, 29) << "the tap dropped no coin";
  EXPECT_EQ(q.dq.Quests.DQ_A2, 1);
  // A tap spends a coin, which counts for type 3. It must not count as a coin collected, so the
  // type 1 quest stays at 0.
  EXPECT_EQ(q.dq.Quests.DQ_A1, 0);
}

TEST(DailyQuestGoals, ProgressIsClampedToItsGoalAndShownGreen) {
  Quests q;
  q.set(2, {0, 3}, {300, 10});
  GameObject* legendary = q.spawn("Fienile3", Vec3(0, 40, 0));
  q.gm().WinTrigger(*legendary);
  EXPECT_EQ(q.dq.Quests.DQ_A1, 500);  // between the report and the next frame
  q.frame();
  // The report adds without a limit, and the frame then cuts 500 down to the goal of 300 before
  // writing the text, so the panel does not read 500 of 300.
  EXPECT_EQ(q.dq.Quests.DQ_A1, 300);
  EXPECT_EQ(q.dq.A1Text.text, "300");
  EXPECT_EQ(q.dq.A1Text.colour, (Colour{0, 1, 0, 1}));
  EXPECT_EQ(q.dq.A2Text.colour, (Colour{0, 0, 0, 1}));
  EXPECT_TRUE(q.dq.pq1);
  EXPECT_FALSE(q.dq.Quests.DailyQuestFinished);
}

TEST(DailyQuestGoals, TenTapsFinishTheSecondQuestAndFiftyCoinsTheDay) {
  Quests q;
  q.set(2, {1, 3}, {50, 10});
  for (int i = 0; i < 10; ++i) q.dq.SetGoal(3, 0, 1);
  q.frame();
  EXPECT_TRUE(q.dq.pq2);
  EXPECT_FALSE(q.dq.pq1);
  // The particle comes up as soon as one quest is done; it does not wait for the whole day.
  EXPECT_TRUE(q.dq.DqParticle.showing());
  EXPECT_EQ(q.dq.A2Text.colour, (Colour{0, 1, 0, 1}));
  EXPECT_FALSE(q.dq.Quests.DailyQuestFinished);
  // 49 of 50 is one short, so the next frame must leave the day open. The single coin after it
  // reaches the goal exactly and closes the day.
  q.dq.SetGoal(1, 0, 49);
  q.frame();
  EXPECT_FALSE(q.dq.Quests.DailyQuestFinished);
  q.dq.SetGoal(1, 0, 1);
  q.frame();
  EXPECT_TRUE(q.dq.Quests.DailyQuestFinished);
}

TEST(DailyQuestReward, EachRewardIsPaidOnceWhenTheDayIsDone) {
  struct Case {
    int reward;
    int coins;            // added to the purse
    int rare, legendary;  // prizes dropped onto the table
    float getAll;         // get-all seconds after the payment, from 5 left
  };
  // Reward 0 pays 100 coins, 1 drops a rare prize, 2 a legendary one, and 3 adds 180 s of get-all
  // to what is left: 5 + 180 = 185. The other rows keep the 5 s, so an extension that replaced the
  // old time would show up as 180.
  const Case cases[] = {{0, 100, 0, 0, 5}, {1, 0, 1, 0, 5}, {2, 0, 0, 1, 5}, {3, 0, 0, 0, 185}};
  for (const Case& c : cases) {
    Quests q;
    const int qr = c.reward < 2 ? 2 : 3;
    q.set(qr, {1, 3, 4}, {20, 10, 1}, c.reward);
    // Progress is written straight to the goals, so that a single QuestStatus call finishes the
    // day and its payment can be measured before any frame runs.
    q.dq.Quests.DQ_A1 = 20, q.dq.Quests.DQ_A2 = 10, q.dq.Quests.DQ_A3 = 1;
    q.gm().GetAllTime = 5;
    const int coin0 = q.gm().Coin;
    q.dq.QuestStatus();
    EXPECT_TRUE(q.dq.Quests.DailyQuestFinished) << c.reward;
    EXPECT_EQ(q.gm().Coin - coin0, c.coins) << c.reward;
    EXPECT_EQ(q.prizesOfTier(2), c.rare) << c.reward;
    EXPECT_EQ(q.prizesOfTier(3), c.legendary) << c.reward;
    EXPECT_FLOAT_EQ(q.gm().GetAllTime, c.getAll) << c.reward;
    EXPECT_TRUE(q.dq.DqParticle.showing());
    EXPECT_FLOAT_EQ(q.dq.ParticleTime, 30.0f);
    // Later frames pay nothing more and report nothing more.
    q.frames(60);
    EXPECT_EQ(q.gm().Coin - coin0, c.coins) << c.reward;
    EXPECT_EQ(q.prizesOfTier(2) + q.prizesOfTier(3), c.rare + c.legendary) << c.reward;
    // Get-all time may run down during these frames, so it is compared with an upper limit; a
    // second payment would push it above that.
    EXPECT_LE(q.gm().GetAllTime, c.getAll) << c.reward;
    // The whole list of calls is compared, so an achievement or a leaderboard entry sent again in
    // a later frame would fail here.
    EXPECT_EQ(q.serviceCalls(),
              (std::vector<std::string>{"UnlockAchievement(DailyQuests)", "SetLeaderboard(topdailyquester,0)"}))
        << c.reward;
  }
}

TEST(DailyQuestReward, WithTwoQuestsAStaleThirdIsNeitherCountedNorShown) {
  Quests q;
  // qr is 2, but a third type and goal are filled in, the way a day with three quests leaves them
  // behind. Type 4 reports must then go nowhere, and the unmet goal of 2 must not hold the day
  // open.
  q.set(2, {1, 3, 4}, {5, 1, 2});
  q.dq.SetGoal(4, 0, 1);
  EXPECT_EQ(q.dq.Quests.DQ_A3, 0);
  q.dq.SetGoal(1, 0, 5);
  q.dq.SetGoal(3, 0, 1);
  q.frame();
  EXPECT_TRUE(q.dq.Quests.DailyQuestFinished) << "the third quest's goal held the day back";
  EXPECT_FALSE(q.dq.Type3.showing());
  EXPECT_FALSE(q.dq.Q3I.showing());
  EXPECT_EQ(q.dq.Q3Text.text, "");
}

TEST(DailyQuestLoad, NothingCountsOrMirrorsBeforeTheGameIsLoaded) {
  Quests q;
  q.set(2, {1, 3}, {50, 10});
  q.gm().GameLoaded = false;
  const DailyQuestState copy = q.gm().DailyQuests;
  q.dq.SetGoal(1, 0, 7);
  q.dq.SetGoal(3, 0, 1);
  EXPECT_EQ(q.dq.Quests.DQ_A1, 0);
  EXPECT_EQ(q.dq.Quests.DQ_A2, 0);
  // Writing past SetGoal makes the quests differ from the manager's copy. Without that difference
  // a mirror made too early would go unnoticed.
  q.dq.Quests.DQ_A1 = 9;
  q.gm().UpdateDailyQuest();
  EXPECT_EQ(q.gm().DailyQuests, copy);
  q.gm().GameLoaded = true;
  q.gm().UpdateDailyQuest();
  // The same call copies the state once the game counts as loaded, so GameLoaded was the only
  // thing holding it back.
  EXPECT_EQ(q.gm().DailyQuests, q.dq.Quests);
}

TEST(DailyQuestDay, PastMidnightNewQuestsAreDrawnAndThePanelLosesItsStamp) {
  Quests q(at(2025, 3, 5, 23, 59, 58));
  q.set(2, {1, 3}, {5, 1});
  q.dq.SetGoal(1, 0, 5);
  q.dq.SetGoal(3, 0, 1);
  q.frame();
  ASSERT_TRUE(q.dq.Quests.DailyQuestFinished);
  q.dq.OpenUI();
  EXPECT_TRUE(q.dq.Finished.showing());
  q.dq.CloseUI();
  // Two seconds before midnight plus three lands just after 00:00:00 on the 6th, and the frames
  // run on the way must notice the new day by themselves.
  q.engine.runSeconds(3);
  EXPECT_EQ(q.engine.platform().now().day, 6);
  EXPECT_EQ(q.dq.Quests.DailyQuestDay, 6);
  EXPECT_FALSE(q.dq.Quests.DailyQuestFinished);
  EXPECT_EQ(q.dq.Quests.DQ_A1, 0);
  // The stamp was showing when the panel was last open, so opening it again has to set it from the
  // new day's state.
  q.dq.OpenUI();
  EXPECT_FALSE(q.dq.Finished.showing());
}

// Quests loaded with the time of the save they came from.
TEST(DailyQuestDay, StoredQuestsOfAnotherDateAreDrawnAgain) {
  struct Case {
    const char* what;
    std::int64_t savedAt;  // 0: the file had no time of save
    std::int64_t now;
    bool redrawn;
  };
  const Case cases[] = {
      {"later the same day", at(2025, 3, 5, 9), at(2025, 3, 5, 21), false},
      {"the same day number of the next month", at(2025, 3, 5, 9), at(2025, 4, 5, 9), true},
      {"the same day number of the next year", at(2025, 3, 5, 9), at(2026, 3, 5, 9), true},
      {"the next day", at(2025, 3, 5, 9), at(2025, 3, 6, 9), true},
      {"no time of save: the day number decides", 0, at(2025, 4, 5, 9), false},
  };
  // The day number alone cannot tell 5 March from 5 April, so the full time of save decides. Where
  // that is 0 only the numbers are left to compare, 5 with 5, and the quests are kept.
  for (const Case& c : cases) {
    Quests q(c.now);
    DailyQuestState saved;
    // The stored day is already finished with its progress at the goals. A redraw is then easy to
    // see, and keeping it must not pay the reward a second time.
    saved.DailyQuestFinished = true;
    saved.DailyQuestDay = 5;
    saved.DQ_QR = 2;
    saved.DQ_T1 = 1, saved.DQ_T2 = 3;
    saved.DQ_Q1 = 50, saved.DQ_Q2 = 10;
    saved.DQ_A1 = 50, saved.DQ_A2 = 10;
    q.dq.SetLoad(saved, c.savedAt);
    const int coin0 = q.gm().Coin;
    q.frame();
    if (c.redrawn) {
      EXPECT_FALSE(q.dq.Quests.DailyQuestFinished) << c.what;
      EXPECT_EQ(q.dq.Quests.DQ_A1, 0) << c.what;
    } else {
      EXPECT_EQ(q.dq.Quests, saved) << c.what;
    }
    EXPECT_EQ(q.dq.Quests.DailyQuestDay, q.engine.platform().now().day) << c.what;
    EXPECT_EQ(q.gm().Coin, coin0) << c.what << ": a reward for a day not played";
  }
}

// A stored day no draw could make would pay its reward at once (goals of
// nothing) or never (a quest no report reaches); it is drawn again instead.
TEST(DailyQuestDay, ADayNoDrawCouldMakeIsDrawnAgain) {
  // The default types 1, 3 and 4 are a valid choice, so a row that changes only the goals fails
  // because of the goals and not the types.
  struct Case {
    const char* what;
    int qr, q1, q2, q3;
    int t1 = 1, t2 = 3, t3 = 4;
  };
  const Case cases[] = {{"no quests", 0, 0, 0, 0},
                        {"goals of nothing", 2, 0, 0, 0},
                        {"an empty third goal", 3, 50, 10, 0},
                        {"experience as the second quest", 2, 50, 300, 0, 1, 0},
                        {"experience as the third quest", 3, 50, 10, 300, 1, 3, 0},
                        {"one type twice", 3, 50, 10, 10, 1, 3, 3}};
  for (const Case& c : cases) {
    Quests q;
    DailyQuestState saved;
    // The stored day is the clock's day and the time of save is now, so the date gives no reason
    // to draw again; only the contents can.
    saved.DailyQuestDay = 5;
    saved.DQ_QR = c.qr, saved.DQ_Q1 = c.q1, saved.DQ_Q2 = c.q2, saved.DQ_Q3 = c.q3;
    saved.DQ_T1 = c.t1, saved.DQ_T2 = c.t2, saved.DQ_T3 = c.t3;
    q.dq.SetLoad(saved, q.engine.platform().nowTicks());
    q.frame();
    EXPECT_NE(q.dq.Quests, saved) << c.what << ": kept";
    EXPECT_FALSE(q.dq.Quests.DailyQuestFinished) << c.what;
    EXPECT_GE(q.dq.Quests.DQ_Q1, 1) << c.what;
    EXPECT_TRUE(q.serviceCalls().empty()) << c.what;
  }
}

// Through the save files: a restart the same day keeps the day's progress,
// one a month later on the same day number draws a new day.
TEST(DailyQuestLoad, ARestartKeepsTheDayAndAMonthLaterDrawsANewOne) {
  using testing::SaveGame;
  // The three games below share this folder, so each later one starts from the files the first one
  // saved.
  testing::TempDir dir;
  const std::int64_t day = at(2025, 3, 5, 10);
  DailyQuestState played;
  {
    SaveGame g(dir.path(), day);
    g.start();
    g.engine.runTicks(5);  // the first frame draws the day
    ASSERT_EQ(g.dq->Quests.DailyQuestDay, 5);
    // One quest moved on while the first stays at 0 cannot finish the day, so the total of 6 set
    // below is not raised by the game itself.
    g.dq->Quests.DQ_A2 = 1;
    g.gm->DQ_Completed = 6;
    g.engine.runTicks(6);  // a step mirrors it
    played = g.dq->Quests;
    EXPECT_EQ(g.gm->DailyQuests, played);
    g.sgs->Save();
  }
  {
    // Three hours after 10:00 is 13:00 on the same date, so the quests must come back field for
    // field.
    SaveGame g(dir.path(), day + 3 * 3600 * kTicksPerSecond);
    g.start();
    g.engine.runTicks(5);
    EXPECT_EQ(g.dq->Quests, played);
    EXPECT_EQ(g.gm->DQ_Completed, 6);
  }
  {
    SaveGame g(dir.path(), at(2025, 4, 5, 10));
    g.start();
    EXPECT_EQ(g.dq->Quests, played) << "handed over as loaded";
    g.engine.runTicks(5);
    // The fall from 1 to 0 is what proves the new draw. The day number cannot show it, being 5 in
    // both months.
    EXPECT_EQ(g.dq->Quests.DQ_A2, 0);
    EXPECT_EQ(g.dq->Quests.DailyQuestDay, 5);
    EXPECT_EQ(g.gm->DQ_Completed, 6);
  }
}

TEST(DailyQuestPanel, OpensOnlyWhenNoOtherPanelHoldsTheFlagAndClosesOnlyItself) {
  Quests q;
  q.set(2, {1, 3}, {50, 10});
  TextManager& tm = *q.scene.tm;
  q.gm().DQ_Completed = 4;
  // Set by hand, the flag stands in for another open panel: OpenUI has to refuse, and CloseUI on a
  // closed panel has to leave the flag alone.
  tm.StopControl = true;
  q.dq.OpenUI();
  EXPECT_FALSE(q.dq.DQ_Obj.showing());
  q.dq.CloseUI();
  EXPECT_TRUE(tm.StopControl) << "closing a panel that is not open released another's flag";
  tm.StopControl = false;
  q.dq.OpenUI();
  EXPECT_TRUE(q.dq.DQ_Obj.showing());
  EXPECT_TRUE(q.dq.StatsDailyQuestsCompleted.showing());
  EXPECT_TRUE(tm.StopControl);
  EXPECT_EQ(q.dq.StatsDailyQuestsCompletedText.text, "Daily Quests Completed 4");
  EXPECT_EQ(q.dq.DQ_Image.sprite, "DQ_ENG");
  q.dq.CloseUI();
  EXPECT_FALSE(q.dq.DQ_Obj.showing());
  EXPECT_FALSE(tm.StopControl);
  // The language is changed while the panel is closed, and the next OpenUI must pick it up for
  // both the text and the picture.
  q.dq.Lang = "Italian";
  q.dq.OpenUI();
  EXPECT_EQ(q.dq.StatsDailyQuestsCompletedText.text, "Missioni Giornaliere Completate 4");
  EXPECT_EQ(q.dq.DQ_Image.sprite, "DQ_ITA");
}

TEST(DailyQuestPanel, GoalTextsIconsAndRewardArtworkInBothLanguages) {
  struct Case {
    int type;
    const char* italian;
    const char* english;
    const char* icon;
  };
  // Types 0 to 3 name their goal in words and have no icon, while 4 to 9 leave the noun out and
  // show it as an icon. 10 is past the last type and gives an empty text and no sprite.
  const Case cases[] = {
      {0, "Accumula 300 XP", "Collect 300 XP", ""},
      {1, "Accumula 300 Gettoni", "Collect 300 Coins", ""},
      {2, "Raccogli 300 Prize", "Collect 300 Prizes", ""},
      {3, "Spendi 300 Gettoni", "Use 300 Coins", ""},
      {4, "Accumula 300", "Collect 300", "CShower"},
      {5, "Accumula 300", "Collect 300", "CCombine"},
      {6, "Accumula 300", "Collect 300", "CTornado"},
      {7, "Accumula 300", "Collect 300", "CGift"},
      {8, "Accumula 300", "Collect 300", "CWall"},
      {9, "Accumula 300", "Collect 300", "CGiantCoin"},
      {10, "", "", ""},
  };
  Quests q;
  for (const Case& c : cases) {
    q.dq.Lang = "Italian";
    EXPECT_EQ(q.dq.ReturnText(c.type, 300), c.italian);
    q.dq.Lang = "English";
    EXPECT_EQ(q.dq.ReturnText(c.type, 300), c.english);
    EXPECT_EQ(q.dq.ReturnSprite(c.type).name, c.icon);
  }
  const char* art[4][2] = {
      {"Coins100ITA", "Coins100ENG"}, {"RareITA", "RareENG"}, {"LegITA", "LegENG"}, {"Min3ITA", "Min3ENG"}};
  for (int reward = 0; reward < 4; ++reward) {
    for (int lang = 0; lang < 2; ++lang) {
      q.dq.Lang = lang == 0 ? "Italian" : "English";
      // Type 0 has no icon and type 7 has one, so the first icon must hide while the second shows.
      // Setting the state anew each time lets the following frame write the texts and artwork in
      // the language just chosen.
      q.set(3, {0, 7, 2}, {300, 2, 1}, reward);
      q.frame();
      EXPECT_EQ(q.dq.DQ_Reward.sprite, art[reward][lang]);
      EXPECT_FALSE(q.dq.Q1I.showing());
      EXPECT_TRUE(q.dq.Q2I.showing());
      EXPECT_EQ(q.dq.Q2I.sprite, "CGift");
      EXPECT_TRUE(q.dq.Type3.showing());
      EXPECT_EQ(q.dq.Q3Text.text, lang == 0 ? "Raccogli 1 Prize" : "Collect 1 Prizes");
    }
  }
}

}  // namespace
}  // namespace tv
