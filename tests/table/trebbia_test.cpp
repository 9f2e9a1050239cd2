/*
 * Drives the harvester by itself, without pieces, through its normal stroke, the full sweep and
 * the return. The fixture builds the object with its colliders, reel and lights, connects the
 * components it calls and starts it at a chosen x. The tests then set its state flags or call
 * FullMove, advance the engine in steps of 0.02 s and compare position, flags, colliders, lights
 * and recorded events. At 3 units per second a step moves it 0.06, and many of the bounds below
 * follow from that.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "presentation/audio.h"
#include "presentation/screen_effects.h"
#include "progression/game_services.h"
#include "support/event_recorder.h"
#include "table/events.h"
#include "table/trebbia.h"

namespace tv {
namespace {

// The harvester alone: its two kinematic colliders, reel and lights, and the
// components it calls. No pieces, so steps are cheap.
struct Harvester {
  // Must stay declared before the recorder, which is constructed from it; members are initialised
  // in the order of declaration.
  Engine engine;
  test::EventRecorder events{engine};
  Trebbia* t = nullptr;
  GameObject* body = nullptr;
  audio* sound = nullptr;
  ScreenEffects* sceff = nullptr;
  Game_Services* services = nullptr;

  // The starting x decides the first move, as the harvester reads its position to see whether it
  // stands at an end of its stroke.
  explicit Harvester(float x) {
    engine.log().setStderr(false);
    GameObject& main = engine.create("Main");
    sound = &main.add<audio>();
    sceff = &main.add<ScreenEffects>();
    services = &main.add<Game_Services>();
    GameObject& h = engine.create("Trebbia");
    h.setPosition(Vec3(x, 0, 0));
    body = &h;
    t = &h.add<Trebbia>();
    // These links are made by hand because no scene is wired here, and they are in place before
    // the start handlers run.
    t->Audio = sound;
    t->sceff = sceff;
    t->Services = services;
    t->Collider1 = &collider("Collider1", h, Vec3(0.5f, 0.25f, 0));
    t->Collider2 = &collider("Collider2", h, Vec3(-2.5f, 1.6f, 0));
    t->Lama = &engine.create("Lama", &h);
    t->Lampeggiante = &engine.create("Lampeggiante", &h);
    t->Lampeggiante2 = &engine.create("Lampeggiante2", &h);
    t->Lampeggiante->setActive(false);
    t->Lampeggiante2->setActive(false);
    engine.finishCreation();
    engine.runStartHandlers();
  }
  // Makes a child of the harvester, so that it travels along, and places it before its body is
  // created. The body is kinematic: it is moved by the code and not by contacts.
  GameObject& collider(const char* name, GameObject& parent, Vec3 at) {
    GameObject& c = engine.create(name, &parent);
    c.setLocalPosition(at);
    BodyDef d;
    d.type = BodyType::Kinematic;
    ShapeDef s;
    s.size = Vec3(2.0f, 0.5f, 5.0f);
    d.shapes = {s};
    engine.physics().createBody(c, d);
    return c;
  }
  float x() const { return body->position().x; }
  // True only if both are enabled; its negation therefore means that at least one is off, not
  // necessarily both.
  bool collidersOn() const { return t->Collider1->body()->enabled() && t->Collider2->body()->enabled(); }
  // Steps until `done` holds or the limit; returns the steps run.
  template <class F>
  int stepUntil(F done, int limit) {
    // The condition is tested before each step, so 0 comes back if it holds already. A result
    // equal to the limit can mean that it was never met, so callers check the state afterwards.
    int n = 0;
    while (!done() && n < limit) {
      engine.runSteps(1);
      ++n;
    }
    return n;
  }
};

TEST(Trebbia, OneStepFollowsTheStateTable) {
  struct Case {
    const char* what;
    float x;
    bool avanti, indietro, full, disabled;
    // after one step
    int moves;  // +1 forward, -1 back, 0 still
    bool avantiAfter, indietroAfter, fullAfter, collidersOn, lights;
  };
  // The stroke runs between -15 and -6. Turning at -5.99 is an overshoot of 0.01 and leaves the
  // colliders on; turning at -4.9 is 1.1 past the end, as after a sweep, and switches them off so
  // that the way back drags nothing along.
  const Case cases[] = {
      {"standing mid-stroke stays", -10, false, false, false, false, 0, false, false, false, true, false},
      {"standing at the back end drives forward", -15, false, false, false, false, +1, true, false, false, true, false},
      {"standing at the front end drives back", -6, false, false, false, false, -1, false, true, false, true, false},
      {"forward reaching endP turns back", -5.99f, true, false, false, false, -1, false, true, false, true, false},
      {"overshooting endP by more than 1 turns back with colliders off", -4.9f, true, false, false, false, -1, false,
       true, false, false, false},
      {"back end switches the colliders on again", -15.02f, false, true, false, true, +1, true, false, false, true,
       false},
      {"a sweep drives on past endP with the lights on", 0, true, false, true, false, +1, true, false, true, true,
       true},
      {"reaching fullP ends the sweep, still forward this step", layout::kHarvesterSweepEndX, true, false, true, false,
       +1, true, false, false, true, false},
      {"after fullP the return begins with colliders off", layout::kHarvesterSweepEndX + 0.06f, true, false, false,
       false, -1, false, true, false, false, false},
      {"a request while backing completes the stroke first", -8, false, true, true, false, -1, false, true, true, true,
       true},
      {"a request just after the turn completes the stroke first", -5.97f, false, true, true, false, -1, false, true,
       true, true, true},
      {"a request during a return keeps the colliders off, lights on", -1, false, true, true, true, -1, false, true,
       true, false, true},
  };
  for (const Case& c : cases) {
    Harvester h(c.x);
    // Set after the start handlers have run, so the single step below begins from exactly this
    // state.
    h.t->avantiMove = c.avanti;
    h.t->indietroMove = c.indietro;
    h.t->fullMove = c.full;
    h.t->disableCollider = c.disabled;
    h.engine.runSteps(1);
    const float moved = h.x() - c.x;
    // Reduces the movement to its sign; the small threshold keeps float noise from counting as a
    // move.
    EXPECT_EQ(moved > 1e-4f ? 1 : moved < -1e-4f ? -1 : 0, c.moves) << c.what;
    if (c.moves) {
      EXPECT_NEAR(std::abs(moved), 3.0f * 0.02f, 1e-4f) << c.what;
    }
    EXPECT_EQ(h.t->avantiMove, c.avantiAfter) << c.what;
    EXPECT_EQ(h.t->indietroMove, c.indietroAfter) << c.what;
    EXPECT_EQ(h.t->fullMove, c.fullAfter) << c.what;
    EXPECT_EQ(h.collidersOn(), c.collidersOn) << c.what;
    EXPECT_EQ(h.t->Lampeggiante->activeSelf(), c.lights) << c.what;
    EXPECT_EQ(h.t->Lampeggiante2->activeSelf(), c.lights) << c.what;
  }
}

TEST(Trebbia, FullSweepRunsToFullPAndReturnsWithCollidersOff) {
  Harvester h(-15);
  // One step from the back end sets the harvester driving forward before the sweep is requested.
  h.engine.runSteps(1);
  // Two harvester coins in one step: one sweep, one sound, banner and achievement each time.
  h.t->FullMove();
  h.t->FullMove();
  EXPECT_EQ(h.events.count(GameEvent::PlaySound, "harvesting"), 1u);
  EXPECT_EQ(h.events.count(GameEvent::UnlockAchievement, "Combine"), 2u);
  EXPECT_FLOAT_EQ(h.sceff->TimerHarvesting, 8.0f);
  EXPECT_EQ(h.engine.counters[kSweeps], 1);

  // Kept for comparison after the sweep, to show that the beacon has turned.
  const Quat beacon0 = h.t->Lampeggiante->rotation();
  const int forward = h.stepUntil([&] { return !h.t->fullMove; }, 2000);
  // The blade at the front edge: all in its path is pushed over it.
  EXPECT_GE(h.x(), layout::kHarvesterSweepEndX);
  // The sweep ends in a step that finds the end reached and still drives on. Starting just short
  // of it, one step passes it by almost 0.06 and the next adds 0.06, so the overshoot stays below
  // 0.12.
  EXPECT_NEAR(h.x() + layout::kBladeReach, layout::kFrontX, 2 * 3.0f * 0.02f + 1e-4f);  // a step or two past
  const float sweep = layout::kHarvesterSweepEndX - layout::kHarvesterStartX;
  EXPECT_NEAR(forward * 0.02f, sweep / 3.0f, 0.1f);  // at 3 units per second
  EXPECT_TRUE(h.t->Lampeggiante->activeSelf());
  // Two rotations are the same when the dot product is 1 or -1, since a quaternion and its
  // negative turn alike; hence the absolute value.
  EXPECT_LT(std::abs(glm::dot(beacon0, h.t->Lampeggiante->rotation())), 0.9999f);  // spinning

  h.engine.runSteps(2);
  EXPECT_TRUE(h.t->indietroMove);
  EXPECT_FALSE(h.collidersOn());
  EXPECT_FALSE(h.t->Lampeggiante->activeSelf());
  // Must be cleared by now, or the request at the end of this test would make no sound.
  EXPECT_FALSE(h.t->audioStart);

  // Off all the way back, on again at the back end.
  bool offAllWay = true;
  const int back = h.stepUntil(
      [&] {
        // Runs before every step of the return. The check that ends the loop sees the harvester
        // driving forward with its colliders on again, which the first half of the condition lets
        // through.
        offAllWay = offAllWay && (h.t->avantiMove || !h.collidersOn());
        return h.t->avantiMove;
      },
      2000);
  EXPECT_TRUE(offAllWay);
  EXPECT_TRUE(h.collidersOn());
  // The return covers the same distance at the same speed, so it takes as long as the sweep.
  EXPECT_NEAR(back * 0.02f, sweep / 3.0f, 0.1f);

  // The next sweep sounds again.
  h.t->FullMove();
  EXPECT_EQ(h.events.count(GameEvent::PlaySound, "harvesting"), 2u);
  EXPECT_EQ(h.engine.counters[kSweeps], 2);
}

TEST(Trebbia, RequestDuringTheReturnSweepsAgainAfterIt) {
  Harvester h(-1);
  // Sets up by hand the middle of a return after a sweep: backing, with the colliders off.
  h.t->indietroMove = true;
  h.t->disableCollider = true;
  h.t->FullMove();
  h.engine.runSteps(1);
  EXPECT_TRUE(h.t->Lampeggiante->activeSelf());
  h.stepUntil([&] { return h.x() <= -15.0f; }, 2000);
  // The step that arrives at the back end began short of it, so the turn and the switching on of
  // the colliders come one step later.
  EXPECT_FALSE(h.collidersOn());  // still the return's last step
  h.engine.runSteps(1);
  EXPECT_TRUE(h.collidersOn());
  // The request made during the return is still pending, so the new stroke goes past the normal
  // front end to the end of the sweep.
  h.stepUntil([&] { return !h.t->fullMove; }, 2000);
  EXPECT_GE(h.x(), layout::kHarvesterSweepEndX);
}

// The reel turns even while the harvester stands: at -10 it is between the ends with no direction
// set, so x must not change while Lama turns by 1 degree per step.
TEST(Trebbia, ReelTurnsAboutWorldZEveryStep) {
  Harvester h(-10);
  h.engine.runSteps(50);  // one second
  const Vec3 e = h.t->Lama->eulerAngles();
  EXPECT_NEAR(e.z, 310.0f, 0.05f);  // -50 degrees, normalised
  EXPECT_NEAR(h.x(), -10.0f, 1e-6f);
}

}  // namespace
}  // namespace tv
