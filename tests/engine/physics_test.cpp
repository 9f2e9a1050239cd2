#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace tv {
namespace {

constexpr float kCoinRadius = 0.5f;
constexpr float kCoinHalfHeight = 0.06f;

// A small scene builder over the real engine: the physics world is reached
// the way the rules reach it, through scene objects.
struct Scene {
  explicit Scene(PhysicsSettings s = {}) : engine(EngineConfig{1, s}) {}

  GameObject& box(const std::string& name, const Vec3& pos, const Vec3& half, BodyType type, bool trigger = false) {
    GameObject& o = engine.create(name);
    o.setPosition(pos);
    BodyDef def;
    def.type = type;
    def.trigger = trigger;
    def.shapes.push_back({ShapeDef::Kind::Box, half});
    engine.physics().createBody(o, def);
    return o;
  }

  GameObject& sphere(const std::string& name, const Vec3& pos, float r, BodyType type) {
    GameObject& o = engine.create(name);
    o.setPosition(pos);
    BodyDef def;
    def.type = type;
    def.shapes.push_back({ShapeDef::Kind::Sphere, Vec3(r)});
    engine.physics().createBody(o, def);
    return o;
  }

  GameObject& coin(const Vec3& pos, const Quat& rot = identityQuat()) {
    GameObject& o = engine.create("Coin");
    o.setPosition(pos);
    o.setRotation(rot);
    BodyDef def;
    def.continuous = true;
    def.shapes.push_back({ShapeDef::Kind::Cylinder, Vec3(kCoinRadius, kCoinHalfHeight, 0)});
    engine.physics().createBody(o, def);
    return o;
  }

  // The pile bench's table: 16 x 12, top at y = 0.
  GameObject& table() { return box("Table", {0, -0.25f, 0}, {8, 0.25f, 6}, BodyType::Static); }

  // Coins in layers of cols x rows a little over a coin apart, centred on
  // (cx, cz), each layer 0.3 higher, slightly scattered and tilted.
  std::vector<GameObject*> dropCoins(int n, int cols, int rows, float cx, float cz) {
    std::vector<GameObject*> coins;
    Random& r = engine.random();
    for (int i = 0; i < n; ++i) {
      const int cell = i % (cols * rows);
      const float x = cx + 1.1f * (float(cell % cols) - 0.5f * float(cols - 1));
      const float z = cz + 1.1f * (float(cell / cols) - 0.5f * float(rows - 1));
      const Vec3 jitter(r.rangeFloat(-0.25f, 0.25f), 0.0f, r.rangeFloat(-0.25f, 0.25f));
      const Vec3 tilt(r.rangeFloat(-15, 15), r.rangeFloat(0, 360), r.rangeFloat(-15, 15));
      const float y = 0.3f + 0.3f * float(i / (cols * rows));
      coins.push_back(&coin(Vec3(x, y, z) + jitter, eulerToQuat(tilt)));
    }
    return coins;
  }

  Physics& physics() { return engine.physics(); }

  Engine engine;
};

PhysicsSettings weightless() {
  PhysicsSettings s;
  s.gravity = Vec3(0.0f);
  return s;
}

bool onTable(const Vec3& p) {
  return std::abs(p.x) < 8.0f && std::abs(p.z) < 6.0f;
}

// The pile holds on the single-thread world and, where Bullet was built with
// threads, on the threaded one, whose contact order differs from run to run.
class PhysicsPile : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() > Physics::maxThreads()) GTEST_SKIP() << "this build's physics runs on one thread";
  }
  PhysicsSettings settings() const {
    PhysicsSettings p;
    p.threads = GetParam();
    return p;
  }
};

