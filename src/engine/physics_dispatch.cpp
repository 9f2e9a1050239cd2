// The single-thread world's pass over the broadphase's pairs. A pile's pairs
// are many and their bodies, shapes and algorithms lie scattered in memory:
// Bullet's pass waits on each of them in turn, and that waiting was about a
// sixth of a pushed pile's collision time. This pass takes the pairs in the same
// order and through the same near callback (Bullet's default one written out
// here), so every contact comes out as before, and asks the memory for the
// coming pairs' bodies ahead of time.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btPoolAllocator.h>

#include "engine/physics_bullet.h"

namespace tv {

namespace {

// The chain the near callback follows, a level at a time: a pair's two
// proxies and algorithm, then the bodies the proxies point at and a coin
// pair's manifold count, then the bodies' shapes and the manifold's points
// (this many pairs ahead).
constexpr int kShapesAhead = 2;

// The lines of each the near callback and the coin pairs read: a shape's
// size and margin; a coin pair's shapes' outlines.
constexpr int kShapeLines = 2;
constexpr int kAlgorithmLines = 3;

void askShape(const btBroadphaseProxy* proxy) {
  askForLines<false>(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getCollisionShape(), kShapeLines);
}

// Bullet's default near callback, the same calls in the same order, made
// here where the pass can have them inline instead of through a pointer.
void nearBullets(btBroadphasePair& pair, PrefetchingDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!dispatcher.needsCollision(a, b)) return;
  const btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
  const btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm) pair.m_algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&wa, &wb);
  if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    pair.m_algorithm->processCollision(&wa, &wb, info, &result);
    return;
  }
  const btScalar toi = pair.m_algorithm->calculateTimeOfImpact(a, b, info, &result);
  if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
}

// The near callback over `n` pairs in their order, `at(i)` the i-th, each
// pair's memory asked for ahead along the chain the callback follows.
template <class PairAt>
void nearEach(PrefetchingDispatcher& dispatcher, const btDispatcherInfo& info, int n, PairAt at) {
  const btNearCallback nearCallback = dispatcher.getNearCallback();
  const bool bullets = nearCallback == btCollisionDispatcher::defaultNearCallback;
  // A coin pair's manifold, by the pair's place modulo the ring's size, from
  // when its bodies are asked for until its points are.
  const btPersistentManifold* coinManifolds[kPairBodiesAhead] = {};
  static_assert(kShapesAhead < kPairBodiesAhead);
  for (int i = 0; i < n; ++i) {
    if (i + kPairProxiesAhead < n) {
      const btBroadphasePair& p = at(i + kPairProxiesAhead);
      askForPairProxies(p);
      if (p.m_algorithm) askForLines<false>(p.m_algorithm, kAlgorithmLines);
    }
    if (i + kPairBodiesAhead < n) {
      const btBroadphasePair& p = at(i + kPairBodiesAhead);
      askForPairBodies(p);
      const btPersistentManifold* m = coinPairManifold(p.m_algorithm);
      if (m) askForManifoldCount(m);
      coinManifolds[(i + kPairBodiesAhead) % kPairBodiesAhead] = m;
    }
    if (i + kShapesAhead < n) {
      const btBroadphasePair& p = at(i + kShapesAhead);
      askShape(p.m_pProxy0);
      askShape(p.m_pProxy1);
      if (const btPersistentManifold* m = coinManifolds[(i + kShapesAhead) % kPairBodiesAhead])
        askForManifoldPoints(*m);
    }
    if (bullets)
      nearBullets(at(i), dispatcher, info);
    else
      nearCallback(at(i), dispatcher, info);
  }
}

}  // namespace

void PrefetchingDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                                      btDispatcher* dispatcher) {
  auto* hashed = dynamic_cast<btHashedOverlappingPairCache*>(cache);
  if (!hashed || info.m_deterministicOverlappingPairs) {
    btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
    return;
  }
  // Bullet's pass drops the pairs its callback asks it to; the near callback
  // never does, so the array stands still while it is walked.
  btBroadphasePairArray& pairs = hashed->getOverlappingPairArray();
  nearEach(*this, info, pairs.size(), [&pairs](int i) -> btBroadphasePair& { return pairs[i]; });
}

void PrefetchingDispatcher::dispatchPairs(const std::vector<btBroadphasePair*>& pairs, const btDispatcherInfo& info) {
  nearEach(*this, info, int(pairs.size()), [&pairs](int i) -> btBroadphasePair& { return *pairs[std::size_t(i)]; });
}

void* PrefetchingDispatcher::allocateCollisionAlgorithm(int size) {
  ++algorithmsMade_;
  if (m_collisionAlgorithmPoolAllocator->getFreeCount() == 0) ++heap_;
  return btCollisionDispatcher::allocateCollisionAlgorithm(size);
}

void PrefetchingDispatcher::freeCollisionAlgorithm(void* ptr) {
  ++algorithmsGone_;
  btCollisionDispatcher::freeCollisionAlgorithm(ptr);
}

btPersistentManifold* PrefetchingDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
  ++manifoldsMade_;
  if (m_persistentManifoldPoolAllocator->getFreeCount() == 0) ++heap_;
  return btCollisionDispatcher::getNewManifold(b0, b1);
}

void PrefetchingDispatcher::addTotals(ContactCounts& c) const {
  c.pairsMade = algorithmsMade_;
  c.pairsGone = algorithmsGone_;
  c.manifoldsMade = manifoldsMade_;
  c.heapAllocations = heap_;
}

ContactCounts countContacts(btDiscreteDynamicsWorld& world) {
  ContactCounts c;
  c.pairs = world.getPairCache()->getNumOverlappingPairs();
  btDispatcher& d = *world.getDispatcher();
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const int n = d.getManifoldByIndexInternal(i)->getNumContacts();
    c.points += n;
    c.touching += n > 0;
  }
  // The last substep's islands, sorted by their id.
  btUnionFind& islands = world.getSimulationIslandManager()->getUnionFind();
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  int last = -1;
  for (int i = 0; i < islands.getNumElements(); ++i) {
    const btElement& e = islands.getElement(i);
    if (e.m_sz < 0 || e.m_sz >= objects.size() || !objects[e.m_sz]->isActive()) continue;
    if (e.m_id != last) ++c.islands;
    last = e.m_id;
  }
  return c;
}

}  // namespace tv
