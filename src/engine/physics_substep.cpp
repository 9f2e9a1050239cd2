// A substep that keeps the contacts the last search found. Finding contacts
// (the bounds, the broadphase, the pass over its pairs, the coin contacts
// and the manifolds' points) was about two fifths of a pushed pile's step.
// Between searches the manifolds stay as they are and only their points
// follow the bodies, in Bullet's own refresh: each point moves with its two
// bodies, its separation along its normal is measured anew, and a point the
// bodies have parted or slid away from is dropped. A search finds points
// while the bodies are up to the contact threshold apart; a pair whose
// bodies may have closed by more than half of that since (a falling or
// tumbling coin, the pusher's face against a coin) is searched again, so
// no contact that begins between searches is missed. Fast bodies keep
// their swept contacts every substep.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include "engine/physics_bullet.h"

namespace tv {

namespace {

// The most a point at unit distance from the centre moves when the basis
// turns from `a` to `b`: the largest stretch of b - a, bounded by its
// Frobenius norm.
btScalar turnBound(const btMatrix3x3& a, const btMatrix3x3& b) {
  btScalar sum = 0;
  for (int r = 0; r < 3; ++r) sum += (b[r] - a[r]).length2();
  return btSqrt(sum);
}

// The refresh walks the manifolds in the dispatcher's order, and each lies
// wherever its pool put it: half of the refresh's time was the first read
// of a manifold's points. Its count and bodies are asked for first, then,
// with the count known, the lines its points fill and its bodies' poses.
constexpr int kManifoldsAhead = 8;
constexpr int kPointsAhead = 4;

void askForPointsAndBodies(const btPersistentManifold& m) {
  askForManifoldPoints(m);
  // A body's pose and activation state lie in its first four lines.
  askForLines<false>(m.getBody0(), 4);
  askForLines<false>(m.getBody1(), 4);
}

// How far ahead the boxes' pass asks for a body, then its shape and
// proxy, then the proxy's leaf in the tree.
constexpr int kBoxBodiesAhead = 8;
constexpr int kBoxShapesAhead = 4;
constexpr int kBoxLeavesAhead = 2;
// A body's poses, shape and proxy lie in its first five lines.
constexpr int kBoxBodyLines = 5;

void askForShapeAndProxy(const btCollisionObject& o) {
  askForLines<false>(o.getCollisionShape(), 2);
  if (const btBroadphaseProxy* proxy = o.getBroadphaseHandle()) askForLines<false>(proxy, 2);
}

void askForLeaf(const btCollisionObject& o) {
  const auto* proxy = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle());
  if (proxy && proxy->leaf) askForLines<true>(proxy->leaf, 1);
}

}  // namespace

void SweptWorld::internalSingleStepSimulation(btScalar timeStep) {
  if (search_) {
    noteSearchedPoses();
    btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
    return;
  }
  if (m_internalPreTickCallback) (*m_internalPreTickCallback)(this, timeStep);
  predictUnconstraintMotion(timeStep);
  btDispatcherInfo& info = getDispatchInfo();
  info.m_timeStep = timeStep;
  info.m_stepCount = 0;
  info.m_debugDraw = getDebugDrawer();
  // The swept contacts are the last substep's and are made anew below: only
  // the pairs' manifolds follow the bodies, as a search's pass does.
  releasePredictiveContacts();
  refreshContacts();
  createPredictiveContacts(timeStep);
  // The tree keeps up with the bodies for the sweeps, the wheels' rays and
  // the queries between steps; the pairs it adds are searched below.
  updateAabbs();
  measureMotion();
  searchClosedPairs();
  calculateSimulationIslands();
  getSolverInfo().m_timeStep = timeStep;
  solveConstraints(getSolverInfo());
  integrateTransforms(timeStep);
  updateActions(timeStep);
  updateActivationState(timeStep);
  if (m_internalTickCallback) (*m_internalTickCallback)(this, timeStep);
}

// Bullet's pass over the bodies' boxes, in its order, each body's box made
// by Bullet's own update. The bodies, their shapes, their proxies and the
// tree's leaves lie scattered in memory, and the update waited on each in
// turn: the shape's first read was most of the update's time on the game's
// table. They are asked for ahead, a level of that chain at a time.
void SweptWorld::updateAabbs() {
  const int n = m_collisionObjects.size();
  const btCollisionObjectArray& objects = m_collisionObjects;
  // A tree's proxies hold their leaves.
  const bool tree = dynamic_cast<const btDbvtBroadphase*>(getBroadphase()) != nullptr;
  for (int i = 0; i < n; ++i) {
    if (i + kBoxBodiesAhead < n) askForLines<false>(objects[i + kBoxBodiesAhead], kBoxBodyLines);
    if (i + kBoxShapesAhead < n) askForShapeAndProxy(*objects[i + kBoxShapesAhead]);
    if (tree && i + kBoxLeavesAhead < n) askForLeaf(*objects[i + kBoxLeavesAhead]);
    btCollisionObject* o = objects[i];
    if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
  }
}

