// The coins' boxes in the broadphase: the tilted cylinder's own, widened by
// the pad, never short of the shape and never wider than Bullet's box of the
// cylinder's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/physics_broadphase.h"

namespace tv {
namespace {

// A pair cache that writes down every pair the tree reports, in order.
class ReportLog final : public btHashedOverlappingPairCache {
 public:
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    reports.emplace_back(a->m_uniqueId, b->m_uniqueId);
    return btHashedOverlappingPairCache::addOverlappingPair(a, b);
  }
  std::vector<std::pair<int, int>> reports;
};

// Writes down every box a ray hands over, in order.
class RayLog final : public btBroadphaseRayCallback {
 public:
  RayLog(const btVector3& from, const btVector3& to, std::vector<int>& log) : log_(log) {
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
    for (int i = 0; i < 3; ++i) m_signs[i] = m_rayDirectionInverse[i] < 0;
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    log_.push_back(proxy->m_uniqueId);
    return true;
  }

 private:
  std::vector<int>& log_;
};

// What a tree made of the moves below: every report, the pairs it kept, and
// what rays and short sweeps across the crowd met.
struct TreeRun {
  std::vector<std::pair<int, int>> reports;
  std::vector<std::pair<int, int>> pairs;
  std::vector<int> rays;
};

void castRays(btDbvtBroadphase& tree, std::mt19937& random, std::vector<int>& log) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 200; ++i) {
    const btVector3 from(6 * unit(random), 2 * unit(random), 6 * unit(random));
    // Long rays and short sweeps of a small sphere, one straight down.
    const bool sweep = i % 2 == 1;
    btVector3 to = sweep ? from + btVector3(unit(random) - 0.5f, -unit(random), unit(random) - 0.5f) * 0.2f
                         : btVector3(6 * unit(random), 2 * unit(random), 6 * unit(random));
    if (i % 10 == 1) to = from - btVector3(0, 0.1f, 0);
    const btVector3 sphere = sweep ? btVector3(0.05f, 0.05f, 0.05f) : btVector3(0, 0, 0);
    RayLog ray(from, to, log);
    tree.rayTest(from, to, ray, -sphere, sphere);
    log.push_back(-1);
  }
}

// Boxes in a crowd, most moving a little each round (some leaving their
// place in the tree, some not), a few jumping far, a few still for long
// enough to go over to the tree's fixed set and then moving again.
TreeRun runTree(btDbvtBroadphase& tree, ReportLog& log) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<btBroadphaseProxy*> boxes;
  std::vector<btVector3> centres;
  const btVector3 half(0.5f, 0.08f, 0.5f);
  for (int i = 0; i < 300; ++i) {
    const btVector3 c(6 * unit(random), 2 * unit(random), 6 * unit(random));
    centres.push_back(c);
    boxes.push_back(tree.createProxy(c - half, c + half, CYLINDER_SHAPE_PROXYTYPE, nullptr, 1, -1, nullptr));
  }
  for (int round = 0; round < 60; ++round) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (i % 7 == std::size_t(round % 7) && round > 20 && round < 40) continue;  // resting a while
      btVector3& c = centres[i];
      if (unit(random) < 0.01f)
        c = btVector3(6 * unit(random), 2 * unit(random), 6 * unit(random));
      else
        c += btVector3(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f) * 0.04f;
      tree.setAabb(boxes[i], c - half, c + half, nullptr);
    }
    tree.calculateOverlappingPairs(nullptr);
  }
  TreeRun run;
  castRays(tree, random, run.rays);
  run.reports = log.reports;
  const btBroadphasePairArray& pairs = log.getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i)
    run.pairs.emplace_back(pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId);
  for (btBroadphaseProxy* b : boxes) tree.destroyProxy(b, nullptr);
  return run;
}

