/*
 * Drives the wall logic of GameManager by calling WallControl directly, one call for each 0.02 s
 * step, with no physics or scene loop in between. The tests put seconds into TimeWallUpEffective,
 * step until a condition on WallBool or the wall height holds, then compare the step counts and
 * logged events with the expected timing. They cover one full raise and sink, time added during a
 * raise already under way, and time present from the start.
 */
#include <gtest/gtest.h>

#include "table/events.h"
#include "table_rig.h"

namespace tv {
namespace {

using tabletest::Rig;

// The rig with two wall objects standing at the down height.
struct Walls : Rig {
  GameObject* s;
  GameObject* d;
  // The Rig base is constructed before this body runs, so engine and gm can be used here.
  // WallControl reaches the walls through the two gm pointers, which must be set before the first
  // step.
  Walls() {
    s = &engine.create("MurettoS");
    d = &engine.create("MurettoD");
    s->setPosition(Vec3(-5, gm->WallDown, -5.7f));
    d->setPosition(Vec3(-5, gm->WallDown, 5.7f));
    gm->MurettoS = s;
    gm->MurettoD = d;
  }
  float y() const { return s->position().y; }
  void step() { gm->WallControl(); }
  template <class F>
  int stepUntil(F done, int limit = 5000) {
    // The condition is tested before each step, so one that already holds returns 0 and moves
    // nothing. At the limit the loop ends quietly and returns the limit (5000 steps are 100 s),
    // leaving the caller's expectations to notice.
    int n = 0;
    while (!done() && n < limit) {
      step();
      ++n;
    }
    return n;
  }
};

TEST(Walls, AGrantRaisesThemRunsDownWhileUpAndSinksThemAtTheEnd) {
  Walls w;
  GameManager& gm = *w.gm;
  gm.TimeWallUpEffective = 14;  // wall coin with car level 2
  const int rise = w.stepUntil([&] { return gm.WallBool; });
  // 33.59147 units at 20 per second take about 1.68 s, or 84 steps; the tolerance allows a step
  // and a half.
  EXPECT_NEAR(rise * 0.02, 33.59147 / 20, 0.03);
  EXPECT_GE(w.y(), 0.0f);
  EXPECT_FLOAT_EQ(w.d->position().y, w.y());
  EXPECT_FLOAT_EQ(gm.TimeWallUpEffective, 14.0f);  // nothing ran while rising
  EXPECT_EQ(w.events.sounds(), std::vector<std::string>{"wallup"});
  EXPECT_EQ(w.events.from(EventSource::ScreenEffects), std::vector<GameEvent>{GameEvent::AddWallUp});
  // The unlock event is posted on every rising step, not once per raise, so its count equals the
  // steps taken.
  EXPECT_EQ(w.events.count(GameEvent::UnlockAchievement, "WallUp"), std::size_t(rise));
  EXPECT_EQ(w.engine.counters[kWallRaises], 1);

  const float top = w.y();
  const int up = w.stepUntil([&] { return w.y() < top; });
  // Sinking starts with 0.2 s left, so 14 s of time keep the walls up for 13.8 s, about 690 steps.
  EXPECT_NEAR(up * 0.02, 14.0 - 0.2, 0.05);
  EXPECT_EQ(w.events.count(GameEvent::PlaySound, "walldown"), 1u);
  w.stepUntil([&] { return w.y() <= gm.WallDown; });
  EXPECT_FLOAT_EQ(gm.TimeWallUpEffective, 0.0f);
  EXPECT_FALSE(gm.WallBool);
  w.step();
  EXPECT_FALSE(gm.wallSound);
  EXPECT_EQ(w.events.count(GameEvent::PlaySound, "walldown"), 1u);
  EXPECT_EQ(w.events.count(GameEvent::PlaySound, "wallup"), 1u);
}

TEST(Walls, GrantsWhileUpOrSinking) {
  struct Case {
    const char* what;
    float grantAtLeft;  // grant when this much time is left (<= 0.2: while sinking)
    bool timeRanOut;    // let the old time reach 0 before the grant
    bool runsAtOnce;    // the new time runs down before the walls are back up
  };
  const Case cases[] = {
      {"while up", 5.0f, false, true},
      {"while sinking, time left", 0.1f, false, true},
      {"while sinking, time run out", 0.0f, true, false},
  };
  for (const Case& c : cases) {
    Walls w;
    GameManager& gm = *w.gm;
    gm.TimeWallUpEffective = 10;
    w.stepUntil([&] { return gm.WallBool; });
    // The second case stops at 0.1 s left, about five steps into sinking. The third waits for
    // WallBool to clear instead, after which new time must wait for the walls to rise.
    w.stepUntil([&] { return c.timeRanOut ? !gm.WallBool : gm.TimeWallUpEffective <= c.grantAtLeft; });
    const float yAtGrant = w.y();
    const bool sinking = yAtGrant < 0;
    EXPECT_EQ(sinking, c.grantAtLeft <= 0.2f) << c.what;
    // Drops the events of the first raise, so the empty logs checked below speak only for the
    // second grant.
    w.clearLogs();
    gm.TimeWallUpEffective += 10;
    const float granted = gm.TimeWallUpEffective;
    w.step();
    EXPECT_EQ(gm.TimeWallUpEffective < granted, c.runsAtOnce) << c.what;
    if (sinking) {
      EXPECT_GT(w.y(), yAtGrant) << c.what;  // back up at once
    } else {
      EXPECT_FLOAT_EQ(w.y(), yAtGrant) << c.what;  // up walls do not move
    }
    w.stepUntil([&] { return gm.WallBool && w.y() >= 0; });
    EXPECT_TRUE(w.events.from(EventSource::Sound).empty()) << c.what;  // no "wallup", no banner
    EXPECT_TRUE(w.events.from(EventSource::ScreenEffects).empty()) << c.what;
  }
}

TEST(Walls, RestoredTimeRaisesFirstAndASliverNeitherRaisesNorRuns) {
  {
    Walls w;
    w.gm->TimeWallUpEffective = 5;  // as loaded: WallBool starts false
    w.step();
    EXPECT_FLOAT_EQ(w.gm->TimeWallUpEffective, 5.0f);
    EXPECT_GT(w.y(), w.gm->WallDown);
  }
  {
    Walls w;
    w.gm->TimeWallUpEffective = 0.5f;
    // 500 steps are 10 s, twenty times the time granted, so even a slow countdown or rise would
    // show.
    for (int i = 0; i < 500; ++i) w.step();
    EXPECT_FLOAT_EQ(w.gm->TimeWallUpEffective, 0.5f);
    EXPECT_FLOAT_EQ(w.y(), w.gm->WallDown);
    EXPECT_TRUE(w.events.from(EventSource::Sound).empty());
  }
}

}  // namespace
}  // namespace tv
