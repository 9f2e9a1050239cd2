/*
 * Drives a real engine and checks which pose a track gives for a fraction between the last two
 * steps. Each test passes follow the object, the step count and a frame number, then reads
 * positionAt at fractions from 0 to 1. The step count and the frame number move separately, and
 * the cases turn on how they advance against each other.
 */
#include "engine/pose_track.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace tv {
namespace {

struct Tracked {
  Tracked() : engine(EngineConfig{1, weightless()}) {}
  // Static because the constructor calls it before engine exists. Without gravity a body moves
  // only by the velocity a test gives it.
  static PhysicsSettings weightless() {
    PhysicsSettings s;
    s.gravity = Vec3(0.0f);
    return s;
  }
  GameObject& body(const Vec3& at) {
    GameObject& o = engine.create("Piece");
    o.setPosition(at);
    BodyDef def;
    def.shapes.push_back({ShapeDef::Kind::Sphere, Vec3(0.5f)});
    engine.physics().createBody(o, def);
    return o;
  }
  Engine engine;
};

void expectNear(const Vec3& got, const Vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(PoseTrack, ANewObjectIsDrawnWhereItIsAtEveryFraction) {
  // Made after the last step, so its pose at the start of that step was
  // never written; on the very first frame too.
  Tracked s;
  s.engine.runSteps(2);
  GameObject& o = s.body({4, 1, -2});
  for (std::uint64_t firstFrame : {1u, 7u}) {
    PoseTrack t;
    t.follow(o, s.engine.time().steps, firstFrame, 0.0);
    t.follow(o, s.engine.time().steps, firstFrame + 1, 0.0);
    for (float alpha : {0.0f, 0.5f, 1.0f}) expectNear(t.positionAt(alpha), {4, 1, -2});
  }
}

TEST(PoseTrack, FramesBetweenStepsBlendTheLastTwoPoses) {
  Tracked s;
  GameObject& o = s.body({0, 1, 0});
  o.body()->setVelocity({5, 0, 0});
  std::uint64_t frame = 1;
  PoseTrack t;
  t.follow(o, s.engine.time().steps, frame++, 0.0);
  s.engine.runSteps(1);
  t.follow(o, s.engine.time().steps, frame++, 0.0);
  const Vec3 from = o.previousPosition;
  const Vec3 to = o.position();
  // Had the body stood still, from and to would be equal and the three blend checks would pass at
  // any fraction.
  ASSERT_GT(to.x - from.x, 0.05f) << "the body did not move in the step";
  expectNear(t.positionAt(0.0f), from);
  expectNear(t.positionAt(0.5f), (from + to) * 0.5f);
  expectNear(t.positionAt(1.0f), to);

  // Hidden for a frame and shown again elsewhere: no sweep across the table.
  s.engine.physics().teleport(*o.body(), {-6, 1, 3}, identityQuat());
  o.setPosition({-6, 1, 3});
  s.engine.runSteps(1);
  // frame is 3 here after two increments, so passing 4 leaves out frame 3: that gap is the hidden
  // frame.
  t.follow(o, s.engine.time().steps, frame + 1, 0.0);
  expectNear(t.positionAt(0.0f), o.position());
}

TEST(PoseTrack, ObjectsWithoutBodiesComeFromWhereTheyWereLastDrawn) {
  Tracked s;
  GameObject& o = s.engine.create("Banner");
  o.setPosition({1, 2, 3});
  PoseTrack t;
  t.follow(o, s.engine.time().steps, 1, 0.0);
  o.setPosition({3, 2, 3});
  s.engine.runSteps(1);
  t.follow(o, s.engine.time().steps, 2, 0.0);
  // With no body, the blend starts at the pose followed in frame 1: halfway, x is (1 + 3) / 2 = 2.
  expectNear(t.positionAt(0.0f), {1, 2, 3});
  expectNear(t.positionAt(0.5f), {2, 2, 3});
}

}  // namespace
}  // namespace tv
