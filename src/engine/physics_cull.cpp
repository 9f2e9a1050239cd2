// Collision of thin pairs. In a pile of thin coins most broadphase pairs are
// coins two layers apart or coins above the table, whose boxes overlap but
// whose shapes are clearly apart along a face normal; Bullet's general convex
// algorithm would run a full distance query for each of them on every
// substep. A separation test with a few dot products rejects those; a coin
// lying on a face (the table's, a pusher's, another coin's cap) gets its
// points from its rim directly; the query that remains starts from the
// pair's last separating axis.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>
#include <cstring>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics_bullet.h"
#include "engine/physics_contact.h"

namespace tv {

namespace {

// A shape's outer half extents, read once per pair: the shape's accessors
// ask for its margin through virtual calls on every use, and the separation
// test asks for a shadow up to fourteen times a substep.
struct Outline {
  const btCollisionShape* shape = nullptr;
  btScalar half[3] = {};  // a box's half extents; a cylinder's radius and half height
  int up = -1;            // a cylinder's axis; -1 for a box

  void read(const btCollisionShape* s) {
    shape = s;
    if (s->getShapeType() == CYLINDER_SHAPE_PROXYTYPE) {
      const auto& cyl = static_cast<const btCylinderShape&>(*s);
      const btVector3 he = cyl.getHalfExtentsWithMargin();
      up = cyl.getUpAxis();
      half[0] = he[up == 0 ? 1 : 0];
      half[1] = he[up];
      return;
    }
    const btVector3 he = static_cast<const btBoxShape&>(*s).getHalfExtentsWithMargin();
    up = -1;
    for (int i = 0; i < 3; ++i) half[i] = he[i];
  }

  // Half the length of the shape's shadow on the unit axis u.
  btScalar extentAlong(const btMatrix3x3& basis, const btVector3& u) const {
    if (up >= 0) {
      const btScalar c = btFabs(basis.getColumn(up).dot(u));
      return half[1] * c + half[0] * btSqrt(btMax(btScalar(0), btScalar(1) - c * c));
    }
    return half[0] * btFabs(basis.getColumn(0).dot(u)) + half[1] * btFabs(basis.getColumn(1).dot(u)) +
           half[2] * btFabs(basis.getColumn(2).dot(u));
  }

  // A cylinder's bounding sphere about its centre.
  btScalar bound() const { return btSqrt(half[0] * half[0] + half[1] * half[1]); }

  // Candidate axes: a cylinder's one, a box's three.
  int axes(const btMatrix3x3& basis, btVector3* out) const {
    if (up >= 0) {
      out[0] = basis.getColumn(up);
      return 1;
    }
    for (int i = 0; i < 3; ++i) out[i] = basis.getColumn(i);
    return 3;
  }
};

// The separation test: the line between the centres (d, of length len, from
// A's to B's), which parts coins lying side by side, and each shape's own
// axes; whether any of them parts the shapes by more than the slack.
bool partedAlongAxes(const Outline& oa, const btTransform& ta, const Outline& ob, const btTransform& tb,
                     const btVector3& d, btScalar len, btScalar slack) {
  btVector3 axes[7];
  int n = 0;
  if (len > SIMD_EPSILON) axes[n++] = d / len;
  n += oa.axes(ta.getBasis(), axes + n);
  n += ob.axes(tb.getBasis(), axes + n);
  for (int i = 0; i < n; ++i) {
    const btScalar reach = oa.extentAlong(ta.getBasis(), axes[i]) + ob.extentAlong(tb.getBasis(), axes[i]);
    if (btFabs(d.dot(axes[i])) > reach + slack) return true;
  }
  return false;
}

#if defined(__SSE2__)
// The same for two coins, their three axes one a lane: the line between the
// centres (a lane of zeros, which parts nothing, where they share a centre),
// then each coin's own; each lane in the arithmetic of the loop above.
struct Axes {
  __m128 x, y, z;
};

// v . u in each lane, summed as btVector3::dot sums.
__m128 dotInLanes(const btVector3& v, const Axes& u) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x()), u.x), _mm_mul_ps(_mm_set1_ps(v.y()), u.y)),
                    _mm_mul_ps(_mm_set1_ps(v.z()), u.z));
}

