// Islands of the single-thread world. Bullet's island manager joins the
// bodies of every broadphase pair, then sorts the contact manifolds by
// island with a comparison that reads each manifold's bodies, and hands the
// solver its groups through a callback. A pushed pile is nearly one island,
// and that sort was about as costly as finding the islands. This pass does
// the same joins in the same order, sorts the manifolds with the same
// algorithm on island numbers read once, and hands the solver the same
// bodies and manifolds in the same groups and order, so every result is the
// same.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "engine/physics_bullet.h"
#include "engine/physics_quicksort.h"

namespace tv {

namespace {

// What the quicksort makes of its input follows from that input alone, and
// a substep that keeps the last one's contacts and islands hands it the
// same again: that is answered from the last sort, at the cost of a
// comparison (the manifolds' sort was about 2.4 % of a step's instructions
// on the game's table).
template <class T, class Less>
void bulletQuickSort(std::vector<T>& a, LastSort<T>& last, const Less& less) {
  if (a == last.input) {
    a = last.output;
    return;
  }
  last.input = a;
  bulletQuickSort(a, less, last.scratch);
  last.output = a;
}

// A pile's manifolds lie scattered in memory, their bodies at their far
// end: asked for this many manifolds ahead of the one at hand, the island
// pass no longer waits on each.
constexpr int kManifoldsAhead = 8;

bool pairsAZone(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getCollisionFlags() ^ b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
}

int islandOf(const btPersistentManifold* m) {
  const int tag0 = m->getBody0()->getIslandTag();
  return tag0 >= 0 ? tag0 : m->getBody1()->getIslandTag();
}

}  // namespace

// Bullet's union-find with its path compression: the same joins in the same
// order give the same roots, and the roots number the islands.
int SweptWorld::Islands::find(int x) {
  Element* e = elements.data();
  while (x != e[x].id) {
    const int up = e[e[x].id].id;
    e[x].id = up;
    x = up;
  }
  return x;
}

void SweptWorld::Islands::unite(int p, int q) {
  const int i = find(p);
  const int j = find(q);
  if (i != j) elements[std::size_t(i)].id = j;
}

bool SweptWorld::wantOwnIslands() const {
  return flatPasses_ && m_constraints.size() == 0 && !getDispatchInfo().m_deterministicOverlappingPairs &&
         const_cast<SweptWorld*>(this)->getSimulationIslandManager()->getSplitIslands();
}

void SweptWorld::calculateSimulationIslands() {
  islands_.own = wantOwnIslands();
  if (!islands_.own) {
    islands_.joined.valid = false;
    btDiscreteDynamicsWorld::calculateSimulationIslands();
    return;
  }
  std::vector<Islands::Element>& e = islands_.elements;
  e.clear();
  const Islands::Joined& joined = islands_.joined;
  bool same = !search_ && joined.valid && int(joined.bodies.size()) == m_collisionObjects.size();
  // Each body that can move is numbered in the order of the world's array.
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    same = same && joined.bodies[std::size_t(i)] == o && joined.flags[std::size_t(i)] == o->getCollisionFlags();
    if (!o->isStaticOrKinematicObject()) {
      const int index = int(e.size());
      o->setIslandTag(index);
      e.push_back({index, 1});
    }
    o->setCompanionId(-1);
    o->setHitFraction(btScalar(1.));
  }
  const int kept = same ? joinedPairsKept() : -1;
  if (kept >= 0) {
    e = joined.elements;
    joinPairs(kept);
  } else {
    joinPairs(0);
    keepJoins();
  }
  for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
    const btPersistentManifold* m = m_predictiveManifolds[i];
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (a && !a->isStaticOrKinematicObject() && b && !b->isStaticOrKinematicObject())
      islands_.unite(a->getIslandTag(), b->getIslandTag());
  }
  int index = 0;
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (!o->isStaticOrKinematicObject()) {
      o->setIslandTag(islands_.find(index));
      e[std::size_t(index)].sz = i;  // where the body stands in the world's array
      o->setCompanionId(-1);
      ++index;
    } else {
      o->setIslandTag(-1);
      o->setCompanionId(-2);
    }
  }
}

