#pragma once
// Contacts of a coin (a thin Bullet cylinder) against a flat face, without a
// distance query: the table's or a pusher's face, or the cap of another coin.
// A coin in a pile mostly lies on such a face, and there its nearest points
// are rim points found with a few dot products; coins beside each other meet
// rim to rim, and there a few Newton steps find them. Private to the engine,
// like physics_bullet.h.
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <LinearMath/btTransform.h>

namespace tv::contact {

// The points of one pair as Bullet's manifold takes them: the normal lies on
// the second shape and points from it to the first; each point lies on the
// second shape; a negative depth is an overlap. A manifold keeps four points.
struct Manifold {
  static constexpr int kMax = 4;
  btVector3 normal{0, 1, 0};
  btVector3 onSecond[kMax];
  btScalar depth[kMax] = {};
  int count = 0;

  void add(const btVector3& point, btScalar d) {
    if (count == kMax) return;
    onSecond[count] = point;
    depth[count++] = d;
  }
};

// Each returns false where the pair is not one it can answer exactly (the
// coin near an edge of the box or beside it, coins whose cores overlap or
// whose nearest points it cannot prove), and the caller then asks Bullet's
// distance query. True with no point means the shapes are apart by `reach`
// or more.
//
// The coin against one face of the box; the coin is the first shape of the
// pair when coinFirst is set.
bool coinAgainstBox(const btCylinderShape& coin, const btTransform& coinPose, const btBoxShape& box,
                    const btTransform& boxPose, btScalar reach, bool coinFirst, Manifold& out);

// One coin on the cap of the other, or the two rim to rim.
bool coinAgainstCoin(const btCylinderShape& first, const btTransform& firstPose, const btCylinderShape& second,
                     const btTransform& secondPose, btScalar reach, Manifold& out);

}  // namespace tv::contact
