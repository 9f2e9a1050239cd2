// The single-thread world's pair cache: the AABB tree's reports looked up in
// batches, with the memory each look-up waits on asked for ahead.
#include "engine/physics_broadphase.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tv {

namespace {

// Reports ahead whose hash table entry is asked for, and whose first pair
// (the entry read by then) is.
constexpr std::size_t kEntryAhead = 16;
constexpr std::size_t kPairAhead = 8;

// The cache's own hash of two proxy ids (Thomas Wang's integer hash of both
// in one word), so the entry a look-up starts at is known ahead.
unsigned pairHash(unsigned id0, unsigned id1) {
  unsigned key = id0 | (id1 << 16);
  key += ~(key << 15);
  key ^= (key >> 10);
  key += (key << 3);
  key ^= (key >> 6);
  key += ~(key << 11);
  key ^= (key >> 16);
  return key;
}

// Bullet's test of two boxes for overlap (each axis' ranges meet, every
// comparison false for a NaN), the moved box's bounds held in registers
// across a walk where the machine has them.
class Overlap {
 public:
  explicit Overlap(const btDbvtVolume& box)
#if defined(__SSE__)
      : mi_(_mm_loadu_ps(box.Mins().m_floats)),
        mx_(_mm_loadu_ps(box.Maxs().m_floats))
#else
      : box_(box)
#endif
  {
  }

  bool with(const btDbvtVolume& v) const {
#if defined(__SSE__)
    const __m128 below = _mm_cmple_ps(_mm_loadu_ps(v.Mins().m_floats), mx_);
    const __m128 above = _mm_cmpge_ps(_mm_loadu_ps(v.Maxs().m_floats), mi_);
    return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7;
#else
    return Intersect(v, box_);
#endif
  }

 private:
#if defined(__SSE__)
  __m128 mi_;
  __m128 mx_;
#else
  const btDbvtVolume& box_;
#endif
};

}  // namespace

btBroadphasePair* BatchedPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
  if (proxy0->m_uniqueId > proxy1->m_uniqueId) std::swap(proxy0, proxy1);
  reported_.push_back({proxy0, proxy1, pairHash(unsigned(proxy0->getUid()), unsigned(proxy1->getUid()))});
  return nullptr;
}

void BatchedPairCache::ask(const Report& r) const {
  const btBroadphasePairArray& pairs = btHashedOverlappingPairCache::getOverlappingPairArray();
  const int entry = int(r.hash & unsigned(pairs.capacity() - 1));
  if (entry >= m_hashTable.size()) return;
  const int first = m_hashTable[entry];
  if (first >= 0 && first < pairs.size()) __builtin_prefetch(&pairs[first], 0, 3);
}

void BatchedPairCache::addReported() {
  const std::size_t n = reported_.size();
  if (n == 0) return;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kEntryAhead < n) {
      const int capacity = btHashedOverlappingPairCache::getOverlappingPairArray().capacity();
      const int entry = int(reported_[i + kEntryAhead].hash & unsigned(capacity - 1));
      if (entry < m_hashTable.size()) __builtin_prefetch(&m_hashTable[entry], 0, 3);
    }
    if (i + kPairAhead < n) ask(reported_[i + kPairAhead]);
    const Report& r = reported_[i];
    // As Bullet's own add: the filter, then the pair found or appended.
    if (btHashedOverlappingPairCache::findPair(r.first, r.second)) continue;
    if (btHashedOverlappingPairCache::addOverlappingPair(r.first, r.second)) link(*r.first, *r.second);
  }
  reported_.clear();
}

void BatchedPairCache::link(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
  const auto most = std::size_t(std::max(a.getUid(), b.getUid()));
  if (most >= partners_.size()) partners_.resize(most + 1);
  partners_[std::size_t(a.getUid())].push_back(&b);
  partners_[std::size_t(b.getUid())].push_back(&a);
}

void BatchedPairCache::unlink(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
  for (const auto& [from, to] : {std::pair(&a, &b), std::pair(&b, &a)}) {
    auto& list = partners_[std::size_t(from->getUid())];
    const auto at = std::find(list.begin(), list.end(), to);
    if (at == list.end()) continue;
    *at = list.back();
    list.pop_back();
  }
}

