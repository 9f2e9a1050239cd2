// Effects' particles: a headless run records them and keeps none, a live one
// moves them on their closed-form paths and forgets them when they die, and
// neither draws from the game's generator.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace tv {
namespace {

TEST(Particles, HeadlessRecordsWhatWasEmittedAndKeepsNothing) {
  Engine e;
  ParticleSpec s;
  s.count = 40;
  e.particles().emit(s);
  s.count = 2;
  e.particles().emit(s);
  EXPECT_EQ(e.particles().emitted, 42u);
  ASSERT_EQ(e.particles().recent.size(), 2u);
  EXPECT_EQ(e.particles().recent.back().count, 2);
  EXPECT_EQ(e.particles().liveCount(), 0u);
  std::vector<ParticleView> out;
  e.particles().evaluate(e.time().seconds(), out);
  EXPECT_TRUE(out.empty());
}

TEST(Particles, LiveOnesFollowTheirPathsAndDie) {
  Engine e;
  e.particles().setLive(true);
  ParticleSpec s;
  s.origin = Vec3(1, 2, 3);
  s.velocity = Vec3(2, 0, 0);
  s.acceleration = Vec3(0, -4, 0);
  s.life = 1.0f;
  s.size = 0.2f;
  s.sizeEnd = 1.0f;
  s.colour = glm::vec4(1, 0.5f, 0, 1);
  e.particles().emit(s);
  // A ring about the vertical, turned a quarter round in half a second.
  ParticleSpec ring;
  ring.origin = Vec3(0);
  ring.ringRadius = 2.0f;
  ring.swirl = 3.14159265f;
  ring.life = 2.0f;
  e.particles().emit(ring);

  struct Case {
    double at;
    std::size_t alive;
  } cases[] = {{0.0, 2}, {0.5, 2}, {0.99, 2}, {1.0, 1}, {2.5, 0}};
  for (const Case& c : cases) {
    std::vector<ParticleView> out;
    e.particles().evaluate(c.at, out);
    ASSERT_EQ(out.size(), c.alive) << "at " << c.at;
    if (c.at == 0.5) {
      EXPECT_NEAR(out[0].position.x, 2.0f, 1e-5f);
      EXPECT_NEAR(out[0].position.y, 1.5f, 1e-5f);
      EXPECT_NEAR(out[0].size, 0.6f, 1e-5f);
      EXPECT_NEAR(out[0].colour.a, 0.5f, 1e-5f);
      EXPECT_NEAR(out[0].motion.y, -2.0f, 1e-5f);
      EXPECT_NEAR(glm::length(out[1].position), 2.0f, 1e-4f);
    }
  }
}

TEST(Particles, NeverDrawFromTheGamesGenerator) {
  Engine a, b;
  a.particles().setLive(true);
  ParticleSpec s;
  s.count = 500;
  s.burstSpeed = 3.0f;
  s.originJitter = Vec3(1.0f);
  s.ringRadius = 1.0f;
  s.ringJitter = 0.5f;
  a.particles().emit(s);
  b.particles().emit(s);
  EXPECT_EQ(a.random().next(), b.random().next());
}

TEST(Particles, StopAtTheirCap) {
  Engine e;
  e.particles().setLive(true);
  ParticleSpec s;
  s.count = int(Particles::kMaxLive) + 100;
  e.particles().emit(s);
  EXPECT_EQ(e.particles().liveCount(), Particles::kMaxLive);
  e.particles().setLive(false);
  EXPECT_EQ(e.particles().liveCount(), 0u);
}

}  // namespace
}  // namespace tv
