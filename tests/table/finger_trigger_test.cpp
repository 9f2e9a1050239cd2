#include <gtest/gtest.h>

#include <set>

#include "presentation/text_manager.h"
#include "table/finger_trigger.h"
#include "table/layout.h"
#include "table_rig.h"

namespace tv {
namespace {

// The rig with a tap surface over an area, a camera looking down on it, the
// harvester and the HUD's modal flag.
struct TapRig : tabletest::Rig {
  FingerTrigger* finger = nullptr;
  TextManager* tm = nullptr;
  GameObject* surface = nullptr;

  TapRig() {
    surface = &engine.create("TapSurface");
    surface->setPosition(Vec3((layout::kTapMinX + layout::kTapMaxX) / 2, layout::kTapY, 0));
    BodyDef d;
    d.type = BodyType::Static;
    d.trigger = true;
    ShapeDef s;
    s.size = Vec3((layout::kTapMaxX - layout::kTapMinX) / 2, 0.05f, layout::kHalfWidth);
    d.shapes = {s};
    engine.physics().createBody(*surface, d);
    tm = &engine.create("HUD2").add<TextManager>();
    finger = &surface->add<FingerTrigger>();
    Scene wiring;
    wiring.gm = gm;
    wiring.tm = tm;
    wiring.finger = finger;
    wiring.trebbia = trebbia;
    wiring.sound = sound;
    wiring.dq = dq;
    wireScene(engine, wiring);
    engine.camera().lookAt(Vec3(-24.0f, 17.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));
    engine.finishCreation();
    engine.runStartHandlers();
    gm->Coin = 30;
  }
  // A press over world point (x, z) of the surface, delivered by the next
  // step; false when the press hit nothing.
  bool press(float x, float z) {
    const Vec3 screen = engine.camera().worldToScreen(Vec3(x, layout::kTapY, z));
    return engine.press(Vec2(screen.x, screen.y));
  }
  bool tap(float x, float z) {
    const bool hit = press(x, z);
    engine.runSteps(1);
    return hit;
  }
  std::size_t coins() const { return engine.countWithTag("Coin"); }
};

TEST(Tap, DropsACoinUnderTheFingerAndTakesItFromThePurse) {
  TapRig r;
  ASSERT_TRUE(r.tap(-5.0f, 1.0f));
  auto dropped = r.engine.findWithTag("Coin");
  ASSERT_EQ(dropped.size(), 1u);
  // Where the ray meets the surface's top, a little short of the point aimed at.
  EXPECT_NEAR(dropped[0]->position().x, -5.0f, 0.1f);
  EXPECT_NEAR(dropped[0]->position().y, 2.55f, 1e-3f);
  EXPECT_NEAR(dropped[0]->position().z, 1.0f, 0.01f);
  EXPECT_EQ(r.gm->Coin, 29);
  EXPECT_EQ(r.finger->maxclick, 5);
  EXPECT_EQ(r.events.sounds(), std::vector<std::string>{"coindrop"});
  EXPECT_EQ(r.goals(), std::vector<std::string>{"SetGoal(3,0,1)"});
  EXPECT_EQ(r.events.count(GameEvent::StopTutorials), 1u);
}

TEST(Tap, RefusedPressesChangeNothing) {
  struct Case {
    const char* what;
    int purse;
    bool sweep;
    bool menu;
    int budget;
    float x;  // a press off the surface hits nothing
  };
  const Case cases[] = {
      {"empty purse", 0, false, false, 6, -5}, {"negative purse", -2, false, false, 6, -5},
      {"full sweep", 30, true, false, 6, -5},  {"menu open", 30, false, true, 6, -5},
      {"no budget", 30, false, false, 0, -5},  {"nothing under the pointer", 30, false, false, 6, 40},
  };
  for (const Case& c : cases) {
    TapRig r;
    r.gm->Coin = c.purse;
    r.trebbia->fullMove = c.sweep;
    r.tm->StopControl = c.menu;
    r.finger->maxclick = c.budget;
    r.finger->IsAFKTime = -3;
    r.gm->enabled = false;  // the step that delivers the press would clamp the purse
    r.tap(c.x, 0);
    EXPECT_EQ(r.coins(), 0u) << c.what;
    EXPECT_EQ(r.gm->Coin, c.purse) << c.what;
    EXPECT_EQ(r.finger->maxclick, c.budget) << c.what;
    EXPECT_EQ(r.finger->IsAFKTime, -3) << c.what;
    EXPECT_TRUE(r.events.from(EventSource::Sound).empty()) << c.what;
    EXPECT_TRUE(r.goals().empty()) << c.what;
  }
}

TEST(Tap, BudgetOfSixThenRegainsOneUnitEveryFourSecondsUpToFive) {
  TapRig r;
  for (int i = 0; i < 7; ++i) r.press(-5.0f + 0.3f * float(i), 0);
  r.engine.runSteps(1);
  EXPECT_EQ(r.coins(), 6u);
  EXPECT_EQ(r.finger->maxclick, 0);
  // The countdown started when the second tap took the budget below 5.
  int steps = 0;
  while (r.finger->maxclick == 0 && steps < 1000) {
    r.engine.runSteps(1);
    ++steps;
  }
  EXPECT_NEAR(steps * 0.02, 4.0, 0.03);
  r.engine.runSeconds(60);
  EXPECT_EQ(r.finger->maxclick, 5);
  EXPECT_FLOAT_EQ(r.finger->timeRecover, r.finger->Timer);

  r.finger->maxclick = 4;
  r.finger->timeRecover = 0.5f;
  r.engine.runSeconds(0.5);
  EXPECT_EQ(r.finger->maxclick, 5);
  r.engine.runSteps(1);
  EXPECT_FLOAT_EQ(r.finger->timeRecover, r.finger->Timer);
}

TEST(Tap, CoinTurnsOverAndTiltsByAWholeDegreeFromThirtyToFortyNine) {
  TapRig r;
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) {
    r.finger->maxclick = 6;
    r.gm->Coin = 30;
    r.tap(-5.0f, 0);
    auto dropped = r.engine.findWithTag("Coin");
    ASSERT_EQ(dropped.size(), 1u);
    const Quat q = dropped[0]->rotation();
    int match = -1;
    for (int deg = 0; deg < 360; ++deg)
      if (std::abs(glm::dot(q, eulerToQuat(Vec3(180, 0, float(deg))))) > 0.99999f) match = deg;
    seen.insert(match);
    r.engine.destroy(*dropped[0]);
    r.engine.runSteps(1);
  }
  EXPECT_EQ(*seen.begin(), 30);
  EXPECT_EQ(*seen.rbegin(), 49);
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Tap, IdleAfterAboutSixQuietSecondsButNeverWithAMenuOpen) {
  TapRig r;
  // The idle pass runs at start and then every second: at start the player
  // is idle from the sixth pass, at 5 s.
  r.engine.runSeconds(4.5);
  EXPECT_FALSE(r.finger->IsAFK);
  r.engine.runSeconds(1.0);
  EXPECT_TRUE(r.finger->IsAFK);
  // A drop ends idleness at the next pass, and idleness comes back at the
  // sixth pass after the drop.
  r.tap(-5, 0);
  ASSERT_EQ(r.coins(), 1u);
  r.engine.runSeconds(1.0);
  EXPECT_FALSE(r.finger->IsAFK);
  r.engine.runSeconds(4.0);
  EXPECT_FALSE(r.finger->IsAFK);
  r.engine.runSeconds(1.0);
  EXPECT_TRUE(r.finger->IsAFK);
  EXPECT_EQ(r.finger->IsAFKTime, -1);
  // A menu: not idle from the next pass, and the countdown held at 5.
  r.tm->StopControl = true;
  r.engine.runSeconds(1.0);
  EXPECT_FALSE(r.finger->IsAFK);
  r.engine.runSeconds(20.0);
  EXPECT_FALSE(r.finger->IsAFK);
  EXPECT_EQ(r.finger->IsAFKTime, 5);
}

}  // namespace
}  // namespace tv