void SweptWorld::noteSearchedPoses() {
  const int n = m_collisionObjects.size();
  searched_.resize(std::size_t(n));
  reach_.resize(std::size_t(n));
  motion_.resize(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const btCollisionObject* o = m_collisionObjects[i];
    searched_[std::size_t(i)] = o->getWorldTransform();
    btScalar reach = 0;
    if (!o->isStaticObject()) {
      btVector3 centre;
      btScalar radius;
      o->getCollisionShape()->getBoundingSphere(centre, radius);
      reach = centre.length() + radius;
    }
    reach_[std::size_t(i)] = reach;
  }
}

void SweptWorld::measureMotion() {
  const int n = std::min(m_collisionObjects.size(), int(searched_.size()));
  for (int i = 0; i < n; ++i) {
    const btCollisionObject* o = m_collisionObjects[i];
    Motion& m = motion_[std::size_t(i)];
    if (o->isStaticObject()) {
      m = Motion{btVector3(0, 0, 0), 0};
      continue;
    }
    // A dynamic body ends the substep where its prediction put it, give or
    // take what the solve changes; a kinematic one is already there.
    const btTransform& end = o->isKinematicObject() ? o->getWorldTransform() : o->getInterpolationWorldTransform();
    const btTransform& from = searched_[std::size_t(i)];
    m.moved = end.getOrigin() - from.getOrigin();
    m.turned = reach_[std::size_t(i)] * turnBound(from.getBasis(), end.getBasis());
  }
}

void SweptWorld::refreshContacts() {
  btDispatcher* dispatcher = getDispatcher();
  const int n = dispatcher->getNumManifolds();
  // A callback on every point kept is Bullet's to make.
  const bool own = !gContactProcessedCallback;
  btPersistentManifold** manifolds = dispatcher->getInternalManifoldPointer();
  for (int i = 0; i < n; ++i) {
    if (i + kManifoldsAhead < n) askForManifoldCount(manifolds[i + kManifoldsAhead]);
    if (i + kPointsAhead < n) askForPointsAndBodies(*manifolds[i + kPointsAhead]);
    btPersistentManifold* m = manifolds[i];
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    // A search passes over a pair of which neither body is awake.
    if (!a->isActive() && !b->isActive()) continue;
    if (own)
      refreshManifoldPoints(*m, a->getWorldTransform(), b->getWorldTransform(), m->getContactBreakingThreshold());
    else
      m->refreshContactPoints(a->getWorldTransform(), b->getWorldTransform());
  }
}

void SweptWorld::searchClosedPairs() {
  auto* dispatcher = static_cast<btCollisionDispatcher*>(getDispatcher());
  btOverlappingPairCache* cache = getBroadphase()->getOverlappingPairCache();
  btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  const int n = cache->getNumOverlappingPairs();
  const int known = int(motion_.size());
  // The pairs to search are chosen first and then searched in their order:
  // the choice only reads the motions, and a search changes no other pair.
  closed_.clear();
  for (int i = 0; i < n; ++i) {
    btBroadphasePair& pair = pairs[i];
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const int ia = a->getWorldArrayIndex();
    const int ib = b->getWorldArrayIndex();
    // A pair the tree has just made was never searched.
    bool search = !pair.m_algorithm || ia >= known || ib >= known;
    if (!search) {
      const Motion& ma = motion_[std::size_t(ia)];
      const Motion& mb = motion_[std::size_t(ib)];
      const btScalar left = slack_ - ma.turned - mb.turned;
      search = left < 0 || (ma.moved - mb.moved).length2() > left * left;
    }
    if (search) closed_.push_back(&pair);
  }
  const btDispatcherInfo& info = getDispatchInfo();
  if (auto* ours = dynamic_cast<PrefetchingDispatcher*>(dispatcher)) {
    ours->dispatchPairs(closed_, info);
    return;
  }
  const btNearCallback nearCallback = dispatcher->getNearCallback();
  for (btBroadphasePair* pair : closed_) nearCallback(*pair, *dispatcher, info);
}

}  // namespace tv