void BatchedPairCache::relink() {
  for (auto& list : partners_) list.clear();
  const btBroadphasePairArray& pairs = btHashedOverlappingPairCache::getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) link(*pairs[i].m_pProxy0, *pairs[i].m_pProxy1);
}

const std::vector<const btBroadphaseProxy*>& BatchedPairCache::partnersOf(const btBroadphaseProxy& proxy) const {
  static const std::vector<const btBroadphaseProxy*> none;
  settle();
  const auto id = std::size_t(proxy.getUid());
  return id < partners_.size() ? partners_[id] : none;
}

void* BatchedPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                              btDispatcher* dispatcher) {
  addReported();
  // Every removal comes here, Bullet's own passes' too; a pair the cache
  // did not hold leaves its size as it was.
  const int before = btHashedOverlappingPairCache::getNumOverlappingPairs();
  void* data = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
  if (btHashedOverlappingPairCache::getNumOverlappingPairs() < before) unlink(*proxy0, *proxy1);
  return data;
}

void BatchedPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  addReported();
  btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
}

btBroadphasePair* BatchedPairCache::getOverlappingPairArrayPtr() {
  addReported();
  return btHashedOverlappingPairCache::getOverlappingPairArrayPtr();
}

const btBroadphasePair* BatchedPairCache::getOverlappingPairArrayPtr() const {
  settle();
  return btHashedOverlappingPairCache::getOverlappingPairArrayPtr();
}

btBroadphasePairArray& BatchedPairCache::getOverlappingPairArray() {
  addReported();
  return btHashedOverlappingPairCache::getOverlappingPairArray();
}

const btBroadphasePairArray& BatchedPairCache::getOverlappingPairArray() const {
  settle();
  return btHashedOverlappingPairCache::getOverlappingPairArray();
}

void BatchedPairCache::cleanOverlappingPair(btBroadphasePair& pair, btDispatcher* dispatcher) {
  addReported();
  btHashedOverlappingPairCache::cleanOverlappingPair(pair, dispatcher);
}

int BatchedPairCache::getNumOverlappingPairs() const {
  settle();
  return btHashedOverlappingPairCache::getNumOverlappingPairs();
}

void BatchedPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  addReported();
  btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
}

void BatchedPairCache::setOverlapFilterCallback(btOverlapFilterCallback* callback) {
  addReported();
  btHashedOverlappingPairCache::setOverlapFilterCallback(callback);
}

void BatchedPairCache::processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher) {
  addReported();
  btHashedOverlappingPairCache::processAllOverlappingPairs(callback, dispatcher);
}

void BatchedPairCache::processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                                  const btDispatcherInfo& info) {
  addReported();
  btHashedOverlappingPairCache::processAllOverlappingPairs(callback, dispatcher, info);
}

btBroadphasePair* BatchedPairCache::findPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
  addReported();
  return btHashedOverlappingPairCache::findPair(proxy0, proxy1);
}

// Bullet's sort, whose own is out of reach: every pair taken out and put
// back in the order of their proxies, the held reports first.
void BatchedPairCache::sortOverlappingPairs(btDispatcher* dispatcher) {
  addReported();
  btBroadphasePairArray pairs = btHashedOverlappingPairCache::getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i)
    btHashedOverlappingPairCache::removeOverlappingPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1, dispatcher);
  for (int i = 0; i < m_next.size(); ++i) m_next[i] = BT_NULL_PAIR;
  pairs.quickSort(btBroadphasePairSortPredicate());
  for (int i = 0; i < pairs.size(); ++i)
    btHashedOverlappingPairCache::addOverlappingPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
  relink();
}

QueryingTree::QueryingTree(btOverlappingPairCache* pairs, btScalar lead)
    : btDbvtBroadphase(pairs), lead_(lead), pairs_(dynamic_cast<const BatchedPairCache*>(pairs)) {}

// Bullet's own update of the box, told not to ask; whether it moved the
// box's place in the tree (its sign that the pairs need cleaning) says
// whether to ask, and asking goes as Bullet's would: the fixed set, then the
// moving one.
void QueryingTree::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                           btDispatcher* dispatcher) {
  if (m_deferedcollide) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto& p = *static_cast<btDbvtProxy*>(proxy);
  bool moved;
  if (lead_ > 0 && p.stage != STAGECOUNT) {
    moved = moveLeaf(p, aabbMin, aabbMax);
  } else {
    const bool cleanup = m_needcleanup;
    m_needcleanup = false;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    moved = m_needcleanup;
    m_needcleanup = cleanup || moved;
  }
  if (!moved) return;
  const btDbvtNode* leaf = static_cast<btDbvtProxy*>(proxy)->leaf;
  ask(m_sets[1], leaf);
  ask(m_sets[0], leaf);
}