__m128 magnitude(__m128 v) {
  return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// Outline::extentAlong of a coin whose axis is `axis`, in each lane.
__m128 shadowInLanes(const Outline& o, const btVector3& axis, const Axes& u) {
  const __m128 c = magnitude(dotInLanes(axis, u));
  const __m128 across = _mm_sqrt_ps(_mm_max_ps(_mm_setzero_ps(), _mm_sub_ps(_mm_set1_ps(1), _mm_mul_ps(c, c))));
  return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(o.half[1]), c), _mm_mul_ps(_mm_set1_ps(o.half[0]), across));
}

bool coinsPartedInLanes(const Outline& oa, const btTransform& ta, const Outline& ob, const btTransform& tb,
                        const btVector3& d, btScalar len, btScalar slack) {
  btVector3 line(0, 0, 0);
  if (len > SIMD_EPSILON) line = d / len;
  const btVector3 ca = ta.getBasis().getColumn(oa.up);
  const btVector3 cb = tb.getBasis().getColumn(ob.up);
  const Axes u{_mm_setr_ps(line.x(), ca.x(), cb.x(), 0), _mm_setr_ps(line.y(), ca.y(), cb.y(), 0),
               _mm_setr_ps(line.z(), ca.z(), cb.z(), 0)};
  const __m128 reach = _mm_add_ps(shadowInLanes(oa, ca, u), shadowInLanes(ob, cb, u));
  const __m128 along = magnitude(dotInLanes(d, u));
  return (_mm_movemask_ps(_mm_cmpgt_ps(along, _mm_add_ps(reach, _mm_set1_ps(slack)))) & 7) != 0;
}
#endif

// The points of one pair go into its manifold as Bullet's result object puts
// them there, in the same arithmetic and order, without its virtual call and
// its calls into the library for the breaking distance and the materials at
// every point: a pile's pairs add three points each every substep, and that
// bookkeeping cost about as much as finding the points. Pairs whose bodies or
// the world ask for Bullet's per-point callbacks go through Bullet's own.
class PointSink {
 public:
  PointSink(btPersistentManifold& m, const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b,
            btManifoldResult& out)
      : m_(m), out_(out), threshold_(m.getContactBreakingThreshold()) {
    const btCollisionObject* oa = a.getCollisionObject();
    const btCollisionObject* ob = b.getCollisionObject();
    swapped_ = m.getBody0() != oa;
    first_ = swapped_ ? ob : oa;
    second_ = swapped_ ? oa : ob;
    const int flags = oa->getCollisionFlags() | ob->getCollisionFlags();
    own_ = !gContactAddedCallback && !gContactStartedCallback && !gContactProcessedCallback &&
           !(flags & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING);
    anchored_ = (flags & btCollisionObject::CF_HAS_FRICTION_ANCHOR) != 0;
    if (!own_) return;
    friction_ = gCalculateCombinedFrictionCallback(oa, ob);
    restitution_ = gCalculateCombinedRestitutionCallback(oa, ob);
    rolling_ = gCalculateCombinedRollingFrictionCallback(oa, ob);
    spinning_ = gCalculateCombinedSpinningFrictionCallback(oa, ob);
  }

  void add(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) {
    if (!own_) {
      out_.addContactPoint(normalOnB, pointOnB, depth);
      return;
    }
    if (depth > threshold_) return;
    const btVector3 pointA = pointOnB + normalOnB * depth;
    const btVector3 localA = first_->getWorldTransform().invXform(pointA);
    const int at = cacheEntry(localA);
    if (at >= 0) {
      replace(m_.getContactPoint(at), localA, normalOnB, pointA, pointOnB, depth);
      return;
    }
    btManifoldPoint pt(localA, second_->getWorldTransform().invXform(pointOnB), normalOnB, depth);
    fill(pt, pointA, pointOnB);
    m_.addManifoldPoint(pt);
  }

  // Every point moved with its bodies; those the bodies left behind, along
  // the normal or across it, dropped.
  void refresh() {
    if (!own_) {
      out_.refreshContactPoints();
      return;
    }
    refreshManifoldPoints(m_, first_->getWorldTransform(), second_->getWorldTransform(), threshold_);
  }

