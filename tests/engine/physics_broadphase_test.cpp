// The coins' boxes in the broadphase: the tilted cylinder's own, widened by
// the pad, never short of the shape and never wider than Bullet's box of the
// cylinder's box.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics_broadphase.h"

namespace tv {
namespace {

TEST(CoinBox, HoldsTheTiltedCoinAndIsNoWiderThanBulletsBox) {
  const btScalar threshold = 0.06f;
  const btScalar pad = boxPad(threshold);
  EXPECT_NEAR(pad + gContactBreakingThreshold, threshold / 2, 1e-6f);
  TightCylinderShape coin(threshold, btVector3(0.5f, 0.06f, 0.5f));
  coin.setMargin(0.01f);
  btCylinderShape bullets(btVector3(0.5f, 0.06f, 0.5f));
  bullets.setMargin(0.01f);
  struct Tilt {
    btVector3 axis;
    btScalar angle;
    bool tighter;  // in height, against Bullet's
  };
  const Tilt tilts[] = {{btVector3(1, 0, 0), 0.0f, false},
                        {btVector3(1, 0, 0), 0.3f, false},
                        {btVector3(1, 0, 1), 0.3f, true},
                        {btVector3(1, 0, 1), 1.2f, true},
                        {btVector3(0, 0, 1), btScalar(SIMD_HALF_PI), false}};
  for (const Tilt& t : tilts) {
    SCOPED_TRACE(testing::Message() << "tilt " << t.angle << " about (" << t.axis.x() << ", " << t.axis.z() << ")");
    const btTransform pose(btQuaternion(t.axis.normalized(), t.angle), btVector3(1.0f, 2.0f, -3.0f));
    btVector3 lo, hi, bulletLo, bulletHi;
    coin.getAabb(pose, lo, hi);
    bullets.getAabb(pose, bulletLo, bulletHi);
    for (int i = 0; i < 3; ++i) {
      for (const btScalar sign : {btScalar(1), btScalar(-1)}) {
        btVector3 dir(0, 0, 0);
        dir[i] = sign;
        // The shape's farthest point that way, margin included.
        const btVector3 local = coin.localGetSupportingVertex(pose.getBasis().transpose() * dir);
        const btScalar reach = (pose(local) - pose.getOrigin()).dot(dir);
        const btScalar box = sign > 0 ? hi[i] - pose.getOrigin()[i] : pose.getOrigin()[i] - lo[i];
        const btScalar bullet = sign > 0 ? bulletHi[i] - pose.getOrigin()[i] : pose.getOrigin()[i] - bulletLo[i];
        EXPECT_GE(box, reach + pad - 1e-5f) << "axis " << i;
        EXPECT_LE(box, bullet + pad + 1e-5f) << "axis " << i;
        if (i == 1 && t.tighter) {
          EXPECT_LT(box, bullet + pad - 0.02f);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tv