// Every broadphase pair of bodies that join islands from the `from`th on, in
// the pair cache's order. (Asking for the coming pairs' proxies and bodies
// ahead, as the dispatcher does, cost more instructions than the waits it
// saved.)
void SweptWorld::joinPairs(int from) {
  btOverlappingPairCache* cache = getPairCache();
  const int n = cache->getNumOverlappingPairs();
  if (n <= from) return;
  const btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  for (int i = from; i < n; ++i) {
    const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    if (a && a->mergesSimulationIslands() && b && b->mergesSimulationIslands())
      islands_.unite(a->getIslandTag(), b->getIslandTag());
  }
}

// How many pairs at the front of the cache are those of the last full
// pass, in its order, or -1 if any of them has gone or moved. Between
// searches the tree only adds pairs, at the end.
int SweptWorld::joinedPairsKept() const {
  const auto& kept = islands_.joined.pairs;
  btOverlappingPairCache* cache = const_cast<SweptWorld*>(this)->getPairCache();
  const int n = cache->getNumOverlappingPairs();
  if (n < int(kept.size())) return -1;
  if (kept.empty()) return 0;
  const btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (pairs[i].m_pProxy0 != kept[i].first || pairs[i].m_pProxy1 != kept[i].second) return -1;
  return int(kept.size());
}

void SweptWorld::keepJoins() {
  Islands::Joined& j = islands_.joined;
  j.elements = islands_.elements;
  const int bodies = m_collisionObjects.size();
  j.bodies.resize(std::size_t(bodies));
  j.flags.resize(std::size_t(bodies));
  for (int i = 0; i < bodies; ++i) {
    j.bodies[std::size_t(i)] = m_collisionObjects[i];
    j.flags[std::size_t(i)] = m_collisionObjects[i]->getCollisionFlags();
  }
  btOverlappingPairCache* cache = getPairCache();
  const int n = cache->getNumOverlappingPairs();
  j.pairs.resize(std::size_t(n));
  const btBroadphasePair* pairs = n > 0 ? cache->getOverlappingPairArrayPtr() : nullptr;
  for (int i = 0; i < n; ++i) j.pairs[std::size_t(i)] = {pairs[i].m_pProxy0, pairs[i].m_pProxy1};
  j.valid = true;
}

// Counted as Bullet's island manager leaves them: the bodies in order of
// their island, the awake ones' islands.
int SweptWorld::awakeIslands() const {
  int count = 0;
  int last = -1;
  for (const Islands::Element& e : islands_.elements) {
    if (e.sz < 0 || e.sz >= m_collisionObjects.size() || !m_collisionObjects[e.sz]->isActive()) continue;
    if (e.id != last) ++count;
    last = e.id;
  }
  return count;
}

void SweptWorld::solveConstraints(btContactSolverInfo& info) {
  if (!islands_.own) {
    btDiscreteDynamicsWorld::solveConstraints(info);
    return;
  }
  islands_.info = &info;
  islands_.bodies.clear();
  islands_.group.clear();
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  sortIslands();
  solveIslands();
  solveGroup();
  m_constraintSolver->allSolved(info, m_debugDrawer);
}

