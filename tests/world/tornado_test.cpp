#include <gtest/gtest.h>

#include "engine/engine.h"
#include "presentation/audio.h"
#include "progression/game_services.h"
#include "support/event_recorder.h"
#include "table/events.h"
#include "table/game_manager.h"
#include "table/layout.h"
#include "world/fulmine.h"
#include "world/strike_flash.h"
#include "world/tornado.h"

namespace tv {
namespace {

EngineConfig seeded(std::uint64_t seed) {
  EngineConfig c;
  c.seed = seed;
  return c;
}

// The tornado event's templates and the game state that starts it; no table.
struct Sky {
  Engine engine;
  test::EventRecorder events{engine};
  GameManager* gm;
  audio* sound;
  Game_Services* services;
  explicit Sky(std::uint64_t seed = 1) : engine(seeded(seed)) {
    engine.log().setStderr(false);
    registerTornadoTemplate(engine);
    registerFulmineTemplate(engine);
    GameObject& main = engine.create("GameManager");
    gm = &main.add<GameManager>();
    sound = &main.add<audio>();
    services = &main.add<Game_Services>();
    gm->Audio = sound;
    gm->Services = services;
    engine.finishCreation();
  }
  std::vector<Tornado*> tornadoes() {
    std::vector<Tornado*> out;
    for (auto& o : engine.objects())
      if (!o->destroyed())
        if (auto* t = o->get<Tornado>()) out.push_back(t);
    return out;
  }
  std::vector<Fulmine*> lightnings() {
    std::vector<Fulmine*> out;
    for (auto& o : engine.objects())
      if (!o->destroyed())
        if (auto* f = o->get<Fulmine>()) out.push_back(f);
    return out;
  }
};

TEST(TornadoEvent, EachCallStartsACompleteIndependentEvent) {
  Sky sky;
  sky.gm->GoTornado();
  sky.gm->GoTornado();
  auto ts = sky.tornadoes();
  ASSERT_EQ(ts.size(), 2u);
  ASSERT_EQ(sky.lightnings().size(), 2u);
  for (Tornado* t : ts) {
    // Created above the start of its path, at the table's back; the first
    // pass of its descent has run already.
    EXPECT_FLOAT_EQ(t->gameObject().position().x, layout::tornadoPoint(0, 0, 0).x);
    EXPECT_FLOAT_EQ(t->gameObject().position().x, layout::kHarvesterStartX);
    EXPECT_NEAR(t->gameObject().position().y, 26.0f - 25.0f / 60.0f, 1e-4f);
    EXPECT_GE(t->posx, 0.5f);  // its own first target
    EXPECT_LE(t->posx, 4.0f);
    EXPECT_NEAR(t->gameObject().up().z, -1.0f, 1e-5f);  // turned -90 degrees about x
  }
  EXPECT_NE(ts[0]->posx, ts[1]->posx);
  EXPECT_EQ(sky.events.sounds(), (std::vector<std::string>{"fulmine", "tornado", "fulmine", "tornado"}));
  EXPECT_EQ(sky.events.count(GameEvent::UnlockAchievement, "Tornado"), 2u);
  EXPECT_EQ(sky.engine.counters[kTornadoes], 2);
}

TEST(TornadoEvent, TargetsStepAlongXAndScatterAcrossZ) {
  Sky sky;
  sky.gm->GoTornado();
  Tornado* t = sky.tornadoes()[0];
  float last = t->posx;
  float widest = 0;
  for (int i = 0; i < 500; ++i) {
    const Vec3 p = t->target();
    // posx steps along the path as the rules lay it out; the target is that
    // point on our table, across it within a unit of the sides.
    EXPECT_GE(t->posx - last, 0.5f);
    EXPECT_LE(t->posx - last, 4.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_LE(std::abs(p.z), layout::kHalfWidth - 1.0f + 1e-5f);
    EXPECT_FLOAT_EQ(p.x, t->posx + layout::kTornadoShiftX);
    widest = std::max(widest, std::abs(p.z));
    last = t->posx;
  }
  EXPECT_GT(widest, layout::kHalfWidth - 1.5f);
}

TEST(TornadoEvent, DescendsInAboutSixSecondsTravelsBeyondTheFrontEdgeAndVanishesAboveThirty) {
  Sky sky;
  sky.gm->GoTornado();
  Tornado* t = sky.tornadoes()[0];
  GameObject& o = t->gameObject();
  const std::uint64_t id = o.id();
  int steps = 0;
  while (!t->BStartTornado && steps < 5000) {
    sky.engine.runSteps(1);
    ++steps;
  }
  EXPECT_NEAR(steps * 0.02, 6.2, 0.15);  // 25 x 1/60 per 0.1 s from y = 26
  float maxX = 0;
  bool vanished = false;
  for (int i = 0; i < 50 * 200 && !vanished; ++i) {
    sky.engine.runSteps(1);
    vanished = true;
    for (auto& obj : sky.engine.objects())
      if (obj->id() == id && !obj->destroyed()) {
        vanished = false;
        const Vec3 p = obj->position();
        maxX = std::max(maxX, p.x);
        EXPECT_LE(p.y, 30.0f + 1.25f + 1e-3f);
        EXPECT_LE(std::abs(p.z), layout::kHalfWidth - 1.0f + 1e-3f);
      }
  }
  EXPECT_TRUE(vanished);
  // It lifts off a unit beyond the front edge; travel, which also pulls it
  // down towards its target, stops two units beyond it.
  EXPECT_FLOAT_EQ(layout::kTornadoLiftOffX, layout::kFrontX + 1.0f);
  EXPECT_FLOAT_EQ(layout::kTornadoEndX, layout::kFrontX + 2.0f);
  EXPECT_GE(maxX, layout::kTornadoLiftOffX);
  EXPECT_LT(maxX, layout::kTornadoEndX + 3.0f * 0.02f + 1e-3f);
}

// Over several seeds, from landing to vanishing: most of its journey lies over
// the table's top (the rest is its lift-off beyond the front edge), and it
// leaves over the front edge.
TEST(TornadoEvent, SpendsMostOfItsJourneyOverTheTable) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Sky sky(seed);
    sky.gm->GoTornado();
    Tornado* t = sky.tornadoes()[0];
    const std::uint64_t id = t->gameObject().id();
    while (!t->BStartTornado) sky.engine.runSteps(1);
    int over = 0, all = 0;
    float lastX = 0;
    for (int i = 0; i < 50 * 200; ++i) {
      sky.engine.runSteps(1);
      GameObject* o = nullptr;
      for (auto& obj : sky.engine.objects())
        if (obj->id() == id && !obj->destroyed()) o = obj.get();
      if (!o) break;
      const Vec3 p = o->position();
      ++all;
      if (p.x >= layout::kBackX && p.x <= layout::kFrontX && std::abs(p.z) <= layout::kHalfWidth) ++over;
      lastX = p.x;
    }
    EXPECT_GT(all, 0);
    EXPECT_GT(double(over) / double(all), 0.7);
    EXPECT_GT(lastX, layout::kFrontX);
  }
}

TEST(Lightning, StrikesAgainOnlyAfterItsEffectEndsAndEndsAfterItsBoltTime) {
  Sky sky;
  sky.engine.instantiate("EffettoFulmine", Vec3(0, 0, 0), identityQuat());
  Fulmine* f = sky.lightnings()[0];
  // Moved by its offset at creation, then the first strike's scatter.
  EXPECT_NEAR(f->gameObject().position().x, -13.01f, 1e-4f);
  EXPECT_NEAR(f->gameObject().position().y, -14.93f, 1e-4f);
  const Vec3 first = f->fulmine->position();
  EXPECT_GE(first.x, -6.0f);
  EXPECT_LE(first.x, -1.0f);
  EXPECT_NEAR(first.y, 0.0f, 1e-4f);
  EXPECT_LE(std::abs(first.z), 4.0f);

  std::vector<Vec3> strikes{first};
  int steps = 0;
  bool gone = false;
  const std::uint64_t id = f->gameObject().id();
  while (!gone && steps < 1000) {
    const Vec3 before = f->fulmine->position();
    const bool wasOff = !f->ele1->activeSelf();
    sky.engine.runSteps(1);
    ++steps;
    gone = true;
    for (auto& o : sky.engine.objects()) gone = gone && !(o->id() == id && !o->destroyed());
    if (gone) break;
    const Vec3 after = f->fulmine->position();
    if (glm::length(after - before) > 1e-6f) {
      EXPECT_TRUE(wasOff) << "re-strike at step " << steps;
      EXPECT_TRUE(f->ele1->activeSelf());
      EXPECT_GE(after.x - before.x, 0.0f);  // the offsets add up
      EXPECT_LE(after.x - before.x, 5.0f);
      EXPECT_LE(std::abs(after.z - before.z), 4.0f);
      // Each effect object moved with the bolt.
      EXPECT_NEAR(glm::length(f->ele1->position() - after - Vec3(0, 0.2f, 0)), 0.0f, 1e-3f);
      strikes.push_back(after);
    }
  }
  EXPECT_TRUE(gone);
  EXPECT_NEAR(steps * 0.02, 6.6, 0.03);
  const float flash = StrikeFlash().duration;
  EXPECT_EQ(int(strikes.size()), 1 + int(6.6f / (flash + 0.02f)));
}

}  // namespace
}  // namespace tv