namespace {

// Bullet's lists of the proxies moved in each stage.
void unlink(btDbvtProxy& p, btDbvtProxy*& list) {
  if (p.links[0])
    p.links[0]->links[1] = p.links[1];
  else
    list = p.links[1];
  if (p.links[1]) p.links[1]->links[0] = p.links[0];
}

void link(btDbvtProxy& p, btDbvtProxy*& list) {
  p.links[0] = nullptr;
  p.links[1] = list;
  if (list) list->links[0] = &p;
  list = &p;
}

}  // namespace

// Bullet's update of a box in the moving set, its place widened by the
// margin and, along each axis, ahead by the lead times the move of the
// box's centre since it was last set. Whether the place moved.
bool QueryingTree::moveLeaf(btDbvtProxy& p, const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool moved = true;
  ++m_updates_call;
  if (Intersect(p.leaf->volume, box)) {
    // The centre's move: a box that only grows (a body joining the world
    // widens its box by the breaking distance) is not moving.
    const btVector3 move = ((aabbMin + aabbMax) - (p.m_aabbMin + p.m_aabbMax)) * btScalar(0.5);
    moved = m_sets[0].update(p.leaf, box, move * lead_, gDbvtMargin);
  } else {
    m_sets[0].update(p.leaf, box);
  }
  if (moved) {
    ++m_updates_done;
    m_needcleanup = true;
  }
  unlink(p, m_stageRoots[p.stage]);
  p.m_aabbMin = aabbMin;
  p.m_aabbMax = aabbMax;
  p.stage = m_stageCurrent;
  link(p, m_stageRoots[m_stageCurrent]);
  return moved;
}

// Bullet's walk of a tree against one leaf: a node's second child before
// its first, the leaf itself passed over, each leaf whose box overlaps
// reported as the pair (that leaf, the moved one).
void QueryingTree::ask(const btDbvt& set, const btDbvtNode* leaf) {
  if (!set.m_root) return;
  const Overlap overlaps(leaf->volume);
  auto* moved = static_cast<btBroadphaseProxy*>(leaf->data);
  stack_.clear();
  stack_.push_back(set.m_root);
  while (!stack_.empty()) {
    const btDbvtNode* n = stack_.back();
    stack_.pop_back();
    if (n == leaf || !overlaps.with(n->volume)) continue;
    if (n->isinternal()) {
      stack_.push_back(n->childs[0]);
      stack_.push_back(n->childs[1]);
      continue;
    }
    m_paircache->addOverlappingPair(static_cast<btBroadphaseProxy*>(n->data), moved);
    ++m_newpairs;
  }
}

void QueryingTree::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                           const btVector3& aabbMin, const btVector3& aabbMax) {
  constexpr btScalar kRounding = btScalar(1e-3);
  btVector3 lo = rayFrom;
  btVector3 hi = rayFrom;
  lo.setMin(rayTo);
  hi.setMax(rayTo);
  const btVector3 rounding(kRounding, kRounding, kRounding);
  const Segment segment{btDbvtVolume::FromMM(lo + aabbMin - rounding, hi + aabbMax + rounding),
                        (rayTo - rayFrom).length()};
  if (sweptAlone(segment, callback)) return;
  walkRay(m_sets[0], rayFrom, segment, callback, aabbMin, aabbMax);
  walkRay(m_sets[1], rayFrom, segment, callback, aabbMin, aabbMax);
}

namespace {

// Whether the callback reaches no further than the segment, so that a walk
// may pass over every node the segment's box is clear of.
bool clippedTo(const btBroadphaseRayCallback& callback, btScalar length) {
  return callback.m_lambda_max <= length * btScalar(1.0001) + btScalar(1e-6);
}

}  // namespace

