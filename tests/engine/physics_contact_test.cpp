// The analytic coin contacts against Bullet's own distance query: wherever
// they answer, their deepest point is the query's distance and their normal
// its normal; where they cannot answer exactly they must say so.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "engine/physics_bullet.h"
#include "engine/physics_contact.h"

namespace tv {
namespace {

constexpr btScalar kReach = btScalar(0.06);  // the world's breaking distance

// The coins and solids of the pile, with their margins.
struct Shapes {
  Shapes() {
    coin.setMargin(btScalar(0.01));
    pusher.setMargin(btScalar(0.005));
  }
  btCylinderShape coin{btVector3(0.5, 0.06, 0.5)};
  btBoxShape table{btVector3(8, 0.25, 6)};  // Bullet's default margin, as the game's
  btBoxShape pusher{btVector3(2, 0.55, 5.95)};
};

btTransform pose(btScalar x, btScalar y, btScalar z, const btVector3& tiltAxis = {1, 0, 0}, btScalar tiltDegrees = 0,
                 btScalar yawDegrees = 0) {
  const btQuaternion yaw(btVector3(0, 1, 0), btRadians(yawDegrees));
  const btQuaternion tilt(tiltAxis.normalized(), btRadians(tiltDegrees));
  return btTransform(tilt * yaw, btVector3(x, y, z));
}

// Height of a coin's centre whose lowest point touches a plane, tilted by
// the angle from lying flat.
btScalar touchingHeight(btScalar tiltDegrees) {
  const btScalar t = btRadians(tiltDegrees);
  return btScalar(0.05) * btFabs(btCos(t)) + btScalar(0.49) * btFabs(btSin(t)) + btScalar(0.01);
}

struct Truth {
  btScalar distance;
  btVector3 normal;  // on the second shape, from it to the first
};

// What the thin pair's query finds, margins included.
Truth query(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  btGjkEpaSolver2::sResults r;
  if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, btVector3(0, 1, 0), r))
    return {r.distance - a.getMargin() - b.getMargin(), ta.getBasis() * r.normal};
  EXPECT_TRUE(btGjkEpaSolver2::Penetration(&a, ta, &b, tb, btVector3(0, 1, 0), r, true));
  const btVector3 d = r.witnesses[1] - r.witnesses[0];
  return {-d.length(), d.normalized()};
}

// Distance of a point from a shape's surface, by Bullet's query alone.
btScalar offSurface(const btConvexShape& s, const btTransform& t, const btVector3& p) {
  btGjkEpaSolver2::sResults r;
  return btGjkEpaSolver2::SignedDistance(p, 0, &s, t, r);
}

struct Case {
  const char* name;
  const btConvexShape* first;
  btTransform firstPose;
  const btConvexShape* second;
  btTransform secondPose;
  bool answers;    // exact here, or the general query's to take
  int points = 1;  // at least this many at once
  btScalar tolerance = btScalar(1e-3);
};

contact::Manifold run(const Case& c, bool& answered) {
  contact::Manifold m;
  const bool coinFirst = c.first->getShapeType() == CYLINDER_SHAPE_PROXYTYPE;
  const bool coinSecond = c.second->getShapeType() == CYLINDER_SHAPE_PROXYTYPE;
  if (coinFirst && coinSecond)
    answered = contact::coinAgainstCoin(*static_cast<const btCylinderShape*>(c.first), c.firstPose,
                                        *static_cast<const btCylinderShape*>(c.second), c.secondPose, kReach, m);
  else if (coinFirst)
    answered = contact::coinAgainstBox(*static_cast<const btCylinderShape*>(c.first), c.firstPose,
                                       *static_cast<const btBoxShape*>(c.second), c.secondPose, kReach, true, m);
  else
    answered = contact::coinAgainstBox(*static_cast<const btCylinderShape*>(c.second), c.secondPose,
                                       *static_cast<const btBoxShape*>(c.first), c.firstPose, kReach, false, m);
  return m;
}

