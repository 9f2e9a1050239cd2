// The glints over the Quests button: they come while the quests call for the
// player, a few a second, and rise from the button's edges in front of the scene.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "presentation/quests_glow.h"

namespace tv {
namespace {

TEST(QuestsGlow, GlintsRiseFromTheButtonsEdgesOnlyWhileCalledFor) {
  Engine e;
  e.log().setStderr(false);
  Camera& cam = e.camera();
  cam.lookAt(Vec3(-16, 26, 0), Vec3(-4, -1, 0));
  const Vec2 bmin(190, 870), bmax(350, 932);
  QuestsGlow glow;
  for (int frame = 0; frame < 60; ++frame) glow.update(e.particles(), cam, frame / 60.0, false, bmin, bmax);
  EXPECT_EQ(e.particles().emitted, 0u);

  for (int frame = 0; frame < 60; ++frame) glow.update(e.particles(), cam, 1.0 + frame / 60.0, true, bmin, bmax);
  // One glint every period over the second.
  EXPECT_NEAR(double(e.particles().emitted), 1.0 / QuestsGlow::kPeriod, 2.0);
  ASSERT_FALSE(e.particles().recent.empty());
  for (const ParticleSpec& s : e.particles().recent) {
    const Vec3 at = cam.worldToScreen(s.origin);
    EXPECT_GT(at.z, 0.0f) << "behind the camera";
    EXPECT_GE(at.x, bmin.x - 1.0f);
    EXPECT_LE(at.x, bmax.x + 1.0f);
    EXPECT_GE(at.y, bmin.y - 1.0f);
    EXPECT_LE(at.y, bmax.y);
    EXPECT_LT(glm::length(s.origin - cam.position), 5.0f) << "not in front of the scene";
    // Upwards on the screen.
    EXPECT_LT(cam.worldToScreen(s.origin + s.velocity * 0.2f).y, at.y);
  }
}

}  // namespace
}  // namespace tv
