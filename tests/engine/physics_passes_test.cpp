#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace tv {
namespace {

// What a run leaves: every coin's pose and whether it sleeps, after each
// phase of the run.
struct Record {
  std::vector<float> poses;
  std::vector<int> sleeping;        // per phase, how many coins sleep
  std::vector<int> islands;         // per phase, how many islands are awake
  std::vector<std::string> events;  // trigger events, step by step
};

struct World {
  explicit World(PhysicsSettings s) : engine(EngineConfig{1, s}) {
    GameObject& table = engine.create("Table");
    table.setPosition({0, -0.25f, 0});
    BodyDef def;
    def.type = BodyType::Static;
    def.shapes.push_back({ShapeDef::Kind::Box, Vec3(8, 0.25f, 6)});
    engine.physics().createBody(table, def);
  }

  GameObject& coin(const Vec3& pos, const Quat& rot, float linearDamping = 0.0f) {
    GameObject& o = engine.create("Coin");
    o.setPosition(pos);
    o.setRotation(rot);
    BodyDef def;
    def.continuous = true;
    def.linearDamping = linearDamping;
    def.shapes.push_back({ShapeDef::Kind::Cylinder, Vec3(0.5f, 0.06f, 0)});
    engine.physics().createBody(o, def);
    coins.push_back(&o);
    return o;
  }

  // A heap of n coins dropped around (x, z), a few a layer.
  void heap(int n, float x, float z) {
    Random& r = engine.random();
    for (int i = 0; i < n; ++i) {
      const Vec3 at(x + r.rangeFloat(-0.8f, 0.8f), 0.2f + 0.15f * float(i), z + r.rangeFloat(-0.8f, 0.8f));
      coin(at, eulerToQuat({r.rangeFloat(-20, 20), r.rangeFloat(0, 360), r.rangeFloat(-20, 20)}));
    }
  }

  GameObject& zone(const char* name, const Vec3& pos, const Vec3& half, BodyType type) {
    GameObject& o = engine.create(name);
    o.setPosition(pos);
    BodyDef def;
    def.type = type;
    def.trigger = true;
    def.shapes.push_back({ShapeDef::Kind::Box, half});
    engine.physics().createBody(o, def);
    return o;
  }

  void stepAndNoteEvents(Record& r) {
    engine.runSteps(1);
    for (const TriggerEvent& e : engine.physics().triggerEvents())
      r.events.push_back(std::to_string(engine.time().steps) + " " + e.trigger->name() + " " +
                         std::to_string(e.other->id()) + (e.enter ? " enter" : " stay"));
  }

  GameObject& pusher(const Vec3& pos) {
    GameObject& o = engine.create("Pusher");
    o.setPosition(pos);
    BodyDef def;
    def.type = BodyType::Kinematic;
    def.shapes.push_back({ShapeDef::Kind::Box, Vec3(0.5f, 0.3f, 2)});
    engine.physics().createBody(o, def);
    return o;
  }

  void endPhase(Record& r) {
    int asleep = 0;
    for (const GameObject* c : coins) asleep += c->body()->sleeping() ? 1 : 0;
    r.sleeping.push_back(asleep);
    r.islands.push_back(engine.physics().contactCounts().islands);
  }