TEST(QueryingTree, ReportsBulletsPairsAndRayHitsInBulletsOrder) {
  ReportLog bulletsLog;
  btDbvtBroadphase bullets(&bulletsLog);
  ReportLog oursLog;
  QueryingTree ours(&oursLog, 0);
  const TreeRun expected = runTree(bullets, bulletsLog);
  const TreeRun got = runTree(ours, oursLog);
  ASSERT_GT(expected.reports.size(), 1000u);
  EXPECT_EQ(got.reports, expected.reports);
  EXPECT_EQ(got.pairs, expected.pairs);
  ASSERT_GT(expected.rays.size(), 600u);
  EXPECT_EQ(got.rays, expected.rays);
}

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

// Boxes driven along as the harvester drives pieces, with a little jitter:
// with a lead their places reach ahead, so they leave them less often, and
// every two boxes that overlap are still a pair.
TEST(QueryingTree, ABoxDrivenAlongLeavesItsPlaceLessOftenAndKeepsItsPairs) {
  struct Run {
    unsigned moves = 0;
    int missed = 0;
  };
  auto drive = [](btScalar lead) {
    btHashedOverlappingPairCache pairs;
    QueryingTree tree(&pairs, lead);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const btVector3 half(0.5f, 0.08f, 0.5f);
    std::vector<btBroadphaseProxy*> boxes;
    std::vector<btVector3> centres;
    for (int i = 0; i < 200; ++i) {
      centres.emplace_back(4 * unit(random), 0.5f * unit(random), 4 * unit(random));
      boxes.push_back(tree.createProxy(centres.back() - half, centres.back() + half, CYLINDER_SHAPE_PROXYTYPE, nullptr,
                                       1, -1, nullptr));
    }
    Run run;
    for (int round = 0; round < 40; ++round) {
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        centres[i] += btVector3(0.03f, 0, 0) + btVector3(unit(random) - 0.5f, 0, unit(random) - 0.5f) * 0.01f;
        tree.setAabb(boxes[i], centres[i] - half, centres[i] + half, nullptr);
      }
      run.moves += tree.m_updates_done;
      tree.calculateOverlappingPairs(nullptr);
      for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
          if (TestAabbAgainstAabb2(centres[i] - half, centres[i] + half, centres[j] - half, centres[j] + half) &&
              !pairs.findPair(boxes[i], boxes[j]))
            ++run.missed;
    }
    for (btBroadphaseProxy* b : boxes) tree.destroyProxy(b, nullptr);
    return run;
  };
  const Run square = drive(0);
  const Run ahead = drive(3);
  EXPECT_EQ(square.missed, 0);
  EXPECT_EQ(ahead.missed, 0);
  EXPECT_LT(ahead.moves * 2, square.moves);
}

// Every box's partners as the cache's pairs give them, by id, sorted.
std::vector<std::vector<int>> partnersInPairs(const BatchedPairCache& pairs,
                                              const std::vector<btBroadphaseProxy*>& boxes) {
  std::vector<std::vector<int>> out(boxes.size());
  const btBroadphasePairArray& array = pairs.getOverlappingPairArray();
  for (int p = 0; p < array.size(); ++p)
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (array[p].m_pProxy0 == boxes[i]) out[i].push_back(array[p].m_pProxy1->m_uniqueId);
      if (array[p].m_pProxy1 == boxes[i]) out[i].push_back(array[p].m_pProxy0->m_uniqueId);
    }
  for (auto& list : out) std::sort(list.begin(), list.end());
  return out;
}

std::vector<int> partnersKept(const BatchedPairCache& pairs, const btBroadphaseProxy& box) {
  std::vector<int> out;
  for (const btBroadphaseProxy* p : pairs.partnersOf(box)) out.push_back(p->m_uniqueId);
  std::sort(out.begin(), out.end());
  return out;
}