// Every answer matches the query: the deepest point is its distance, the
// normal its normal, every point lies on both surfaces (the second's point,
// and the first's one depth along the normal), none is beyond the reach.
void check(const Case& c) {
  SCOPED_TRACE(c.name);
  bool answered = false;
  const contact::Manifold m = run(c, answered);
  const Truth t = query(*c.first, c.firstPose, *c.second, c.secondPose);
  ASSERT_EQ(answered, c.answers);
  if (!answered) return;
  if (t.distance >= kReach) {
    EXPECT_EQ(m.count, 0);
    return;
  }
  ASSERT_GE(m.count, c.points);
  btScalar deepest = BT_LARGE_FLOAT;
  for (int i = 0; i < m.count; ++i) {
    EXPECT_LT(m.depth[i], kReach);
    EXPECT_GE(m.depth[i], t.distance - c.tolerance) << "point " << i << " deeper than the shapes";
    deepest = btMin(deepest, m.depth[i]);
    const btVector3 onFirst = m.onSecond[i] + m.normal * m.depth[i];
    EXPECT_NEAR(offSurface(*c.second, c.secondPose, m.onSecond[i]), 0, c.tolerance) << i;
    EXPECT_NEAR(offSurface(*c.first, c.firstPose, onFirst), 0, c.tolerance) << i;
  }
  EXPECT_NEAR(deepest, t.distance, c.tolerance);
  EXPECT_GT(m.normal.dot(t.normal), btScalar(0.999));
}

TEST(CoinContact, CoinOnABoxFaceMatchesTheDistanceQuery) {
  const Shapes s;
  const btTransform table = pose(0, -0.25, 0);
  const btTransform pusher = pose(-1, 0.25, 0);  // front face at x = 1, top at 0.8
  const btTransform turned = pose(-1, 0.25, 0, {0, 1, 0}, 15);
  const std::vector<Case> cases = {
      {"flat, resting", &s.coin, pose(2.3, 0.06, -1.7, {1, 0, 0}, 0, 40), &s.table, table, true, 3},
      {"flat, a little above", &s.coin, pose(2.3, 0.09, -1.7), &s.table, table, true, 3},
      {"flat, sunk", &s.coin, pose(2.3, 0.05, -1.7, {1, 0, 0}, 0, 10), &s.table, table, true, 3},
      {"nearly flat", &s.coin, pose(1, touchingHeight(0.8) + 0.005, 1, {1, 0, 1}, 0.8), &s.table, table, true, 3,
       btScalar(4e-3)},
      {"tilted a little", &s.coin, pose(1, touchingHeight(2), 1, {1, 0, 0}, 2), &s.table, table, true, 3},
      {"resting on its rim", &s.coin, pose(-3, touchingHeight(10), 2, {1, 0, 1}, 10, 70), &s.table, table, true},
      {"tilted, just above", &s.coin, pose(-3, touchingHeight(35) + 0.02, 2, {0, 0, 1}, 35), &s.table, table, true},
      {"on edge", &s.coin, pose(4, 0.5, 3, {1, 0, 0}, 90, 25), &s.table, table, true, 2},
      {"on edge, sunk", &s.coin, pose(4, 0.48, 3, {0, 0, 1}, 90), &s.table, table, true, 2},
      {"leaning, sunk", &s.coin, pose(-5, touchingHeight(70) - 0.015, -3, {1, 0, 0}, 70), &s.table, table, true},
      {"flat, beyond the reach", &s.coin, pose(2.3, 0.14, -1.7), &s.table, table, true, 0},
      {"table first", &s.table, table, &s.coin, pose(2.3, 0.055, -1.7, {0, 0, 1}, 5), true},
      {"flat against the pusher's front", &s.coin, pose(1.52, 0.06, 0.4), &s.pusher, pusher, true, 2},
      {"face to the pusher's front", &s.coin, pose(1.07, 0.25, 0, {0, 0, 1}, 90), &s.pusher, pusher, true, 3},
      {"on a turned pusher's top", &s.coin, pose(-1, 0.865, 0.3, {1, 0, 0}, 0, 30), &s.pusher, turned, true, 3},
      {"pusher first", &s.pusher, pusher, &s.coin, pose(1.5, 0.06, 0.4, {1, 0, 0}, 3), true},
      // Near an edge of the box, or inside it, the nearest feature may be
      // the rounded edge: the general query's.
      {"near the table's edge", &s.coin, pose(7.8, 0.06, 0), &s.table, table, false},
      {"over the pusher's top edge", &s.coin, pose(0.9, 0.86, 0), &s.pusher, pusher, false},
      {"inside the pusher", &s.coin, pose(-1.5, 0.06, 0), &s.pusher, pusher, false},
  };
  for (const Case& c : cases) check(c);
}

