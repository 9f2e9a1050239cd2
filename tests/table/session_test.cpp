/*
 * Plays the whole game without a display, through the same console lines a user would type. A
 * Session holds the app with its own folder, fixed seed and pinned clock; run executes a line and
 * then lets the ticks it asked for pass. The tests step the engine in between and read the event
 * counters, the pieces on the table and the dump. They check that no piece goes unaccounted for,
 * that equal seeds repeat exactly and that collect and lose act through the zones.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/app.h"
#include "support/headless_game.h"
#include "table/events.h"
#include "table_rig.h"

namespace tv {
namespace {

using tabletest::TempDir;
namespace L = layout;

// The caller's seed is the one option that varies between sessions, so differences between two
// runs come from it or from the lines they execute.
AppOptions sessionOptions(const TempDir& dir, std::uint64_t seed) {
  AppOptions o = test::headlessOptions(dir.path);
  o.seed = seed;
  o.fast = true;
  o.autoplay = true;
  return o;
}

struct Session {
  // Declared before app because the options and streams passed to the app's constructor need them.
  // Members are destroyed in reverse, so the folder and the streams also outlive the app.
  TempDir dir;
  std::ostringstream out, err;
  App app;
  explicit Session(std::uint64_t seed = 1) : app(sessionOptions(dir, seed), out, err) {
    app.engine().log().setStderr(false);
    // Needed by the search through the recent log at the end of the long run.
    app.engine().log().keepRecent(true);
    // The save time stamps come from the local clock: pinned, so runs compare.
    app.engine().platform().setClock(ticksFromLocalTime(LocalTime{2026, 3, 7, 10, 0, 0, 6}));
    app.engine().runStartHandlers();
  }
  Engine& engine() { return app.engine(); }
  // Executing a line passes no time by itself; it returns the ticks the line asks for, and a wait
  // happens only when they are run here.
  void run(const std::string& line) {
    const std::uint64_t ticks = app.console().execute(line);
    engine().runTicks(ticks);
  }
  std::int64_t counter(const char* name) {
    auto it = engine().counters.find(name);
    // An event that has not happened yet has no entry and counts as 0. Using find keeps the lookup
    // from adding one.
    return it == engine().counters.end() ? 0 : it->second;
  }
  std::size_t onTable() {
    std::size_t n = 0;
    for (const PieceKind& k : kPieceKinds) n += engine().countWithTag(k.tag);
    return n;
  }
};

// A piece below the table top inside its outline came through the table.
bool throughTable(const Vec3& p) {
  // The outline is drawn in by 0.5 at the back and sides and by 0.4 at the front, so a piece
  // falling past an edge in the normal way is not taken for one that went through.
  return p.y < -0.3f && std::abs(p.z) < L::kHalfWidth - 0.5f && p.x > L::kBackX + 0.5f && p.x < L::kFrontX - 0.4f;
}

TEST(Session, TenMinutesOfPlayWithEveryEventAccountForEveryPiece) {
  Session s;
  // Each forced event at its own time, through the console.
  const std::multimap<int, std::string> script{
      {5, "collect CoinShower"},
      {30, "collect CoinWall"},
      {60, "call Trebbia.FullMove"},
      {90, "call GameManager.GoTornado"},
      {130, "call GameManager.GiantCoinSpawn"},
      {160, "call GameManager.PrizeSpawn"},
      {170, "call GameManager.DailyPrizeSpawn true"},
      {200, "set GameManager.SpecialCoinChangeTime 0"},
      {220, "collect Car3"},
      {240, "set GameManager.PrizeTypeForLevel 5"},
      {240, "collect Mietitrebbia3"},
      {300, "collect CoinGS"},
      {300, "collect CoinGift"},
      {300, "collect 100xp"},
      {320, "collect CoinCombine"},
      {340, "collect CoinTornado"},
      {360, "set GameManager.GetAllTime 30"},
      {362, "lose Coin"},
      {362, "lose Trattore1"},
      {420, "lose Aratro2"},
      // A handful of coins on the table, so the conversion's ratio allows it
      // whatever the table holds by then.
      {430, "spawn Coin -1 0.3 -2"},
      {430, "spawn Coin -1 0.3 0"},
      {430, "spawn Coin -1 0.3 2"},
      {430, "spawn Coin 0.1 0.3 -1"},
      {430, "spawn Coin 0.1 0.3 1"},
      {430, "spawn Coin 1.2 0.3 -2"},
      {430, "spawn Coin 1.2 0.3 0"},
      {430, "spawn Coin 1.2 0.3 2"},
      {430, "step 1"},
      {430, "set GameManager.SpecialCoinChangeTime 0"},
      {430, "call GameManager.NormalCoinToSpecialCoin"},
      {450, "set GameManager.PrizeTypeForLevel 4"},
      {450, "collect Imballatrice3"},
      {500, "call GameManager.GoTornado"},
      {520, "call GameManager.GiantCoinSpawn"},
  };
  std::size_t most = 0;
  int through = 0;
  const int seconds = 600;
  // The multimap yields its entries by second and, within the same second, in the order written.
  // Second 430 depends on this: the eight coins must be spawned and one step run before the
  // conversion is called.
  auto event = script.begin();
  for (int sec = 0; sec < seconds; ++sec) {
    for (; event != script.end() && event->first == sec; ++event) s.run(event->second);
    // 50 steps make one second of play.
    for (int i = 0; i < 50; ++i) {
      s.engine().runSteps(1);
      // Checked after each step, because a piece that went through could be gone before the second
      // is over.
      for (const PieceKind& k : kPieceKinds)
        s.engine().forEachWithTag(k.tag, [&](GameObject& o) { through += throughTable(o.position()); });
    }
    most = std::max(most, s.onTable());
  }
  EXPECT_TRUE(s.err.str().empty()) << s.err.str();
  // Each name in kEventCounters must occur at least once, so a counter added there also needs
  // something in the script or in normal play that raises it.
  for (const char* name : kEventCounters) EXPECT_GE(s.counter(name), 1) << name;
  // Each piece that entered is either still there or left in one of three ways. A piece destroyed
  // without being counted, or counted twice, breaks the sum.
  EXPECT_EQ(s.counter(kEntered),
            std::int64_t(s.onTable()) + s.counter(kCollected) + s.counter(kLost) + s.counter(kRemoved));
  // The sum above would also hold if nothing had been collected, so real play is asked for
  // separately.
  EXPECT_GT(s.counter(kCollected), 0);
  EXPECT_EQ(through, 0);
  EXPECT_EQ(s.engine().log().recent().find("left the world bounds"), std::string::npos);
  // What is left lies on the table, the harvester or the walls, or is past
  // the front edge on its way down into the collection zone.
  for (const PieceKind& k : kPieceKinds)
    s.engine().forEachWithTag(k.tag, [&](GameObject& o) {
      const Vec3 p = o.position();
      // The lower bound applies up to the front edge only, since beyond it a piece may be falling.
      if (p.x <= L::kFrontX) {
        EXPECT_GT(p.y, -0.5f) << k.tag;
      }
      EXPECT_LT(p.y, 20.0f) << k.tag;
      EXPECT_LT(std::abs(p.z), L::kHalfWidth + 1.0f) << k.tag;
      EXPECT_GT(p.x, L::kBackX - 1.0f) << k.tag;
      EXPECT_LT(p.x, L::kFrontX + 9.0f) << k.tag;  // on the harvester at the end of a sweep
    });
  const std::string summary = s.app.summary();
  EXPECT_NE(summary.find("\"events\":{\"showers\":"), std::string::npos) << summary;
  RecordProperty("most_pieces", int(most));
}

TEST(Session, SameSeedAndScriptGiveTheSameDump) {
  std::string dumps[2];
  for (std::string& dump : dumps) {
    // Made inside the loop, so the first session is gone before the second one starts and nothing
    // is carried over between them.
    Session s(7);
    s.run("wait 3");
    s.run("collect CoinTornado");
    s.run("collect CoinGS");
    s.run("wait 5");
    s.run("set GameManager.SpecialCoinChangeTime 0");
    s.run("collect Car2");
    s.run("wait 25");
    dump = s.app.dump();
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  Session other(8);
  // 33 seconds is 3 + 5 + 25, the playing time of the two runs above, so the dumps do not differ
  // merely in elapsed time.
  other.run("wait 33");
  EXPECT_NE(other.app.dump(), dumps[0]);
}

TEST(Session, CollectAndLoseCreateThePieceInItsZoneForTheNextStep) {
  struct Case {
    const char* line;
    const char* counter;
    int coins, exp;
  };
  // A piece may be given by tag or by template name: 5xp and Coin5xp lead to the same payout. A
  // lost piece raises its counter but pays nothing.
  const Case cases[] = {
      {"collect Coin", kCollected, 1, 1},
      {"collect 5xp", kCollected, 1, 5},
      {"collect Coin5xp", kCollected, 1, 5},
      {"collect Car3", kCollected, 0, 500},
      {"collect CoinCombine", kCollected, 10, 20},
      {"lose Coin", kLost, 0, 0},
      {"lose Fienile2", kLost, 0, 0},
  };
  for (const Case& c : cases) {
    Session s;
    s.run("step 1");
    const int coin0 = s.app.scene().gm->Coin;
    const std::int64_t before = s.counter(c.counter);
    s.run(c.line);
    // The command only places the piece in the zone; the zone reacts during the next step. A
    // payout made by the command itself would already show here.
    EXPECT_EQ(s.counter(c.counter), before) << c.line;  // nothing until the step
    s.engine().runSteps(1);
    EXPECT_EQ(s.counter(c.counter), before + 1) << c.line;
    EXPECT_EQ(s.app.scene().gm->Coin - coin0, c.coins) << c.line;
    EXPECT_EQ(s.app.scene().gm->Exp, c.exp) << c.line;
    EXPECT_TRUE(s.err.str().empty()) << c.line << ": " << s.err.str();
  }
  Session s;
  // A missing name, an unknown one, the wrong case and a word too many.
  for (const char* bad : {"collect", "collect Gold", "lose coin", "collect Coin Coin"}) {
    // Emptied each time, so that each line has to produce an error of its own.
    s.err.str("");
    s.run(bad);
    EXPECT_FALSE(s.err.str().empty()) << bad;
  }
  // One step more than a valid command needs, so a piece created despite the error would have been
  // counted by now.
  s.engine().runSteps(2);
  EXPECT_EQ(s.counter(kCollected) + s.counter(kLost), 0);
}

}  // namespace
}  // namespace tv