  void poses(Record& r) const {
    for (const GameObject* c : coins) {
      const Vec3 p = c->position();
      const Quat q = c->rotation();
      r.poses.insert(r.poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
  }

  Engine engine;
  std::vector<GameObject*> coins;
};

// Two heaps come to rest and sleep; a pusher then wakes and drives into one
// of them while the other sleeps on.
Record twoHeapsOneWoken(PhysicsSettings s) {
  World w(s);
  w.heap(40, -4, 0);
  w.heap(40, 4, 0);
  // Clear of the coins that slide off the first heap: one leaning on the
  // waiting pusher, which never sleeps, would keep its heap awake.
  GameObject& p = w.pusher({-8, 0.3f, 0});
  Record r;
  // Long enough for a coin that slid away to come to rest too, and a push
  // that stops short of the coins that slid towards the other heap.
  w.engine.runSteps(500);
  w.endPhase(r);
  for (int i = 0; i < 100; ++i) {
    p.translate({0.04f, 0, 0}, Space::World);
    w.engine.runSteps(1);
  }
  w.endPhase(r);
  w.poses(r);
  return r;
}

// Coins lying apart, each its own island with one manifold against the
// table: the islands are gathered into groups of more than the solver's
// smallest batch, and the last group is what is left.
Record manyLoneCoins(PhysicsSettings s) {
  World w(s);
  Random& rand = w.engine.random();
  for (int i = 0; i < 150; ++i) {
    const Vec3 at(-7.2f + 1.2f * float(i % 13), 0.1f + rand.rangeFloat(0.0f, 0.5f), -5.4f + 1.2f * float(i / 13));
    w.coin(at, eulerToQuat({rand.rangeFloat(-30, 30), 0, rand.rangeFloat(-30, 30)}));
  }
  Record r;
  w.engine.runSteps(60);
  w.endPhase(r);
  w.poses(r);
  return r;
}

// Coins of two dampings thrown down from high up: fast enough for swept
// contacts, slowed by their damping on the way, and swept past coins and
// into coins that landed first.
Record dampedCoinsThrownDown(PhysicsSettings s) {
  World w(s);
  Random& rand = w.engine.random();
  for (int i = 0; i < 40; ++i) {
    const Vec3 at(rand.rangeFloat(-3, 3), 3.0f + 0.2f * float(i), rand.rangeFloat(-2, 2));
    GameObject& c =
        w.coin(at, eulerToQuat({rand.rangeFloat(-40, 40), 0, rand.rangeFloat(-40, 40)}), i % 2 ? 0.3f : 0.0f);
    c.body()->setVelocity({rand.rangeFloat(-2, 2), -6.0f, rand.rangeFloat(-2, 2)});
    c.body()->setAngularVelocity({rand.rangeFloat(-9, 9), rand.rangeFloat(-9, 9), rand.rangeFloat(-9, 9)});
  }
  Record r;
  w.engine.runSteps(90);
  w.endPhase(r);
  w.poses(r);
  return r;
}

// Coins dropped through a moving zone onto a zone lying on the table, where
// they come to rest and sleep, and go on touching it.
Record coinsThroughZones(PhysicsSettings s) {
  World w(s);
  GameObject& sweeping = w.zone("Sweeping", {-3, 1.5f, 0}, {0.5f, 0.3f, 2}, BodyType::Kinematic);
  w.zone("Lying", {0, 0.2f, 0}, {3, 0.25f, 3}, BodyType::Static);
  w.heap(30, 0, 0);
  Record r;
  for (int i = 0; i < 400; ++i) {
    if (i < 150) sweeping.translate({0.04f, 0, 0}, Space::World);
    w.stepAndNoteEvents(r);
  }
  w.endPhase(r);
  w.poses(r);
  return r;
}

// Bullet's passes and the world's own give the same results bit for bit:
// the islands and the groups handed to the solver, and the bodies'
// prediction, damping, swept contacts, integration (swept or not) and
// sleep.
TEST(PhysicsPasses, TheWorldsOwnPassesGiveBulletsResultsBitForBit) {
  struct Case {
    const char* what;
    Record (*run)(PhysicsSettings);
    bool compactSolver;
  };
  const Case cases[] = {
      {"two heaps asleep, one woken by a pusher", twoHeapsOneWoken, true},
      {"two heaps asleep, one woken by a pusher, Bullet's solver", twoHeapsOneWoken, false},
      {"many lone coins in groups", manyLoneCoins, true},
      {"damped coins thrown down", dampedCoinsThrownDown, true},
      {"coins through zones, asleep in one", coinsThroughZones, true},
  };
  for (const Case& c : cases) {
    PhysicsSettings s;
    s.compactSolver = c.compactSolver;
    s.flatPasses = false;
    const Record bullets = c.run(s);
    s.flatPasses = true;
    const Record ours = c.run(s);
    EXPECT_EQ(ours.sleeping, bullets.sleeping) << c.what;
    EXPECT_EQ(ours.islands, bullets.islands) << c.what;
    EXPECT_EQ(ours.events, bullets.events) << c.what;
    ASSERT_EQ(ours.poses.size(), bullets.poses.size()) << c.what;
    for (std::size_t i = 0; i < ours.poses.size(); ++i)
      ASSERT_EQ(ours.poses[i], bullets.poses[i]) << c.what << ", value " << i;
  }
}

// The cases above reach the paths they are meant to: islands that fall
// asleep, and a pusher that wakes what it drives into. (Whether the second
// heap has come to rest by then differs between machines: on ARM64 one
// coin of it was still moving after 15 s.)
TEST(PhysicsPasses, HeapsFallAsleepAndThePusherWakesThem) {
  const Record r = twoHeapsOneWoken(PhysicsSettings{});
  ASSERT_EQ(r.sleeping.size(), 2u);
  EXPECT_GE(r.sleeping[0], 40) << "a whole heap asleep before the push";
  EXPECT_LT(r.sleeping[1], r.sleeping[0]) << "the pushed heap is awake";

  // Coins sleeping in a zone still touch it, and the moving zone met coins.
  const Record z = coinsThroughZones(PhysicsSettings{});
  ASSERT_EQ(z.sleeping.size(), 1u);
  EXPECT_GE(z.sleeping[0], 20);
  const std::string last = "400 Lying ";
  const auto stays = std::count_if(z.events.begin(), z.events.end(),
                                   [&](const std::string& e) { return e.starts_with(last) && e.ends_with(" stay"); });
  EXPECT_GE(stays, 20);
  EXPECT_TRUE(std::any_of(z.events.begin(), z.events.end(),
                          [](const std::string& e) { return e.find(" Sweeping ") != std::string::npos; }));
}

}  // namespace
}  // namespace tv