  btScalar threshold() const { return threshold_; }

 private:
  // What a new point takes from the pair, after its position.
  void fill(btManifoldPoint& pt, const btVector3& pointA, const btVector3& pointOnB) const {
    pt.m_positionWorldOnA = pointA;
    pt.m_positionWorldOnB = pointOnB;
    pt.m_combinedFriction = friction_;
    pt.m_combinedRestitution = restitution_;
    pt.m_combinedRollingFriction = rolling_;
    pt.m_combinedSpinningFriction = spinning_;
    if (anchored_) pt.m_contactPointFlags |= BT_CONTACT_FLAG_FRICTION_ANCHOR;
    btPlaneSpace1(pt.m_normalWorldOnB, pt.m_lateralFrictionDir1, pt.m_lateralFrictionDir2);
  }

  // The manifold's own replacement written in place: the point the new one
  // falls on keeps its impulses and age, and a point held by static
  // friction (a friction anchor inside its cone) stays where it was, so
  // the new point's place on B is worked out only for a point that moves.
  void replace(btManifoldPoint& old, const btVector3& localA, const btVector3& normal, const btVector3& pointA,
               const btVector3& pointOnB, btScalar depth) const {
    if (anchored_) {
      const btScalar lateral = old.m_appliedImpulseLateral1 * old.m_appliedImpulseLateral1 +
                               old.m_appliedImpulseLateral2 * old.m_appliedImpulseLateral2;
      btScalar cone = btScalar(0) + old.m_combinedFriction * old.m_appliedImpulse;
      cone = cone * cone;
      if (!(lateral > cone)) return;
    }
    old.m_localPointA = localA;
    old.m_localPointB = second_->getWorldTransform().invXform(pointOnB);
    old.m_normalWorldOnB = normal;
    old.m_distance1 = depth;
    old.m_partId0 = old.m_partId1 = old.m_index0 = old.m_index1 = -1;
    old.m_contactPointFlags = 0;
    old.m_contactMotion1 = old.m_contactMotion2 = 0;
    old.m_contactCFM = 0;
    old.m_contactERP = 0;
    old.m_frictionCFM = 0;
    old.m_lateralFrictionDir1.setValue(0, 0, 0);
    old.m_lateralFrictionDir2.setValue(0, 0, 0);
    fill(old, pointA, pointOnB);
  }

  int cacheEntry(const btVector3& localA) const {
    btScalar nearest = threshold_ * threshold_;
    int found = -1;
    for (int i = 0; i < m_.getNumContacts(); ++i) {
      const btVector3 d = m_.getContactPoint(i).m_localPointA - localA;
      const btScalar dist = d.dot(d);
      if (dist < nearest) {
        nearest = dist;
        found = i;
      }
    }
    return found;
  }

  btPersistentManifold& m_;
  btManifoldResult& out_;
  btScalar threshold_;
  const btCollisionObject* first_;  // the manifold's body 0
  const btCollisionObject* second_;
  bool swapped_ = false;
  bool own_ = false;
  bool anchored_ = false;
  btScalar friction_ = 0;
  btScalar restitution_ = 0;
  btScalar rolling_ = 0;
  btScalar spinning_ = 0;
};

// Cylinder-cylinder and cylinder-box contacts: the separation test first,
// then the coin-on-a-face and rim-to-rim points where they are exact, else a
// distance query (GJK, EPA for deep overlaps) started from the separating
// axis the pair had on the previous substep: a coin near another changes
// little from one substep to the next, and the query then ends in a step or
// two. Bullet's lighter GJK of its EPA solver does most of them, about a
// tenth of a pile's step cheaper than the general query's simplex solver,
// which takes the cases it cannot tell.
// Cache lines of a manifold: its points, then its count and thresholds.
constexpr int kManifoldLines = int((sizeof(btPersistentManifold) + 63) / 64);
constexpr int kManifoldTail = kManifoldLines - 1;

void askFor(const btPersistentManifold* m, int firstLine, int lines) {
  askForLines<true>(reinterpret_cast<const char*>(m) + 64 * firstLine, lines);
}