// A walk clipped to the segment hands over only leaves whose boxes meet the
// segment's box. If the swept body's own box holds the segment's, any such
// box meets the body's too, and every two boxes in the tree that meet are a
// pair in the cache (a box that grows or moves asks the tree for all it
// meets; a pair leaves only once the boxes part): where none of the body's
// pairs has a box that meets the segment's, the walk hands over nothing but
// the body itself, which its sweep passes over.
bool QueryingTree::sweptAlone(const Segment& segment, const btBroadphaseRayCallback& callback) const {
  if (!sweeping_ || !pairs_ || !clippedTo(callback, segment.length)) return false;
  const auto* own = static_cast<const btDbvtProxy*>(sweeping_)->leaf;
  if (!own || !own->volume.Contain(segment.box)) return false;
  const Overlap near(segment.box);
  for (const btBroadphaseProxy* other : pairs_->partnersOf(*sweeping_)) {
    const auto* leaf = static_cast<const btDbvtProxy*>(other)->leaf;
    if (!leaf || near.with(leaf->volume)) return false;
  }
  return true;
}

// Bullet's walk of a ray: a node's second child before its first, each leaf
// the ray meets handed to the callback, the ray's reach read once a set.
// The test of the segment's box first passes over only nodes it is clear
// of by more than float rounding could move the ray's own test; where the
// callback reaches past the segment, every node takes the ray's test.
void QueryingTree::walkRay(const btDbvt& set, const btVector3& rayFrom, const Segment& segment,
                           btBroadphaseRayCallback& callback, const btVector3& aabbMin, const btVector3& aabbMax) {
  if (!set.m_root) return;
  const btScalar reach = callback.m_lambda_max;
  const bool clipped = clippedTo(callback, segment.length);
  const Overlap near(segment.box);
  stack_.clear();
  stack_.push_back(set.m_root);
  btVector3 bounds[2];
  while (!stack_.empty()) {
    const btDbvtNode* n = stack_.back();
    stack_.pop_back();
    if (clipped && !near.with(n->volume)) continue;
    bounds[0] = n->volume.Mins() - aabbMax;
    bounds[1] = n->volume.Maxs() - aabbMin;
    btScalar tmin = 1;
    if (!btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0, reach)) continue;
    if (n->isinternal()) {
      stack_.push_back(n->childs[0]);
      stack_.push_back(n->childs[1]);
      continue;
    }
    callback.process(static_cast<btBroadphaseProxy*>(n->data));
  }
}

btScalar boxPad(btScalar threshold) {
  return btMax(btScalar(0), threshold / 2 - gContactBreakingThreshold);
}

// Along each world axis: the half height times the axis' share of it, and
// the rim's radius times what is left (both with the margin, as the
// separation test measures them), then the pad.
void TightCylinderShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
  const btVector3 he = getHalfExtentsWithMargin();
  const int up = getUpAxis();
  const btScalar radius = he[up == 0 ? 1 : 0];
  const btScalar half = he[up];
  const btVector3 axis = t.getBasis().getColumn(up);
  btVector3 extent;
#if defined(__SSE__)
  // The three axes in three lanes, each in the arithmetic of the loop below.
  const __m128 c = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_setr_ps(axis.x(), axis.y(), axis.z(), 0));
  const __m128 across = _mm_sqrt_ps(_mm_max_ps(_mm_setzero_ps(), _mm_sub_ps(_mm_set1_ps(1), _mm_mul_ps(c, c))));
  const __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(half), c), _mm_mul_ps(_mm_set1_ps(radius), across)),
                              _mm_set1_ps(pad_));
  alignas(16) btScalar lanes[4];
  _mm_store_ps(lanes, e);
  extent.setValue(lanes[0], lanes[1], lanes[2]);
#else
  for (int i = 0; i < 3; ++i) {
    const btScalar c = btFabs(axis[i]);
    extent[i] = half * c + radius * btSqrt(btMax(btScalar(0), btScalar(1) - c * c)) + pad_;
  }
#endif
  aabbMin = t.getOrigin() - extent;
  aabbMax = t.getOrigin() + extent;
}

void PaddedBoxShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
  btBoxShape::getAabb(t, aabbMin, aabbMax);
  aabbMin -= btVector3(pad_, pad_, pad_);
  aabbMax += btVector3(pad_, pad_, pad_);
}

}  // namespace tv
