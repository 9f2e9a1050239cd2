#pragma once
// The single-thread world's pair cache (physics_broadphase.cpp). Private to
// the engine, like physics_bullet.h.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <vector>

namespace tv {

// Bullet's hashed pair cache, taking the pairs the AABB tree reports in
// batches. Every body whose box leaves its place in the tree asks the tree
// for all it overlaps, and nearly every pair it reports is one the cache
// already holds: in a pushed pile, where every coin moves, that is tens of
// thousands of look-ups a substep, each waiting on a random line of the hash
// table and another of the pair array. Held back until the cache is next
// read, they are looked up with those lines asked for a few pairs ahead; the
// new pairs are added in the order they came, so the cache ends as Bullet's.
class BatchedPairCache final : public btHashedOverlappingPairCache {
 public:
  // The pair is added by the next call of any other kind; until then there
  // is none to return. The tree, the only caller, does not read it.
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;

  void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  btBroadphasePair* getOverlappingPairArrayPtr() override;
  const btBroadphasePair* getOverlappingPairArrayPtr() const override;
  btBroadphasePairArray& getOverlappingPairArray() override;
  const btBroadphasePairArray& getOverlappingPairArray() const;
  void cleanOverlappingPair(btBroadphasePair& pair, btDispatcher* dispatcher) override;
  int getNumOverlappingPairs() const override;
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setOverlapFilterCallback(btOverlapFilterCallback* callback) override;
  void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher) override;
  void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                  const btDispatcherInfo& info) override;
  btBroadphasePair* findPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
  void sortOverlappingPairs(btDispatcher* dispatcher) override;

  // The proxies the cache holds a pair of with this one, the reports held
  // back added first, in no order.
  const std::vector<const btBroadphaseProxy*>& partnersOf(const btBroadphaseProxy& proxy) const;

 private:
  struct Report {
    btBroadphaseProxy* first;  // the lower id
    btBroadphaseProxy* second;
    unsigned hash;
  };

  void settle() const { const_cast<BatchedPairCache*>(this)->addReported(); }
  void addReported();
  void ask(const Report& r) const;
  void link(const btBroadphaseProxy& a, const btBroadphaseProxy& b);
  void unlink(const btBroadphaseProxy& a, const btBroadphaseProxy& b);
  void relink();

  std::vector<Report> reported_;
  std::vector<std::vector<const btBroadphaseProxy*>> partners_;  // by the proxies' ids
};

// Bullet's AABB tree, whose moved boxes ask it for what they overlap by a
// walk of its own: a pushed pile moves a third of its boxes out of their
// places every substep, each asking both of the tree's sets, and Bullet's
// walk carries pairs of nodes on its stack where one side is always the
// moved box. The same nodes are tried in the same order, so the same pairs
// are reported in the same order.
//
// Rays and swept bodies walk it as Bullet's do, a node's box widened by the
// swept shape's and tested against the ray, but a node the ray's whole
// segment stays clear of is passed over before that test: the fast bodies'
// short sweeps were two fifths of the sweeps' cost on the game's table.
//
// A moving box that leaves its place gets one reaching ahead along its last
// move by `lead` such moves, so that a box driven along leaves it every few
// substeps instead of every one.
//
// A body swept through nothing but its own place (a coin falling below the
// table, most of a pushed pile's sweeps) is handed no other box: with a pair
// cache that knows each box's pairs, such a sweep's walks are left out.
class QueryingTree final : public btDbvtBroadphase {
 public:
  QueryingTree(btOverlappingPairCache* pairs, btScalar lead);
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin, const btVector3& aabbMax) override;

  // The body whose sweep the coming walks are, until the next call (null:
  // none). Its own box is handed to the sweep's callback as any other,
  // which passes it over; left out, it is missed by nothing.
  void sweeping(const btBroadphaseProxy* proxy) { sweeping_ = proxy; }

 private:
  // A segment's box widened by the swept shape's and float rounding.
  struct Segment {
    btDbvtVolume box;
    btScalar length;
  };
  bool moveLeaf(btDbvtProxy& proxy, const btVector3& aabbMin, const btVector3& aabbMax);
  void ask(const btDbvt& set, const btDbvtNode* leaf);
  bool sweptAlone(const Segment& segment, const btBroadphaseRayCallback& callback) const;
  void walkRay(const btDbvt& set, const btVector3& rayFrom, const Segment& segment, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin, const btVector3& aabbMax);

  btScalar lead_;
  const BatchedPairCache* pairs_;  // null where the cache is not one that keeps partners
  const btBroadphaseProxy* sweeping_ = nullptr;
  std::vector<const btDbvtNode*> stack_;
};

// The world widens a moving body's box by Bullet's own breaking distance,
// less than the distance at which this game keeps contacts: the shapes below
// widen theirs to half the threshold in all, so two bodies close enough for
// a contact always have overlapping boxes, whatever margin the tree keeps
// around them. The pad a coin adds to its own.
btScalar boxPad(btScalar threshold);

// A coin's shape with the box of the tilted cylinder itself: Bullet's is the
// box of the cylinder's box, which for a coin tilted about a diagonal stands
// up to 0.4 of its radius times the tilt's sine higher and lower, so in a
// pile many coins deep it reaches coins two and three layers up and down.
class TightCylinderShape final : public btCylinderShape {
 public:
  TightCylinderShape(btScalar threshold, const btVector3& halfExtents)
      : btCylinderShape(halfExtents), threshold_(threshold), pad_(boxPad(threshold)) {}
  btScalar getContactBreakingThreshold(btScalar) const override { return threshold_; }
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;

 private:
  btScalar threshold_;
  btScalar pad_;
};

// A box's shape, its box widened by half the threshold: the table, walls
// and other static boxes are put in the tree once, with their bare boxes,
// never widened by the world, and a box or two more a little wide costs
// nothing.
class PaddedBoxShape final : public btBoxShape {
 public:
  PaddedBoxShape(btScalar threshold, const btVector3& halfExtents)
      : btBoxShape(halfExtents), threshold_(threshold), pad_(threshold / 2) {}
  btScalar getContactBreakingThreshold(btScalar) const override { return threshold_; }
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;

 private:
  btScalar threshold_;
  btScalar pad_;
};

}  // namespace tv