TEST(CoinContact, CoinOnACoinMatchesTheDistanceQuery) {
  const Shapes s;
  const btCylinderShape* coin = &s.coin;
  const btTransform below = pose(0.3, 0.06, -0.2, {1, 0, 0}, 0, 20);
  const std::vector<Case> cases = {
      {"stacked", coin, pose(0.3, 0.18, -0.2), coin, below, true, 3},
      {"stacked with a gap", coin, pose(0.3, 0.2, -0.2, {1, 0, 0}, 0, 45), coin, below, true, 3},
      {"stacked, overlapping", coin, pose(0.3, 0.17, -0.2), coin, below, true, 3},
      {"a little off centre", coin, pose(0.4, 0.18, -0.2, {1, 0, 0}, 0, 5), coin, below, true, 3},
      {"half off", coin, pose(0.6, 0.2, -0.2), coin, below, true, 4},
      {"barely over", coin, pose(0.3, 0.18, 0.6), coin, below, true, 4},
      {"stacked, nearly flat", coin, pose(0.2, 0.18 + 0.004, -0.2, {0, 0, 1}, 0.5), coin, below, true, 3,
       btScalar(4e-3)},
      {"tilted on it", coin, pose(0.3, 0.12 + touchingHeight(12), -0.35, {1, 0, 0}, 12), coin, below, true},
      {"tilted above it", coin, pose(0.2, 0.15 + touchingHeight(25), -0.2, {0, 0, 1}, 25), coin, below, true},
      {"on edge on it", coin, pose(0.3, 0.62, -0.2, {1, 0, 0}, 90, 30), coin, below, true, 2},
      {"upper one second", coin, below, coin, pose(0.35, 0.175, -0.2), true, 3},
      {"on a tilted one", coin, pose(0.3, 0.235, -0.2), coin, pose(0.3, 0.06, -0.2, {1, 0, 0}, 6), true},
      {"beyond the reach", coin, pose(0.3, 0.26, -0.2), coin, below, true, 0},
      {"tilted, its rim past the other's", coin, pose(0.5, 0.418, -0.2, {0, 0, 1}, -30), coin, below, true},
  };
  for (const Case& c : cases) check(c);
}

// The first pose moved along `way` until the query parts the shapes by
// `distance`: cases that stay within the reach however the poses are
// written.
btTransform movedTo(btScalar distance, btTransform first, const btVector3& way, const btConvexShape& a,
                    const btConvexShape& b, const btTransform& second) {
  const btVector3 start = first.getOrigin();
  const btVector3 u = way.normalized();
  btScalar near = -0.5;
  btScalar far = 0.5;
  for (int i = 0; i < 40; ++i) {
    const btScalar mid = (near + far) / 2;
    first.setOrigin(start + u * mid);
    (query(a, first, b, second).distance < distance ? near : far) = mid;
  }
  first.setOrigin(start + u * near);
  return first;
}