class ThinPairAlgorithm final : public btCollisionAlgorithm {
 public:
  ThinPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, btConvexPenetrationDepthSolver* depth,
                    btScalar slack)
      : btCollisionAlgorithm(ci), depth_(depth), slack_(slack) {}

  ~ThinPairAlgorithm() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    if (a->getCollisionShape() != outlineA_.shape || b->getCollisionShape() != outlineB_.shape) {
      outlineA_.read(a->getCollisionShape());
      outlineB_.read(b->getCollisionShape());
      farSquared_ = farApart();
    }
    // A pile's manifolds lie scattered in memory and each is read once a
    // substep: its count is asked for while the separation test runs, its
    // points while the contacts are found.
    if (manifold_) askFor(manifold_, kManifoldTail, 1);
    if (apart(*a, *b)) {
      // What the full query would find: no point within the breaking distance.
      if (manifold_ && manifold_->getNumContacts() > 0) manifold_->clearManifold();
      return;
    }
    if (!manifold_) manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
    askFor(manifold_, 0, kManifoldLines - 1);
    out->setPersistentManifold(manifold_);
    PointSink sink(*manifold_, *a, *b, *out);
    if (analytic(*a, *b, *out, sink)) {
      sink.refresh();
      return;
    }
    const auto* sa = static_cast<const btConvexShape*>(a->getCollisionShape());
    const auto* sb = static_cast<const btConvexShape*>(b->getCollisionShape());
    if (!closestPoints(*sa, a->getWorldTransform(), *sb, b->getWorldTransform(), *out, sink))
      generalQuery(*sa, a->getWorldTransform(), *sb, b->getWorldTransform(), *out);
    sink.refresh();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    // Swept collision is the world's own (CCD on the bodies), not the pair's.
    return btScalar(1);
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

  const btPersistentManifold* manifold() const { return manifold_; }

 private:
  // The square of the distance between the centres past which two coins
  // are apart, infinite for any other pair. A shape's shadow on an
  // axis is no longer than its bounding sphere's; the relative widening
  // covers the rounding of the separation test's own sums.
  btScalar farApart() const {
    if (outlineA_.up < 0 || outlineB_.up < 0) return BT_LARGE_FLOAT;
    const btScalar far = (outlineA_.bound() + outlineB_.bound() + slack_) * btScalar(1.0001);
    return far * far;
  }

  // A coin lying on a face (the table's, a pusher's, another coin's cap) is
  // most of a pile's pairs: its points there come from the coin's rim
  // directly, all of them at once (physics_contact.cpp); coins beside each
  // other, rim to rim, are most of the rest. False where that cannot tell,
  // and the distance query below takes the pair.
  bool analytic(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b, const btManifoldResult& out,
                PointSink& sink) {
    const btScalar reach = sink.threshold() + out.m_closestPointDistanceThreshold;
    const btCollisionShape* sa = a.getCollisionShape();
    const btCollisionShape* sb = b.getCollisionShape();
    const bool coinA = sa->getShapeType() == CYLINDER_SHAPE_PROXYTYPE;
    const bool coinB = sb->getShapeType() == CYLINDER_SHAPE_PROXYTYPE;
    contact::Manifold m;
    bool found;
    if (coinA && coinB)
      found = contact::coinAgainstCoin(static_cast<const btCylinderShape&>(*sa), a.getWorldTransform(),
                                       static_cast<const btCylinderShape&>(*sb), b.getWorldTransform(), reach, m);
    else if (coinA)
      found = contact::coinAgainstBox(static_cast<const btCylinderShape&>(*sa), a.getWorldTransform(),
                                      static_cast<const btBoxShape&>(*sb), b.getWorldTransform(), reach, true, m);
    else
      found = contact::coinAgainstBox(static_cast<const btCylinderShape&>(*sb), b.getWorldTransform(),
                                      static_cast<const btBoxShape&>(*sa), a.getWorldTransform(), reach, false, m);
    if (!found) return false;
    for (int i = 0; i < m.count; ++i) sink.add(m.normal, m.onSecond[i], m.depth[i]);
    if (m.count > 0) axis_ = a.getWorldTransform().getBasis().transpose() * m.normal;
    return true;
  }

  // The closest points of the two shapes, or of their overlap, by Bullet's
  // lighter GJK and EPA. False where it cannot tell: the cores of the shapes
  // (inside their margins) just touching.
  bool closestPoints(const btConvexShape& sa, const btTransform& ta, const btConvexShape& sb, const btTransform& tb,
                     const btManifoldResult& out, PointSink& sink) {
    const btScalar reach = sink.threshold() + out.m_closestPointDistanceThreshold;
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(&sa, ta, &sb, tb, axis_, r)) {
      // Between the cores, in A's frame; the normal points from B to A.
      if (r.distance > SIMD_EPSILON) axis_ = r.normal * r.distance;
      const btVector3 n = ta.getBasis() * r.normal;
      const btScalar d = r.distance - sa.getMargin() - sb.getMargin();
      if (d < reach) sink.add(n, r.witnesses[1] + n * sb.getMargin(), d);
      return true;
    }
    if (r.status != btGjkEpaSolver2::sResults::Penetrating) return false;
    if (!btGjkEpaSolver2::Penetration(&sa, ta, &sb, tb, axis_, r, true)) return false;
    btVector3 n = r.witnesses[1] - r.witnesses[0];
    const btScalar depth = n.length();
    if (depth < SIMD_EPSILON) return false;
    n /= depth;
    axis_ = ta.getBasis().transpose() * n;
    sink.add(n, r.witnesses[1], -depth);
    return true;
  }

  // Bullet's general distance query, as its convex algorithm runs it.
  void generalQuery(const btConvexShape& sa, const btTransform& ta, const btConvexShape& sb, const btTransform& tb,
                    btManifoldResult& out) {
    btVoronoiSimplexSolver simplex;
    btGjkPairDetector gjk(&sa, &sb, &simplex, depth_);
    btGjkPairDetector::ClosestPointInput in;
    const btScalar reach = sa.getMargin() + sb.getMargin() + manifold_->getContactBreakingThreshold() +
                           out.m_closestPointDistanceThreshold;
    in.m_maximumDistanceSquared = reach * reach;
    in.m_transformA = ta;
    in.m_transformB = tb;
    gjk.setCachedSeparatingAxis(ta.getBasis() * axis_);  // it works in world space
    gjk.getClosestPoints(in, out, nullptr);
    const btVector3& axis = gjk.getCachedSeparatingAxis();
    if (!axis.fuzzyZero()) axis_ = ta.getBasis().transpose() * axis;
  }

  bool apart(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) const {
    const btTransform& ta = a.getWorldTransform();
    const btTransform& tb = b.getWorldTransform();
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    // Coins whose centres lie beyond their bounding spheres are parted by
    // the line between the centres, the first axis tried, for certain.
    const btScalar len2 = d.length2();
    if (len2 > farSquared_) return true;
    const btScalar len = btSqrt(len2);
#if defined(__SSE2__)
    if (outlineA_.up >= 0 && outlineB_.up >= 0) return coinsPartedInLanes(outlineA_, ta, outlineB_, tb, d, len, slack_);
#endif
    return partedAlongAxes(outlineA_, ta, outlineB_, tb, d, len, slack_);
  }

  btConvexPenetrationDepthSolver* depth_;
  btPersistentManifold* manifold_ = nullptr;
  btVector3 axis_{0, 1, 0};  // from B towards A, in A's frame
  btScalar slack_;
  Outline outlineA_;
  Outline outlineB_;
  btScalar farSquared_ = BT_LARGE_FLOAT;
};