// Bullet's island building: bodies in order of their island, sleeping
// islands put to sleep and the others kept awake, kinematic bodies waking
// what they touch, and the manifolds that need a response kept with their
// island's number.
void SweptWorld::sortIslands() {
  std::vector<Islands::Element>& e = islands_.elements;
  for (std::size_t i = 0; i < e.size(); ++i) e[i].id = islands_.find(int(i));
  bulletQuickSort(e, islands_.bodyOrder,
                  [](const Islands::Element& x, const Islands::Element& y) { return x.id < y.id; });

  const int n = int(e.size());
  for (int start = 0, end = 1; start < n; start = end) {
    const int island = e[std::size_t(start)].id;
    for (end = start + 1; end < n && e[std::size_t(end)].id == island; ++end) {
    }
    bool allSleeping = true;
    for (int k = start; k < end && allSleeping; ++k) {
      const btCollisionObject* o = m_collisionObjects[e[std::size_t(k)].sz];
      if (o->getIslandTag() == island &&
          (o->getActivationState() == ACTIVE_TAG || o->getActivationState() == DISABLE_DEACTIVATION))
        allSleeping = false;
    }
    for (int k = start; k < end; ++k) {
      btCollisionObject* o = m_collisionObjects[e[std::size_t(k)].sz];
      if (o->getIslandTag() != island) continue;
      if (allSleeping) {
        o->setActivationState(ISLAND_SLEEPING);
      } else if (o->getActivationState() == ISLAND_SLEEPING) {
        o->setActivationState(WANTS_DEACTIVATION);
        o->setDeactivationTime(0.f);
      }
    }
  }

  islands_.manifolds.clear();
  islands_.zones.clear();
  islands_.zonesFresh = true;
  btDispatcher* dispatcher = getDispatcher();
  const int count = dispatcher->getNumManifolds();
  btPersistentManifold** all = dispatcher->getInternalManifoldPointer();
  for (int i = 0; i < count; ++i) {
    if (i + kManifoldsAhead < count) askForManifoldCount(all[i + kManifoldsAhead]);
    btPersistentManifold* m = all[i];
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    // Zones are met here whether their pair sleeps or not, as the step's
    // trigger contacts are gathered from every manifold.
    if (pairsAZone(a, b)) islands_.zones.push_back(m);
    if (!((a && a->getActivationState() != ISLAND_SLEEPING) || (b && b->getActivationState() != ISLAND_SLEEPING)))
      continue;
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (dispatcher->needsResponse(a, b)) islands_.manifolds.push_back({islandOf(m), i});
  }
}

const std::vector<const btPersistentManifold*>* SweptWorld::takeZoneManifolds() {
  if (!islands_.zonesFresh) return nullptr;
  islands_.zonesFresh = false;
  return &islands_.zones;
}

// The islands in order, each awake one's bodies and manifolds handed on as
// Bullet's island callback does: gathered until they hold more manifolds
// than the solver's smallest batch, then solved as one group.
void SweptWorld::solveIslands() {
  std::vector<Islands::Keyed>& keyed = islands_.manifolds;
  bulletQuickSort(keyed, islands_.manifoldOrder,
                  [](const Islands::Keyed& x, const Islands::Keyed& y) { return x.island < y.island; });
  islands_.sorted.resize(keyed.size());
  btPersistentManifold** all = getDispatcher()->getInternalManifoldPointer();
  for (std::size_t i = 0; i < keyed.size(); ++i) islands_.sorted[i] = all[keyed[i].manifold];

  const std::vector<Islands::Element>& e = islands_.elements;
  const int n = int(e.size());
  const int manifolds = int(keyed.size());
  int first = 0;
  for (int start = 0, end = 1; start < n; start = end) {
    const int island = e[std::size_t(start)].id;
    const std::size_t firstBody = islands_.bodies.size();
    bool sleeping = true;
    for (end = start; end < n && e[std::size_t(end)].id == island; ++end) {
      btCollisionObject* o = m_collisionObjects[e[std::size_t(end)].sz];
      islands_.bodies.push_back(o);
      if (o->isActive()) sleeping = false;
    }
    int last = first;
    if (first < manifolds && keyed[std::size_t(first)].island == island)
      for (last = first + 1; last < manifolds && keyed[std::size_t(last)].island == island; ++last) {
      }
    if (sleeping) {
      islands_.bodies.resize(firstBody);
    } else {
      for (int k = first; k < last; ++k) islands_.group.push_back(islands_.sorted[std::size_t(k)]);
      if (islands_.info->m_minimumSolverBatchSize <= 1 ||
          int(islands_.group.size()) > islands_.info->m_minimumSolverBatchSize)
        solveGroup();
    }
    first = last;
  }
}

void SweptWorld::solveGroup() {
  btCollisionObject** bodies = islands_.bodies.empty() ? nullptr : islands_.bodies.data();
  btPersistentManifold** manifolds = islands_.group.empty() ? nullptr : islands_.group.data();
  m_constraintSolver->solveGroup(bodies, int(islands_.bodies.size()), manifolds, int(islands_.group.size()), nullptr, 0,
                                 *islands_.info, m_debugDrawer, m_dispatcher1);
  islands_.bodies.clear();
  islands_.group.clear();
}

}  // namespace tv