// No cap holds the nearest points: rim against rim, rim against side wall,
// side wall against side wall.
TEST(CoinContact, CoinsRimToRimMatchTheDistanceQuery) {
  const Shapes s;
  const btCylinderShape* coin = &s.coin;
  const btTransform below = pose(0.3, 0.06, -0.2, {1, 0, 0}, 0, 20);
  const btTransform standing = pose(0.3, 0.5, -0.2, {1, 0, 0}, 90);
  const btVector3 x(1, 0, 0);
  const auto beside = [&](btScalar d, const btTransform& t, const btVector3& way = {1, 0, 0},
                          const btTransform& other = pose(0.3, 0.06, -0.2, {1, 0, 0}, 0, 20)) {
    return movedTo(d, t, way, *coin, *coin, other);
  };
  const std::vector<Case> cases = {
      {"side by side", coin, beside(0, pose(1.3, 0.06, -0.2)), coin, below, true},
      {"side by side, a gap", coin, beside(0.03, pose(1.3, 0.07, -0.1, {0, 0, 1}, 4, 30)), coin, below, true},
      {"side by side, one higher", coin, beside(-0.01, pose(1.3, 0.12, -0.2)), coin, below, true},
      {"a layer up, past its rim", coin, beside(0.01, pose(1.35, 0.22, -0.2), {1, 1, 0}), coin, below, true},
      {"tilted, past its rim", coin, beside(-0.005, pose(1.3, 0.3, -0.2, {0, 0, 1}, 20), {1, 1, 0}), coin, below, true},
      {"tilted away, past its rim", coin, beside(0.01, pose(1.3, 0.3, -0.2, {0, 0, 1}, -25), {1, 1, 0}), coin, below,
       true},
      {"rims crossing", coin,
       beside(0.02, pose(1.1, 0.3, 0.4, {1, 0, 1}, 40), {1, 1, 1}, pose(0.3, 0.06, -0.2, {1, 0, -1}, 20)), coin,
       pose(0.3, 0.06, -0.2, {1, 0, -1}, 20), true},
      {"leaning on its rim", coin, beside(-0.005, pose(1.3, 0.45, -0.2, {0, 0, 1}, 60)), coin, below, true},
      {"on edge, side to side", coin, beside(0, pose(1.3, 0.5, -0.2, {1, 0, 0}, 90), x, standing), coin, standing,
       true},
      {"on edge beside one flat", coin, beside(0.005, pose(1.3, 0.5, -0.2, {1, 0, 0}, 90, 90)), coin, below, true},
      {"on edge, rims crossed", coin, beside(0.01, pose(1.0, 0.5, 0.5, {0, 0, 1}, 90), {1, 0, 1}, standing), coin,
       standing, true},
      {"on edge across one on edge", coin, beside(-0.005, pose(0.3, 1.5, -0.2, {0, 0, 1}, 90), {0, 1, 0}, standing),
       coin, standing, true},
      {"the tilted one second", coin, below, coin,
       movedTo(-0.01, pose(1.3, 0.13, -0.2, {0, 0, 1}, 15), x, *coin, *coin, below), true},
      {"neighbours beyond the reach", coin, pose(1.4, 0.08, -0.2, {0, 0, 1}, 10), coin, below, true, 0},
      // Cores through each other: the penetration query's.
      {"rims through each other", coin, pose(1.25, 0.06, -0.2), coin, below, false},
  };
  for (const Case& c : cases) check(c);
}

// Bullet's manifold keeps a point while the new one lands within the
// breaking distance of it on the first body: a coin resting flat must give
// the same points on the next substep, having slid and turned a little.
TEST(CoinContact, FlatCoinsGiveTheSamePointsFromSubstepToSubstep) {
  const Shapes s;
  const btTransform table = pose(0, -0.25, 0);
  const btTransform below = pose(0.3, 0.06, -0.2, {1, 0, 0}, 0, 20);
  struct Move {
    const char* name;
    btTransform before;
    btTransform after;
    const btConvexShape* second;
    btTransform secondPose;
  };
  const std::vector<Move> moves = {
      {"on the table", pose(1, 0.06, 1, {1, 0, 0}, 0, 10), pose(1.02, 0.059, 1.01, {0, 1, 0}, 0.5, 12), &s.table,
       table},
      {"on a coin", pose(0.35, 0.18, -0.2, {1, 0, 0}, 0, 50), pose(0.36, 0.181, -0.19, {1, 0, 0}, 0.4, 52), &s.coin,
       below},
  };
  for (const Move& mv : moves) {
    SCOPED_TRACE(mv.name);
    std::vector<btVector3> kept;
    for (const btTransform& t : {mv.before, mv.after}) {
      bool answered = false;
      const contact::Manifold m = run(Case{mv.name, &s.coin, t, mv.second, mv.secondPose, true}, answered);
      ASSERT_TRUE(answered);
      ASSERT_EQ(m.count, 3);
      std::vector<btVector3> local;
      for (int i = 0; i < m.count; ++i) local.push_back(t.invXform(m.onSecond[i] + m.normal * m.depth[i]));
      if (kept.empty()) {
        kept = local;
        continue;
      }
      for (int i = 0; i < m.count; ++i) {
        btScalar nearest = BT_LARGE_FLOAT;
        for (const btVector3& k : kept) nearest = btMin(nearest, (k - local[i]).length());
        EXPECT_LT(nearest, kReach) << "point " << i << " would start without its impulse";
      }
    }
  }
}