static_assert(sizeof(ThinPairAlgorithm) <= sizeof(btConvexConvexAlgorithm), "must fit the dispatcher's algorithm pool");

class ThinPairCreateFunc final : public btCollisionAlgorithmCreateFunc {
 public:
  explicit ThinPairCreateFunc(btConvexPenetrationDepthSolver* depth) : depth_(depth) {}

  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    // Points are kept up to the smaller shape's breaking distance; a little
    // more keeps the test on the safe side of float rounding.
    const btScalar slack = btMax(a->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                                 b->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold)) +
                           btScalar(1e-3);
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ThinPairAlgorithm));
    return new (mem) ThinPairAlgorithm(ci, depth_, slack);
  }

 private:
  btConvexPenetrationDepthSolver* depth_;
};

}  // namespace

bool coinsParted(const btCylinderShape& a, const btTransform& ta, const btCylinderShape& b, const btTransform& tb,
                 btScalar slack, bool lanes) {
  Outline oa;
  Outline ob;
  oa.read(&a);
  ob.read(&b);
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  const btScalar len = d.length();
#if defined(__SSE2__)
  if (lanes) return coinsPartedInLanes(oa, ta, ob, tb, d, len, slack);
#else
  (void)lanes;
#endif
  return partedAlongAxes(oa, ta, ob, tb, d, len, slack);
}

