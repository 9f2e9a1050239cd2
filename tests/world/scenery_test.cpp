/*
 * Runs the scenery's car and windmill through simulated time, at 50 steps a second, and checks
 * what they do on their own. The car tests use a small rig with a straight path, then the full
 * game scene for a whole lap; the windmill tests use a bare three-object hierarchy. Since waiting
 * times and wind are drawn at random, the tests either check the range of a draw or overwrite the
 * timer or limit to force the case they need. Both rigs finish creation and run the start handlers
 * before a test touches them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/scene.h"
#include "engine/engine.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"
#include "world/car_ai.h"
#include "world/farm_layout.h"
#include "world/mulino_a_vento.h"

namespace tv {
namespace {

// ---- The car ------------------------------------------------------------------

// A car on a slab with a straight path of five waypoints along its heading.
struct CarRig {
  Engine engine;
  GameObject* car = nullptr;
  CarAI* ai = nullptr;
  Vehicle* wheels = nullptr;
  GameObject* path = nullptr;

  CarRig() {
    engine.log().setStderr(false);
    GameObject& ground = engine.create("Ground");
    // The centre lies 0.5 below ground height to match the box's 0.5 in y, which puts its top face
    // at kGroundY.
    ground.setPosition(Vec3(0, FarmLayout::kGroundY - 0.5f, 0));
    BodyDef g;
    g.type = BodyType::Static;
    g.scenery = true;
    g.shapes = {ShapeDef{ShapeDef::Kind::Box, Vec3(80, 0.5f, 80)}};
    engine.physics().createBody(ground, g);
    path = &engine.create("Path");
    for (int i = 0; i < 5; ++i) {
      GameObject& n = engine.create("Node", path);
      // The nodes lie 8, 16, 24, 32 and 40 units from the reset point along +z. Their order as
      // children is the order in which the car visits them.
      n.setPosition(FarmLayout::carResetPoint() + Vec3(0, 0, 8.0f + 8.0f * float(i)));
    }
    car = &engine.create("Car");
    car->setPosition(FarmLayout::carResetPoint());
    // Components are w, x, y, z, so this is a half turn about y: the car's front, its own -z,
    // points along +z towards the nodes.
    car->setRotation(Quat(0, 0, 1, 0));
    BodyDef d;
    d.scenery = true;
    d.mass = 150;
    d.linearDamping = 0.45f;
    d.angularDamping = 0.5f;
    d.shapes = {ShapeDef{ShapeDef::Kind::Box, Vec3(0.95f, 0.35f, 2.1f)}};
    wheels = engine.physics().createVehicle(*engine.physics().createBody(*car, d));
    ai = &car->add<CarAI>();
    ai->path = path;
    // The front pair sits at negative z because the car's front is -z. Only these two wheels are
    // handed to the AI; the rear pair below belongs to the vehicle alone.
    ai->wheelFL = PhysicsWheel{wheels, wheels->addWheel({{-0.95f, -0.1f, -1.35f}, 0.4f, 0.3f, true, true})};
    ai->wheelFR = PhysicsWheel{wheels, wheels->addWheel({{0.95f, -0.1f, -1.35f}, 0.4f, 0.3f, true, true})};
    wheels->addWheel({{-0.95f, -0.1f, 1.35f}, 0.4f, 0.3f, false, false});
    wheels->addWheel({{0.95f, -0.1f, 1.35f}, 0.4f, 0.3f, false, false});
    // Path and wheels are assigned before this point, so the AI's start handler finds them set.
    engine.finishCreation();
    engine.runStartHandlers();
  }
};

TEST(CarAI, CollectsItsWaypointsAndWaitsADrawnTimeBraked) {
  CarRig r;
  EXPECT_EQ(r.ai->lastNode, 6);  // five waypoints and the path itself
  ASSERT_EQ(r.ai->nodes.size(), 5u);
  EXPECT_EQ(r.ai->nodes[0], r.path->children()[0]);
  EXPECT_GE(r.ai->RandomMovementTime, 30.0f);
  EXPECT_LE(r.ai->RandomMovementTime, 300.0f);
  EXPECT_TRUE(r.ai->StopCar);
  // Replaces the random wait with a known one: after 0.9 s the car must still be stopped, and
  // after 1.1 s in total it must be released.
  r.ai->RandomMovementTime = 1.0f;
  const Vec3 before = r.car->position();
  r.engine.runSeconds(0.9);
  EXPECT_TRUE(r.ai->StopCar);
  const Vec3 moved = r.car->position() - before;  // it settles on its springs, but stays put
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.05f);
  r.engine.runSeconds(0.2);
  EXPECT_FALSE(r.ai->StopCar);
}

TEST(CarAI, DrivesTheLineSlowsForTheFourthWaypointAndIsResetOnTheFifth) {
  CarRig r;
  r.ai->RandomMovementTime = 0.0f;
  int slowSteps = 0, fullSteps = 0;
  float fastest = 0.0f, fastestSlow = 0.0f;
  bool reset = false;
  // Gives the car at most 60 simulated seconds to finish the path.
  for (int i = 0; i < 50 * 60 && !reset; ++i) {
    // The node is read before the step because 0 is also the starting value; only a change from 4
    // to 0 within one step marks the reset.
    const int before = r.ai->currentNode;
    r.engine.runSteps(1);
    const float v = std::abs(r.wheels->speed());
    if (r.ai->currentNode == 0 && before == 4) reset = true;
    // Index 3 is the fourth waypoint, where the car slows. Steps towards the fifth, index 4, are
    // counted in neither group.
    if (r.ai->currentNode == 3) {
      ++slowSteps;
      fastestSlow = std::max(fastestSlow, v);
    } else if (r.ai->currentNode < 3) {
      ++fullSteps;
      fastest = std::max(fastest, v);
    }
  }
  ASSERT_TRUE(reset) << "node " << r.ai->currentNode << " at " << r.car->position().z;
  EXPECT_GT(fullSteps, 0);
  EXPECT_GT(slowSteps, 0);
  // It drove forwards, its front (own -z) first: along +z after the half turn.
  EXPECT_GT(fastest, 1.0f);
  EXPECT_LT(fastestSlow, fastest);
  // Back at the start, braked, waiting 30 to 300 s.
  EXPECT_TRUE(r.ai->StopCar);
  EXPECT_LT(glm::length(r.car->position() - FarmLayout::carResetPoint()), 0.05f);
  EXPECT_NEAR(std::abs(r.car->forward().z), 1.0f, 1e-4f);
  EXPECT_GE(r.ai->RandomMovementTime, 30.0f);
  EXPECT_LE(r.ai->RandomMovementTime, 300.0f);
  // It waits there braked, though its motor torque is left as it was.
  r.engine.runSeconds(10.0);
  const Vec3 moved = r.car->position() - FarmLayout::carResetPoint();
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.1f);
  EXPECT_EQ(r.ai->currentNode, 0);
}

TEST(CarAI, ACarBelowTheFallHeightIsPutBackAtTheStart) {
  CarRig r;
  // Every value the reset must restore is first moved away from its reset state, so the checks
  // after the step cannot pass by leftover values.
  r.ai->StopCar = false;
  r.ai->currentNode = 2;
  r.car->setPosition(Vec3(30.0f, FarmLayout::kCarFallY - 0.5f, 30.0f));
  r.engine.runSteps(1);
  EXPECT_EQ(r.ai->currentNode, 0);
  EXPECT_TRUE(r.ai->StopCar);
  EXPECT_NEAR(glm::length(r.car->position() - FarmLayout::carResetPoint()), 0.0f, 0.05f);
  EXPECT_GE(r.ai->RandomMovementTime, 30.0f);
}

// The farm's own loop in the scene as the game builds it: the car finishes a
// lap round the table and is put back in the farmyard, and the table's zones
// never take it.
TEST(CarAI, DrivesTheFarmLoopRoundTheTable) {
  // Declared before the engine and so destroyed after it, which keeps the data directory in place
  // for the engine's whole life.
  test::TempDir dir;
  Engine engine;
  engine.log().setStderr(false);
  engine.platform().setDataDir(dir.path.string());
  Scene s = buildScene(engine);
  engine.runStartHandlers();
  ASSERT_NE(s.car, nullptr);
  EXPECT_EQ(s.car->lastNode, FarmLayout::kWaypoints + 1);
  s.car->RandomMovementTime = 0.0f;
  int furthest = 0;
  bool lap = false;
  // A lap gets up to 240 simulated seconds; the furthest waypoint is kept only for the failure
  // message.
  for (int i = 0; i < 50 * 240 && !lap; ++i) {
    const int before = s.car->currentNode;
    engine.runSteps(1);
    furthest = std::max(furthest, s.car->currentNode);
    if (before == FarmLayout::kWaypoints - 1 && s.car->currentNode == 0) lap = true;
    // Stops the test at once if the car was taken, since the next pass would read through its
    // pointer again.
    ASSERT_FALSE(s.car->gameObject().destroyed());
  }
  EXPECT_TRUE(lap) << "reached waypoint " << furthest << ", at " << s.car->gameObject().position().x << ", "
                   << s.car->gameObject().position().z;
}

// ---- The windmill ---------------------------------------------------------------

struct MillRig {
  Engine engine;
  MulinoAVento* mill = nullptr;
  GameObject* head = nullptr;
  GameObject* blades = nullptr;
  MillRig() {
    engine.log().setStderr(false);
    GameObject& base = engine.create("Mulino");
    head = &engine.create("Asta", &base);
    // The blades are a child of the head, so their angle is read from the local rotation, which
    // leaves out any turn of the head.
    blades = &engine.create("Pale", head);
    mill = &base.add<MulinoAVento>();
    mill->Asta = head;
    mill->Pale = blades;
    engine.finishCreation();
    engine.runStartHandlers();
  }
  float bladeAngle() const { return quatToEuler(blades->localRotation()).z; }
};

TEST(MulinoAVento, BladesTurnAtTheWindSpeedAndTheHeadWaitsForWind) {
  MillRig r;
  EXPECT_FLOAT_EQ(r.mill->SpeedChangeTime2, 60.0f);
  r.engine.runSeconds(10.0);
  // Two degrees a second, turning negatively about their own z.
  float a = r.bladeAngle();
  // The same angle can be read as 340 or -20; subtracting 360 from a positive reading makes the
  // comparison independent of the wrap.
  if (a > 0) a -= 360.0f;
  EXPECT_NEAR(a, -20.0f, 0.1f);
  EXPECT_FALSE(r.mill->Wind);
  EXPECT_NEAR(r.head->localRotation().y, 0.0f, 1e-6f);
}

TEST(MulinoAVento, WindChangesEveryMinuteAndADrawOfNoneStopsTheBladesAndTheHead) {
  MillRig r;
  // One step more than 60 s, so the first draw has just been made and the timer has restarted near
  // 60.
  r.engine.runSeconds(60.02);
  EXPECT_GE(r.mill->WindSpeed, 0.0f);
  EXPECT_LE(r.mill->WindSpeed, 25.0f);
  EXPECT_EQ(r.mill->Wind, r.mill->WindSpeed > 0);
  EXPECT_NEAR(r.mill->SpeedChangeTime2, 60.0f, 0.05f);

  // A draw of exactly 0.
  r.mill->WindMaxSpeed = 0.0f;
  r.mill->SpeedChangeTime2 = 0.01f;
  r.engine.runSteps(1);
  EXPECT_EQ(r.mill->WindSpeed, 0.0f);
  EXPECT_FALSE(r.mill->Wind);
  const Quat blades = r.blades->localRotation(), head = r.head->localRotation();
  r.engine.runSeconds(30.0);
  // A quaternion and its negative are the same rotation, hence the absolute value; a dot product
  // near 1 means nothing has turned.
  EXPECT_GT(std::abs(glm::dot(r.blades->localRotation(), blades)), 1.0f - 1e-6f);
  EXPECT_GT(std::abs(glm::dot(r.head->localRotation(), head)), 1.0f - 1e-6f);
}

TEST(MulinoAVento, TheHeadSwingsWithinItsLimits) {
  MillRig r;
  r.mill->Wind = true;
  r.mill->WindSpeed = 25.0f;
  r.mill->WindMaxSpeed = 25.0f;
  // Both timers are put far beyond the 600 s run, so the wind set above holds throughout.
  r.mill->SpeedChangeTime = 1e9f;
  r.mill->SpeedChangeTime2 = 1e9f;
  float lowest = 0, highest = 0;
  for (int i = 0; i < 50 * 600; ++i) {
    r.engine.runSteps(1);
    // This is a quaternion component, not an angle. For a turn about y alone it is the sine of
    // half the angle, so 0.45 is about 53 degrees.
    const float y = r.head->localRotation().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
    // The countdown may pass zero by up to one step of 0.02 s before a new time is drawn.
    EXPECT_GE(r.mill->AstaDirectionChangeTime, -0.02f);
    EXPECT_LE(r.mill->AstaDirectionChangeTime, 44.0f);
  }
  // The head turns back once past -0.4 or 0.45: one step's turn beyond at most.
  EXPECT_LT(lowest, -0.3f);
  EXPECT_GT(highest, 0.3f);
  EXPECT_GT(lowest, -0.41f);
  EXPECT_LT(highest, 0.46f);
}

}  // namespace
}  // namespace tv