INSTANTIATE_TEST_SUITE_P(Threads, PhysicsPile, ::testing::Values(1, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Threads"; });

TEST_P(PhysicsPile, ThreeHundredDroppedCoinsComeToRestOnTheTable) {
  Scene s(settings());
  ASSERT_EQ(s.physics().stats().threads, GetParam());
  s.table();
  const auto coins = s.dropCoins(300, 9, 7, 0.0f, 0.0f);
  s.engine.runSeconds(10.0);
  int moving = 0;
  for (GameObject* c : coins) {
    const Vec3 p = c->position();
    ASSERT_TRUE(onTable(p)) << "coin " << c->id() << " left the table at " << p.x << ", " << p.z;
    // Resting flat a coin's centre is one half-height above what it lies on.
    EXPECT_GE(p.y, kCoinHalfHeight * 0.5f) << "coin " << c->id() << " sank into the table";
    if (!c->body()->sleeping() && glm::length(c->body()->velocity()) > 0.05f) ++moving;
  }
  EXPECT_EQ(moving, 0);
  EXPECT_EQ(s.physics().stats().awake, 0);
}

// The harvester's pushing colliders are kinematic children of the moving
// harvester, so the pusher here is a child of a moving carrier.
TEST_P(PhysicsPile, PushedCoinsMoveAheadOfThePusherAndStayOnTheTable) {
  Scene s(settings());
  s.table();
  // The pusher stands at the back before the coins fall: one made later
  // could appear on top of a coin that has slid towards it, and press it
  // into the table.
  GameObject& carrier = s.engine.create("Carrier");
  carrier.setPosition({-6.0f, 0.0f, 0.0f});
  GameObject& blade = s.engine.create("Blade", &carrier);
  blade.setLocalPosition({0.0f, 0.7f, 0.0f});  // 1.6 tall: coins cannot ride over it
  BodyDef def;
  def.type = BodyType::Kinematic;
  def.shapes.push_back({ShapeDef::Kind::Box, Vec3(2.0f, 1.0f, 5.95f)});
  s.physics().createBody(blade, def);
  const auto coins = s.dropCoins(200, 10, 10, 2.0f, 0.0f);
  s.engine.runSeconds(3.0);

  const float speed = 2.25f;
  int inside = 0;
  int sunk = 0;
  for (int step = 0; step < 200; ++step) {  // the front face travels from -4 to +5
    carrier.translate({speed * 0.02f, 0, 0}, Space::World);
    s.engine.runSteps(1);
    const float front = blade.position().x + 2.0f;
    for (GameObject* c : coins) {
      const Vec3 p = c->position();
      if (p.x < front && p.x > front - 4.0f && p.y > -0.3f && p.y < 1.7f && std::abs(p.z) < 5.95f) ++inside;
      if (onTable(p) && std::abs(p.x) < 7.5f && std::abs(p.z) < 5.5f && p.y < 0.03f) ++sunk;
    }
  }
  EXPECT_EQ(inside, 0) << "coin centres found inside the pusher";
  EXPECT_EQ(sunk, 0) << "coin centres found sunk into the table";
  const float front = blade.position().x + 2.0f;
  int ahead = 0;
  for (GameObject* c : coins) {
    const Vec3 p = c->position();
    EXPECT_FALSE(p.x < front - 4.0f && p.y > -0.5f && p.y < 1.7f) << "coin " << c->id() << " got behind the pusher";
    if (p.x > front) ++ahead;
  }
  // Most were swept ahead, the rest off the front edge; none were left behind.
  EXPECT_GT(ahead, 100);
}

// A pushed pile's every pose, bit for bit, after a run on `threads`.
std::vector<float> pushedPileAfterARun(int threads) {
  PhysicsSettings settings;
  settings.threads = threads;
  Scene s(settings);
  s.table();
  GameObject& pusher = s.engine.create("Pusher");
  pusher.setPosition({-6.0f, 0.7f, 0.0f});
  BodyDef def;
  def.type = BodyType::Kinematic;
  def.shapes.push_back({ShapeDef::Kind::Box, Vec3(2.0f, 1.0f, 5.95f)});
  s.physics().createBody(pusher, def);
  const auto coins = s.dropCoins(150, 10, 10, 2.0f, 0.0f);
  s.engine.runSeconds(1.0);
  for (int step = 0; step < 60; ++step) {
    pusher.translate({2.25f * 0.02f, 0, 0}, Space::World);
    s.engine.runSteps(1);
  }
  std::vector<float> poses;
  for (GameObject* c : coins) {
    const Vec3 p = c->position();
    const Quat q = c->rotation();
    poses.insert(poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  }
  return poses;
}

// Runs replay from their start whatever the threads did; from two threads
// up, the count changes nothing either.
TEST_P(PhysicsPile, APushedPileReplaysExactly) {
  const std::vector<float> first = pushedPileAfterARun(GetParam());
  EXPECT_EQ(pushedPileAfterARun(GetParam()), first);
  if (GetParam() > 2) {
    EXPECT_EQ(pushedPileAfterARun(2), first);
  }
}

// The single-thread world sets up and solves contacts its own way; each
// case is a motion whose outcome the contact laws fix, run on that solver
// and on Bullet's own, which must both reach it, with contacts searched in
// every substep and with the points of one search kept through the step.
TEST(PhysicsSolver, ContactSolversAgreeOnSlidingStackingAndPushing) {
  struct Case {
    const char* what;
    float (*run)(Scene&);
    float expected, tolerance;
  };
  const Case cases[] = {
      {"a box sliding at 3 units/s stops after v^2 / (2 mu g)",
       [](Scene& s) {
         GameObject& b = s.box("Box", {-4, 0.25f, 0}, Vec3(0.25f), BodyType::Dynamic);
         s.engine.runSteps(10);
         b.body()->setVelocity({3, 0, 0});
         s.engine.runSeconds(2.0);
         return b.position().x + 4.0f;
       },
       9.0f / (2 * 0.5f * 9.81f), 0.1f},
      {"the top of six flat coins stacked rests five coin heights up",
       [](Scene& s) {
         GameObject* top = nullptr;
         for (int i = 0; i < 6; ++i) top = &s.coin({0.02f * float(i), 0.07f + 0.125f * float(i), 0});
         s.engine.runSeconds(3.0);
         return top->position().y;
       },
       kCoinHalfHeight + 10 * kCoinHalfHeight, 0.01f},
      {"a coin dropped flat from 1 unit onto a resting one stops on it, not in it",
       [](Scene& s) {
         s.coin({0, kCoinHalfHeight, 0});
         GameObject& falling = s.coin({0.1f, 1.0f, 0});
         float lowest = 10;
         for (int i = 0; i < 100; ++i) {
           s.engine.runSteps(1);
           lowest = std::min(lowest, falling.position().y);
         }
         return lowest;
       },
       3 * kCoinHalfHeight, 0.012f},
      {"coins put back from about 3 units land on resting ones at full speed, not in them",
       [](Scene& s) {
         // From a spread of heights, so that some meet their coin early in a
         // step and some late, in either substep.
         std::vector<GameObject*> falling;
         for (int i = 0; i < 8; ++i) {
           const float x = -6.0f + 1.5f * float(i);
           s.coin({x, kCoinHalfHeight, 0});
           falling.push_back(&s.coin({x + 0.2f, 3.0f + 0.02f * float(i), 0}));
         }
         float lowest = 10;
         for (int i = 0; i < 100; ++i) {
           s.engine.runSteps(1);
           for (GameObject* f : falling) lowest = std::min(lowest, f->position().y);
         }
         return lowest;
       },
       3 * kCoinHalfHeight, 0.012f},
      {"a coin in front of a pusher moving at 2 units/s keeps its pace",
       [](Scene& s) {
         GameObject& c = s.coin({-2.0f, 0.07f, 0});
         GameObject& p = s.box("Pusher", {-3.0f, 0.3f, 0}, {0.45f, 0.3f, 1}, BodyType::Kinematic);
         s.engine.runSteps(10);
         const float start = c.position().x;
         for (int i = 0; i < 100; ++i) {
           p.translate({2.0f * 0.02f, 0, 0}, Space::World);
           s.engine.runSteps(1);
         }
         return c.position().x - start;
       },
       4.0f - 0.05f, 0.1f},
  };
  for (const Case& c : cases) {
    for (const bool compact : {true, false}) {
      for (const int every : {1, 2}) {
        PhysicsSettings settings;
        settings.compactSolver = compact;
        settings.substeps = 2;
        settings.contactSearchEvery = every;
        Scene s(settings);
        s.table();
        EXPECT_NEAR(c.run(s), c.expected, c.tolerance)
            << c.what << (compact ? ", compact solver" : ", Bullet's solver")
            << (every == 1 ? ", searching every substep" : ", searching once a step");
      }
    }
  }
}

TEST(PhysicsDeterminism, IdenticalScenesGiveBitIdenticalPoses) {
  auto run = [] {
    Scene s;
    s.table();
    const auto coins = s.dropCoins(60, 10, 6, 0.0f, 0.0f);
    GameObject& pusher = s.box("Pusher", {-8, 0.25f, 0}, {2, 0.55f, 5.95f}, BodyType::Kinematic);
    std::vector<float> out;
    for (int i = 0; i < 150; ++i) {
      pusher.translate({0.045f, 0, 0}, Space::World);
      s.engine.runSteps(1);
    }
    for (GameObject* c : coins) {
      const Vec3 p = c->position();
      const Quat q = c->rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
  };
  const auto a = run();
  const auto b = run();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "value " << i;
}

// Records what a trigger zone was told, step by step.
struct ZoneLog : Component {
  std::vector<std::string> seen;
  const char* typeName() const override { return "ZoneLog"; }
  void onTriggerEnter(GameObject& o) override { seen.push_back("enter " + o.name()); }
  void onTriggerStay(GameObject& o) override { seen.push_back("stay " + o.name()); }
};

TEST(PhysicsTriggers, EnterOnceThenStayEachStepAndEnterAgainAfterLeaving) {
  Scene s(weightless());
  GameObject& zone = s.box("Zone", {0, 0, 0}, {1, 1, 1}, BodyType::Static, true);
  auto& log = zone.add<ZoneLog>();
  s.engine.finishCreation();
  GameObject& ball = s.sphere("Ball", {5, 0, 0}, 0.25f, BodyType::Dynamic);
  auto stepAndTake = [&] {
    log.seen.clear();
    s.engine.runSteps(1);
    return log.seen;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(stepAndTake(), V{});
  ball.setPosition({0.5f, 0, 0});
  EXPECT_EQ(stepAndTake(), V{"enter Ball"});
  EXPECT_EQ(stepAndTake(), V{"stay Ball"});
  EXPECT_EQ(stepAndTake(), V{"stay Ball"});
  ball.setPosition({5, 0, 0});
  EXPECT_EQ(stepAndTake(), V{});
  ball.setPosition({-0.5f, 0, 0});
  EXPECT_EQ(stepAndTake(), V{"enter Ball"});

  // Switching the body off is leaving; switching it on again is a new entry.
  ball.body()->setEnabled(false);
  EXPECT_EQ(stepAndTake(), V{});
  ball.body()->setEnabled(true);
  EXPECT_EQ(stepAndTake(), V{"enter Ball"});
  ball.setActive(false);
  EXPECT_EQ(stepAndTake(), V{});
  ball.setActive(true);
  EXPECT_EQ(stepAndTake(), V{"enter Ball"});

  // A new body for the same object starts afresh.
  BodyDef def;
  def.shapes.push_back({ShapeDef::Kind::Sphere, Vec3(0.25f)});
  s.physics().createBody(ball, def);
  EXPECT_EQ(stepAndTake(), V{"enter Ball"});
}

TEST(PhysicsTriggers, EventsAreOrderedByZoneThenBodyAndZonesIgnoreEachOther) {
  Scene s(weightless());
  // Created out of order on purpose: ids are the creation order.
  GameObject& b = s.sphere("B", {0.5f, 0, 0}, 0.2f, BodyType::Dynamic);
  GameObject& z2 = s.box("Z2", {0, 0, 0}, {1, 1, 1}, BodyType::Static, true);
  GameObject& a = s.sphere("A", {-0.5f, 0, 0}, 0.2f, BodyType::Dynamic);
  GameObject& z1 = s.box("Z1", {0, 0, 0.5f}, {1, 1, 1}, BodyType::Kinematic, true);
  GameObject& wall = s.box("Wall", {0, 0, 0}, {0.1f, 0.1f, 0.1f}, BodyType::Static);
  s.engine.runSteps(1);
  std::vector<std::string> got;
  for (const TriggerEvent& e : s.physics().triggerEvents())
    got.push_back(e.trigger->name() + ">" + e.other->name() + (e.enter ? "+" : ""));
  // Z2 was created before Z1, B before A; the kinematic zone also meets the
  // static wall; the two zones overlap but never report each other.
  EXPECT_EQ(got, (std::vector<std::string>{"Z2>B+", "Z2>A+", "Z1>B+", "Z1>A+", "Z1>Wall+"}));
  (void)a, (void)b, (void)z1, (void)z2, (void)wall;
}

// Thin pairs get a separation test before the distance query; it must never
// part shapes that touch. Each case places a coin against a zone once just
// overlapping and once just apart.
TEST(PhysicsTriggers, CoinsTouchZonesAtEveryAttitude) {
  struct Case {
    const char* what;
    Vec3 box;  // the zone's half extents; zero: the zone is a coin
    Vec3 zoneEuler;
    Vec3 coinEuler;
    Vec3 touching;  // coin centre overlapping by `by`; apart is the same moved out by 2 x by
    Vec3 outward;
    float by;
  };
  const float h = kCoinHalfHeight;
  const float r = kCoinRadius;
  const float tilt = r * std::sin(0.7853982f) + h * std::cos(0.7853982f);
  const Case cases[] = {
      {"flat on a coin", {}, {0, 0, 0}, {0, 0, 0}, {0.3f, 2 * h, 0}, {0, 1, 0}, 0.01f},
      {"rim to rim", {}, {0, 0, 0}, {0, 0, 0}, {2 * r, 0, 0}, {1, 0, 0}, 0.01f},
      {"on edge on a coin", {}, {0, 0, 0}, {0, 0, 90}, {0, h + r, 0}, {0, 1, 0}, 0.01f},
      {"face to rim", {}, {0, 0, 0}, {0, 0, 90}, {r + h, 0, 0}, {1, 0, 0}, 0.01f},
      {"tilted rim on a face", {}, {0, 0, 0}, {0, 0, 45}, {0, h + tilt, 0}, {0, 1, 0}, 0.01f},
      {"at a turned box's corner", {2, 1, 2}, {0, 45, 0}, {0, 0, 0}, {2.8284f + r, 0, 0}, {1, 0, 0}, 0.03f},
      {"under a tilted box's edge", {2, 2, 2}, {45, 0, 0}, {0, 0, 0}, {0, -2.8284f - h, 0}, {0, -1, 0}, 0.03f},
  };
  for (const Case& c : cases) {
    for (bool apart : {false, true}) {
      Scene s(weightless());
      GameObject& zone = s.engine.create("Zone");
      zone.setEulerAngles(c.zoneEuler);
      BodyDef def;
      def.type = BodyType::Static;
      def.trigger = true;
      if (c.box != Vec3(0.0f))
        def.shapes.push_back({ShapeDef::Kind::Box, c.box});
      else
        def.shapes.push_back({ShapeDef::Kind::Cylinder, Vec3(r, h, 0)});
      s.physics().createBody(zone, def);
      const Vec3 at = c.touching + c.outward * (apart ? c.by : -c.by);
      s.coin(at, eulerToQuat(c.coinEuler));
      s.engine.runSteps(1);
      EXPECT_EQ(s.physics().triggerEvents().size(), apart ? 0u : 1u) << c.what << (apart ? ", apart" : ", touching");
    }
  }
}

TEST(PhysicsTriggers, ZonesNeverPush) {
  Scene s;
  s.box("Zone", {0, 0, 0}, {2, 2, 2}, BodyType::Static, true);
  GameObject& ball = s.sphere("Ball", {0, 1, 0}, 0.25f, BodyType::Dynamic);
  s.engine.runSeconds(0.5);
  EXPECT_LT(ball.position().y, 1.0f - 0.5f * 9.81f * 0.25f * 0.9f);
}

TEST(PhysicsTriggers, DestroyedBodyLeavesNoPairBehind) {
  Scene s(weightless());
  GameObject& zone = s.box("Zone", {0, 0, 0}, {1, 1, 1}, BodyType::Static, true);
  GameObject& ball = s.sphere("Ball", {0, 0, 0}, 0.25f, BodyType::Dynamic);
  s.engine.runSteps(2);
  ASSERT_EQ(s.physics().triggerEvents().size(), 1u);
  EXPECT_FALSE(s.physics().triggerEvents()[0].enter);
  s.physics().destroyBody(ball.body());
  EXPECT_EQ(ball.body(), nullptr);
  EXPECT_TRUE(s.physics().triggerEvents().empty());
  s.engine.runSteps(1);
  EXPECT_TRUE(s.physics().triggerEvents().empty());
  (void)zone;
}

// The counts a bench reads to see what a step's cost follows: two coins far
// apart on the table are two pairs, both touching on a coin's rim points, and
// two islands (the table joins none); a coin on one of them adds a pair but
// no island; a destroyed coin takes its pairs with it, and the coin it held
// up makes a new one when it lands on the table.
TEST(PhysicsCounts, ContactCountsFollowPairsIslandsAndChurn) {
  Scene s;
  s.table();
  s.coin({-3, kCoinHalfHeight, 0});
  GameObject& under = s.coin({3, kCoinHalfHeight, 0});
  s.engine.runSteps(5);
  ContactCounts c = s.physics().contactCounts();
  EXPECT_EQ(c.pairs, 2);
  EXPECT_EQ(c.touching, 2);
  EXPECT_GE(c.points, 2 * 3);
  EXPECT_LE(c.points, 2 * 4);
  EXPECT_EQ(c.islands, 2);
  EXPECT_EQ(c.pairsMade, 2);
  EXPECT_EQ(c.pairsGone, 0);

  s.coin({3, 3 * kCoinHalfHeight + 0.01f, 0});
  s.engine.runSteps(10);
  c = s.physics().contactCounts();
  EXPECT_EQ(c.pairs, 3);
  EXPECT_EQ(c.touching, 3);
  EXPECT_EQ(c.islands, 2);
  EXPECT_EQ(c.pairsMade, 3);

  s.physics().destroyBody(under.body());
  s.engine.runSteps(1);
  c = s.physics().contactCounts();
  EXPECT_EQ(c.pairs, 1);
  EXPECT_EQ(c.pairsGone, 2);
  s.engine.runSteps(25);
  c = s.physics().contactCounts();
  EXPECT_EQ(c.pairs, 2);
  EXPECT_EQ(c.touching, 2);
  EXPECT_EQ(c.pairsMade, 4);
  EXPECT_EQ(c.islands, 2);
}

// Contacts are kept up to the contact threshold (0.06) apart, so the
// broadphase must hand over every pair that close, however tight its boxes:
// coin beside coin and coin beside a box, just touching, just inside the
// threshold and well beyond it.
TEST(PhysicsCounts, BodiesWithinTheContactThresholdArePairedAndFartherOnesNot) {
  struct Case {
    bool againstBox;
    float gap;
    bool paired;
  };
  for (const Case& c : {Case{false, 0.0f, true}, Case{false, 0.055f, true}, Case{false, 0.12f, false},
                        Case{true, 0.0f, true}, Case{true, 0.055f, true}, Case{true, 0.12f, false}}) {
    SCOPED_TRACE(testing::Message() << (c.againstBox ? "box" : "coin") << " at " << c.gap);
    Scene s(weightless());
    if (c.againstBox)
      s.box("Block", {0, 0, 0}, {1, 1, 1}, BodyType::Static);
    else
      s.coin({0, 0, 0});
    s.coin({(c.againstBox ? 1.0f : 0.0f) + 2 * kCoinRadius * (c.againstBox ? 0.5f : 1.0f) + c.gap, 0, 0});
    s.engine.runSteps(3);
    const ContactCounts n = s.physics().contactCounts();
    EXPECT_EQ(n.pairs, c.paired ? 1 : 0);
    EXPECT_EQ(n.touching, c.paired ? 1 : 0);
  }
}

TEST(PhysicsQueries, RaycastFindsTheClosestLiveCollider) {
  Scene s(weightless());
  GameObject& near = s.box("Near", {0, 0, 5}, {1, 1, 0.5f}, BodyType::Static);
  GameObject& far = s.box("Far", {0, 0, 10}, {1, 1, 0.5f}, BodyType::Static);
  GameObject& zone = s.box("Zone", {0, 0, 2}, {1, 1, 0.5f}, BodyType::Static, true);
  const Vec3 origin(0, 0, 0);
  const Vec3 ahead(0, 0, 2);  // not unit length on purpose

  auto hit = s.physics().raycast(origin, ahead, 100.0f, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &near);
  EXPECT_EQ(hit->body, near.body());
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

  hit = s.physics().raycast(origin, ahead, 100.0f, true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &zone);

  // Switched off, the near box lets the ray through at once, before any step.
  near.body()->setEnabled(false);
  hit = s.physics().raycast(origin, ahead, 100.0f, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &far);
  far.setActive(false);
  EXPECT_FALSE(s.physics().raycast(origin, ahead, 100.0f, false));
  far.setActive(true);

  // Misses: pointing away, too short, degenerate.
  EXPECT_FALSE(s.physics().raycast(origin, {0, 0, -1}, 100.0f));
  EXPECT_FALSE(s.physics().raycast(origin, ahead, 1.0f));
  EXPECT_FALSE(s.physics().raycast(origin, {0, 0, 0}, 100.0f));
  EXPECT_FALSE(s.physics().raycast(origin, ahead, 0.0f));
  // An unlimited ray still finds what is there.
  EXPECT_TRUE(s.physics().raycast(origin, ahead, INFINITY, false));
}

TEST(PhysicsQueries, OverlapSphereListsTouchedObjectsInCreationOrder) {
  Scene s(weightless());
  GameObject& c = s.sphere("C", {0, 0, 0}, 0.5f, BodyType::Dynamic);
  GameObject& a = s.box("A", {1.4f, 0, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Static);
  GameObject& out = s.box("Out", {3, 0, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Static);
  GameObject& zone = s.box("Zone", {0.5f, 0.9f, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Static, true);
  GameObject& off = s.sphere("Off", {0.5f, -0.6f, 0}, 0.2f, BodyType::Dynamic);
  off.body()->setEnabled(false);

  using V = std::vector<GameObject*>;
  EXPECT_EQ(s.physics().overlapSphere({0.5f, 0, 0}, 0.5f), (V{&c, &a, &zone}));
  EXPECT_EQ(s.physics().overlapSphere({0.5f, 0, 0}, 0.5f, false), (V{&c, &a}));
  EXPECT_EQ(s.physics().overlapSphere({0, 0, 0}, 0.3f), (V{&c}));
  EXPECT_EQ(s.physics().overlapSphere({10, 0, 0}, 1.0f), V{});
  EXPECT_EQ(s.physics().overlapSphere({0, 0, 0}, 0.0f), V{});
  (void)out;
}

// Without gravity a body's velocity after one game step shows the force it got.
TEST(PhysicsForces, ExplosionPushesAwayFromTheLoweredCentreAndFadesWithDistance) {
  Scene s(weightless());
  const float dt = 0.02f;
  const float force = 100.0f;
  const float radius = 10.0f;
  struct Case {
    Vec3 at;
    float upwards;
    Vec3 expected;  // velocity after one step, mass 1
  };
  const float near = force * (1.0f - 2.0f / radius) * dt;
  const Case cases[] = {
      {{2, 0, 0}, 0.0f, {near, 0, 0}},
      {{0, 0, -2}, 0.0f, {0, 0, -near}},
      {{6, 0, 0}, 0.0f, {force * (1.0f - 6.0f / radius) * dt, 0, 0}},
      {{12, 0, 0}, 0.0f, {0, 0, 0}},  // outside the radius
      // A huge modifier puts the apparent centre far below: almost straight up, full fall-off.
      {{2, 0, 0}, 70000.0f, {near * 2.0f / 70000.0f, near, 0}},
  };
  for (const Case& c : cases) {
    GameObject& b = s.sphere("B", c.at, 0.25f, BodyType::Dynamic);
    b.body()->addExplosionForce(force, Vec3(0), radius, c.upwards);
    s.engine.runSteps(1);
    const Vec3 v = b.body()->velocity();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.expected[i], 1e-3f) << "at x " << c.at.x;
    // A continuous force lasts one game step only.
    s.engine.runSteps(1);
    EXPECT_NEAR(glm::length(b.body()->velocity() - v), 0.0f, 1e-5f);
    s.engine.destroy(b);
  }
}

TEST(PhysicsForces, PlainForceIsSpreadOverTheWholeStepAndWakesTheBody) {
  Scene s;
  s.table();
  GameObject& c = s.coin({0, 0.06f, 0});
  s.engine.runSeconds(4.0);
  ASSERT_TRUE(c.body()->sleeping());
  // Twice the weight, straight up: the coin rises with g.
  c.body()->addForce({0, 2.0f * 9.81f, 0});
  s.engine.runSteps(1);
  EXPECT_FALSE(c.body()->sleeping());
  EXPECT_NEAR(c.body()->velocity().y, 9.81f * 0.02f, 0.02f);
}

TEST(PhysicsBodies, KinematicBodiesFollowTheirObjectsAndStaticOnesStay) {
  Scene s(weightless());
  GameObject& k = s.box("K", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Kinematic);
  GameObject& st = s.box("S", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Static);
  k.setPosition({1, 0, 0});
  s.engine.runSteps(1);
  // The body moved with the object and carries the velocity of that move.
  EXPECT_NEAR(k.body()->velocity().x, 1.0f / 0.02f, 1e-2f);
  auto hit = s.physics().raycast({1, 3, 0}, {0, -1, 0}, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &k);
  st.setPosition({10, 5, 0});
  s.engine.runSteps(1);
  hit = s.physics().raycast({0, 8, 0}, {0, -1, 0}, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &st);
  EXPECT_NEAR(k.body()->velocity().x, 0.0f, 1e-4f);
}

TEST(PhysicsBodies, DynamicBodiesWriteBackAndTeleportWithTheirObjects) {
  Scene s;
  s.table();
  GameObject& ball = s.sphere("Ball", {0, 2, 0}, 0.25f, BodyType::Dynamic);
  s.engine.runSeconds(0.2);
  EXPECT_LT(ball.position().y, 2.0f - 0.15f);
  // Moving the object by hand moves the body.
  ball.setPosition({3, 0.25f, 1});
  ball.body()->setVelocity(Vec3(0));
  s.engine.runSteps(1);
  EXPECT_NEAR(ball.position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(ball.position().z, 1.0f, 1e-3f);
  EXPECT_NEAR(ball.position().y, 0.25f, 0.02f);
}

TEST(PhysicsBodies, BodiesLeavingTheWorldBoundsAreTakenOutUntilMovedBack) {
  PhysicsSettings settings;
  settings.worldMin = Vec3(-10);
  settings.worldMax = Vec3(10);
  Scene s(settings);
  s.engine.log().keepRecent(true);
  s.engine.log().setStderr(false);
  GameObject& ball = s.sphere("Stray", {0, 0, 0}, 0.25f, BodyType::Dynamic);
  s.engine.runSeconds(2.0);  // falls about 20 units
  const float where = ball.position().y;
  EXPECT_LT(where, -10.0f);
  EXPECT_NE(s.engine.log().recent().find("\"Stray\" left the world bounds"), std::string::npos);
  s.engine.runSeconds(0.5);
  EXPECT_EQ(ball.position().y, where);
  EXPECT_FALSE(s.physics().raycast({0, 0, 0}, {0, -1, 0}, 100.0f));
  ball.setPosition({0, 0, 0});
  ball.body()->setVelocity(Vec3(0));
  s.engine.runSteps(5);
  EXPECT_LT(ball.position().y, 0.0f);
  EXPECT_GT(ball.position().y, -1.0f);
}

TEST(PhysicsVehicle, MotorDrivesBrakeStopsSteeringTurns) {
  Scene s;
  s.box("Ground", {0, -0.5f, 0}, {50, 0.5f, 50}, BodyType::Static);
  GameObject& car = s.engine.create("Car");
  car.setPosition({0, 0.6f, 0});
  BodyDef def;
  def.mass = 100.0f;
  def.shapes.push_back({ShapeDef::Kind::Box, Vec3(0.8f, 0.2f, 1.5f)});
  Body* chassis = s.physics().createBody(car, def);
  Vehicle* v = s.physics().createVehicle(*chassis);
  ASSERT_NE(v, nullptr);
  for (float x : {-0.8f, 0.8f})
    for (float z : {-1.2f, 1.2f}) v->addWheel({{x, 0.0f, z}, 0.3f, 0.3f, z > 0, z < 0});
  ASSERT_EQ(v->wheelCount(), 4);
  s.engine.runSeconds(1.0);  // settle on the springs
  EXPECT_NEAR(v->speed(), 0.0f, 0.05f);
  EXPECT_LT(v->wheelPosition(0).y, car.position().y);

  for (int w = 0; w < 4; ++w)
    if (w % 2 == 0) v->setMotorTorque(w, 60.0f);
  s.engine.runSeconds(2.0);
  const float cruising = v->speed();
  EXPECT_GT(cruising, 1.0f);
  EXPECT_GT(car.position().z, 0.5f);
  EXPECT_NEAR(car.position().x, 0.0f, 0.1f);

  for (int w = 0; w < 4; ++w) {
    v->setMotorTorque(w, 0.0f);
    v->setBrakeTorque(w, 200.0f);
  }
  s.engine.runSeconds(2.0);
  EXPECT_LT(std::abs(v->speed()), 0.1f);

  // A brake stronger than the motor holds the car with the motor still set.
  for (int w = 0; w < 4; ++w)
    if (w % 2 == 0) v->setMotorTorque(w, 60.0f);
  const Vec3 held = car.position();
  s.engine.runSeconds(2.0);
  EXPECT_LT(std::abs(v->speed()), 0.1f);
  EXPECT_LT(std::abs(car.position().z - held.z), 0.1f);

  for (int w = 0; w < 4; ++w) {
    v->setBrakeTorque(w, 0.0f);
    if (w % 2 == 0) v->setMotorTorque(w, 60.0f);
    if (w % 2 == 1) v->setSteering(w, 20.0f);
  }
  const float heading = car.eulerAngles().y;
  s.engine.runSeconds(2.0);
  EXPECT_GT(std::abs(car.eulerAngles().y - heading), 5.0f);
  EXPECT_FALSE(s.physics().createVehicle(*s.engine.find("Ground")->body()));
}

}  // namespace
}  // namespace tv