const btPersistentManifold* coinPairManifold(const btCollisionAlgorithm* algorithm) {
  if (!algorithm || typeid(*algorithm) != typeid(ThinPairAlgorithm)) return nullptr;
  return static_cast<const ThinPairAlgorithm*>(algorithm)->manifold();
}

void askForManifoldCount(const btPersistentManifold* m) {
  askFor(m, kManifoldTail, 1);
}

namespace {

// Four lanes of the points of one manifold. The solver's lane helpers are
// built with other target options (AVX2), so an inline copy of theirs
// shared here could be the one the linker keeps for this file too.
using F4 = float __attribute__((vector_size(16)));
struct Lanes {
  F4 x, y, z;
};

// Four vectors to their components and back, in shuffles both g++ and
// clang know.
Lanes transposed(const F4& r0, const F4& r1, const F4& r2, const F4& r3) {
  const F4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);  // x0 x1 y0 y1
  const F4 t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);  // x2 x3 y2 y3
  const F4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);  // z0 z1 w0 w1
  const F4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);  // z2 z3 w2 w3
  return {__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
          __builtin_shufflevector(t2, t3, 0, 1, 4, 5)};
}

// Back to four vectors whose fourth component is 0, as Bullet's are.
void untransposed(const Lanes& l, F4* r) {
  const F4 zero{0, 0, 0, 0};
  const F4 u0 = __builtin_shufflevector(l.x, l.y, 0, 4, 1, 5);   // x0 y0 x1 y1
  const F4 u1 = __builtin_shufflevector(l.z, zero, 0, 4, 1, 5);  // z0 0 z1 0
  const F4 u2 = __builtin_shufflevector(l.x, l.y, 2, 6, 3, 7);   // x2 y2 x3 y3
  const F4 u3 = __builtin_shufflevector(l.z, zero, 2, 6, 3, 7);  // z2 0 z3 0
  r[0] = __builtin_shufflevector(u0, u1, 0, 1, 4, 5);
  r[1] = __builtin_shufflevector(u0, u1, 2, 3, 6, 7);
  r[2] = __builtin_shufflevector(u2, u3, 0, 1, 4, 5);
  r[3] = __builtin_shufflevector(u2, u3, 2, 3, 6, 7);
}

F4 broadcast(btScalar v) {
  return F4{v, v, v, v};
}

F4 loaded(const btVector3& v) {
  F4 r;
  std::memcpy(&r, v.m_floats, sizeof r);
  return r;
}

// A vector of each of four points, a component per register; a manifold
// with fewer points repeats its first in the lanes it lacks.
template <class Field>
Lanes pointLanes(const btPersistentManifold& m, int count, Field field) {
  auto at = [&](int i) { return loaded(field(m.getContactPoint(i < count ? i : 0))); };
  return transposed(at(0), at(1), at(2), at(3));
}

// Bullet's transform of a point, `basis * x + origin` with each row's dot
// product summed from x, in each lane.
Lanes transformed(const btTransform& t, const Lanes& v) {
  const btMatrix3x3& b = t.getBasis();
  const btVector3& o = t.getOrigin();
  Lanes r;
  F4* out[3] = {&r.x, &r.y, &r.z};
  for (int row = 0; row < 3; ++row)
    *out[row] =
        broadcast(b[row].x()) * v.x + broadcast(b[row].y()) * v.y + broadcast(b[row].z()) * v.z + broadcast(o[row]);
  return r;
}