// A flat coin rests on its few points only if its centre lies over the
// polygon they span, well inside each side of it: else it would tip over
// one side and rock from substep to substep.
TEST(CoinContact, AFlatCoinsPointsHoldItsCentre) {
  const Shapes s;
  const btTransform table = pose(0, -0.25, 0);
  const btTransform below = pose(0.3, 0.06, -0.2, {1, 0, 0}, 0, 20);
  const std::vector<Case> cases = {
      {"on the table", &s.coin, pose(1, 0.06, 1, {1, 0, 0}, 0, 10), &s.table, table, true},
      {"nearly flat on the table", &s.coin, pose(1, 0.062, 1, {1, 0, 1}, 0.8, 70), &s.table, table, true},
      {"stacked", &s.coin, pose(0.3, 0.18, -0.2, {1, 0, 0}, 0, 50), &s.coin, below, true},
      {"stacked off centre", &s.coin, pose(0.52, 0.18, -0.1, {1, 0, 0}, 0, 80), &s.coin, below, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool answered = false;
    const contact::Manifold m = run(c, answered);
    ASSERT_TRUE(answered);
    ASSERT_GE(m.count, 3);
    const btVector3 centre = c.firstPose.getOrigin();
    for (int i = 0; i < m.count; ++i) {
      const btVector3& p = m.onSecond[i];
      const btVector3 side = m.onSecond[(i + 1) % m.count] - p;
      const btVector3 inward = m.normal.cross(side).normalized();
      EXPECT_GT(inward.dot(centre - p), btScalar(0.1)) << "side " << i;
    }
  }
}

// The coin pairs' separation test in lanes gives the loop's answer bit for
// bit wherever the answer is close: coins about a reach apart in every
// direction and tilt, besides the plain cases (one centre, crossed coins,
// coins at the slack exactly).
TEST(CoinSeparation, TheLanesPartTheCoinsTheLoopParts) {
  const Shapes s;
  const btScalar slack = kReach + btScalar(1e-3);
  std::mt19937 random(5);
  std::uniform_real_distribution<btScalar> unit(-1, 1);
  std::vector<std::pair<btTransform, btTransform>> poses = {
      {pose(0, 0, 0), pose(0, 0, 0)},
      {pose(0, 0, 0), pose(0, 0, 0, {1, 0, 0}, 90)},
      {pose(0, 0, 0), pose(0, 0.12 + slack, 0)},
      {pose(0, 0, 0), pose(1 + slack, 0, 0)},
      {pose(0, 0, 0), pose(0.7, 0.7, 0, {0, 0, 1}, 45)},
  };
  for (int i = 0; i < 20000; ++i) {
    const btVector3 way = btVector3(unit(random), unit(random), unit(random)).normalized();
    const btScalar apart = btScalar(0.12) + (btScalar(1) + unit(random)) * btScalar(0.5);
    poses.emplace_back(pose(0, 0, 0, btVector3(unit(random), 0, unit(random)), 40 * unit(random), 180 * unit(random)),
                       pose(way.x() * apart, way.y() * apart, way.z() * apart,
                            btVector3(unit(random), unit(random), unit(random)), 90 * unit(random)));
  }
  int parted = 0;
  for (const auto& [a, b] : poses) {
    const bool loop = coinsParted(s.coin, a, s.coin, b, slack, false);
    ASSERT_EQ(coinsParted(s.coin, a, s.coin, b, slack, true), loop)
        << "at (" << b.getOrigin().x() << ", " << b.getOrigin().y() << ", " << b.getOrigin().z() << ")";
    parted += loop;
  }
  // Both answers were met often.
  EXPECT_GT(parted, 2000);
  EXPECT_LT(parted, 18000);
}

}  // namespace
}  // namespace tv