// A crowd of boxes moving about and some falling below it, alone or side
// by side, in a tree whose cache keeps each box's partners: they stay true
// as pairs come and go, and a short sweep the tree leaves out would have
// been handed nothing but the swept box itself.
TEST(QueryingTree, LeavesOutOnlySweepsThatMeetNothingButTheSweptBox) {
  BatchedPairCache pairs;
  QueryingTree tree(&pairs, 3);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const btVector3 half(0.5f, 0.08f, 0.5f);
  std::vector<btBroadphaseProxy*> boxes;
  std::vector<btVector3> centres;
  auto falling = [](std::size_t i) { return i % 8 == 0; };
  for (std::size_t i = 0; i < 240; ++i) {
    // The falling ones in twos a box and a half apart, the twos touching.
    const float slot = float(i / 16) * 2.5f + (i % 16 == 8 ? 0.9f : 0.0f);
    centres.push_back(falling(i) ? btVector3(slot, -2, 0)
                                 : btVector3(5 * unit(random), 1.5f * unit(random), 5 * unit(random)));
    boxes.push_back(
        tree.createProxy(centres[i] - half, centres[i] + half, CYLINDER_SHAPE_PROXYTYPE, nullptr, 1, -1, nullptr));
  }
  // A floor far below that a long sweep reaches before its box is a pair.
  const btVector3 floor(20, 0.5f, 2);
  btBroadphaseProxy* ground = tree.createProxy(btVector3(-1, -5, -1) - floor, btVector3(-1, -5, -1) + floor,
                                               BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, nullptr);
  int fallingLeftOut = 0;
  int fallingSweeps = 0;
  for (int round = 0; round < 40; ++round) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // The falling ones faster every round, the second of each two lagging.
      const float fall = 0.02f * float(round + 1) * (i % 16 == 8 ? 0.9f : 1.0f);
      const btVector3 move = falling(i)
                                 ? btVector3(0, -fall, 0)
                                 : btVector3(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f) * 0.06f;
      centres[i] += move;
      tree.setAabb(boxes[i], centres[i] - half, centres[i] + half, nullptr);
    }
    tree.calculateOverlappingPairs(nullptr);
    const auto expected = partnersInPairs(pairs, boxes);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << " box " << i);
      ASSERT_EQ(partnersKept(pairs, *boxes[i]), expected[i]);
      // A sphere of 0.05 swept from the centre a little way along its move,
      // every other round by a falling box a long way down.
      const btVector3 from = centres[i];
      const float down = round % 2 == 1 ? -3.0f : -0.04f;
      const btVector3 to = from + btVector3(0.01f, falling(i) ? down : 0.02f, -0.01f);
      const btVector3 sphere(0.05f, 0.05f, 0.05f);
      std::vector<int> walked;
      std::vector<int> leftOut;
      RayLog all(from, to, walked);
      tree.rayTest(from, to, all, -sphere, sphere);
      tree.sweeping(boxes[i]);
      RayLog ours(from, to, leftOut);
      tree.rayTest(from, to, ours, -sphere, sphere);
      tree.sweeping(nullptr);
      fallingSweeps += falling(i);
      if (leftOut.empty() && !walked.empty()) {
        fallingLeftOut += falling(i);
        EXPECT_EQ(walked, std::vector<int>{boxes[i]->m_uniqueId});
      } else {
        EXPECT_EQ(leftOut, walked);
      }
    }
  }
  // Each two falling boxes stay a pair, yet their short sweeps pass beside
  // each other: most of those are left out once the boxes have fallen clear.
  EXPECT_GT(fallingLeftOut * 8, fallingSweeps * 3);
  for (std::size_t i = 0; i < boxes.size(); i += 2) tree.destroyProxy(boxes[i], nullptr);
  tree.destroyProxy(ground, nullptr);
  std::vector<btBroadphaseProxy*> left;
  for (std::size_t i = 1; i < boxes.size(); i += 2) left.push_back(boxes[i]);
  const auto expected = partnersInPairs(pairs, left);
  for (std::size_t i = 0; i < left.size(); ++i)
    EXPECT_EQ(partnersKept(pairs, *left[i]), expected[i]) << "box " << i << " after half the boxes left";
  for (btBroadphaseProxy* b : left) tree.destroyProxy(b, nullptr);
}

}  // namespace
}  // namespace tv