void store(btVector3& to, const F4& v) {
  std::memcpy(to.m_floats, &v, sizeof v);
}

}  // namespace

namespace {

// A manifold's points, three or four, moved in the four lanes at once, in
// Bullet's arithmetic for each; which of them stay is then decided from the
// last down, as a removal moves the last point into the gap.
void refreshInLanes(btPersistentManifold& m, int count, const btTransform& trA, const btTransform& trB,
                    btScalar threshold) {
  const Lanes onA = transformed(trA, pointLanes(m, count, [](const btManifoldPoint& p) { return p.m_localPointA; }));
  const Lanes onB = transformed(trB, pointLanes(m, count, [](const btManifoldPoint& p) { return p.m_localPointB; }));
  const Lanes n = pointLanes(m, count, [](const btManifoldPoint& p) { return p.m_normalWorldOnB; });
  const F4 distance = (onA.x - onB.x) * n.x + (onA.y - onB.y) * n.y + (onA.z - onB.z) * n.z;
  const F4 driftX = onB.x - (onA.x - n.x * distance);
  const F4 driftY = onB.y - (onA.y - n.y * distance);
  const F4 driftZ = onB.z - (onA.z - n.z * distance);
  const F4 drift = driftX * driftX + driftY * driftY + driftZ * driftZ;
  F4 worldA[4];
  F4 worldB[4];
  untransposed(onA, worldA);
  untransposed(onB, worldB);
  const btScalar across = threshold * threshold;
  for (int i = count - 1; i >= 0; --i) {
    btManifoldPoint& p = m.getContactPoint(i);
    store(p.m_positionWorldOnA, worldA[i]);
    store(p.m_positionWorldOnB, worldB[i]);
    p.m_distance1 = distance[i];
    p.m_lifeTime++;
    if (!(p.m_distance1 <= threshold) || drift[i] > across) m.removeContactPoint(i);
  }
}

// Fewer points, one at a time: the lanes' gathering and scattering would
// cost more than they save.
void refreshOneByOne(btPersistentManifold& m, int count, const btTransform& trA, const btTransform& trB,
                     btScalar threshold) {
  const btScalar across = threshold * threshold;
  for (int i = count - 1; i >= 0; --i) {
    btManifoldPoint& p = m.getContactPoint(i);
    p.m_positionWorldOnA = trA(p.m_localPointA);
    p.m_positionWorldOnB = trB(p.m_localPointB);
    p.m_distance1 = (p.m_positionWorldOnA - p.m_positionWorldOnB).dot(p.m_normalWorldOnB);
    p.m_lifeTime++;
    if (!(p.m_distance1 <= threshold)) {
      m.removeContactPoint(i);
      continue;
    }
    const btVector3 projected = p.m_positionWorldOnA - p.m_normalWorldOnB * p.m_distance1;
    const btVector3 drift = p.m_positionWorldOnB - projected;
    if (drift.dot(drift) > across) m.removeContactPoint(i);
  }
}

// From three points up the lanes are the cheaper (a pile's manifolds mostly
// hold four, the game's table's fewer).
constexpr int kLanesFrom = 3;

}  // namespace

void refreshManifoldPoints(btPersistentManifold& m, const btTransform& trA, const btTransform& trB,
                           btScalar threshold) {
  const int count = m.getNumContacts();
  if (count >= kLanesFrom)
    refreshInLanes(m, count, trA, trB, threshold);
  else
    refreshOneByOne(m, count, trA, trB, threshold);
}

SeparationCulling::SeparationCulling(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config)
    : depth_(std::make_unique<btGjkEpaPenetrationDepthSolver>()) {
  (void)config;
  const int pairs[3][2] = {{CYLINDER_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE},
                           {CYLINDER_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                           {BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE}};
  for (const auto& p : pairs) {
    funcs_.push_back(std::make_unique<ThinPairCreateFunc>(depth_.get()));
    dispatcher.registerCollisionCreateFunc(p[0], p[1], funcs_.back().get());
  }
}

SeparationCulling::~SeparationCulling() = default;

}  // namespace tv
