// The contact solver's set-up: which manifolds and points it takes, the
// rows of each batch worked out from them four lanes at a time, and the
// impulses and velocity changes written back when the iterations are done.
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "engine/physics_bullet.h"
#include "engine/physics_solver.h"
#include "engine/physics_solver_lanes.h"

namespace tv {

namespace {

using namespace solver_lanes;

inline void gather(Lanes& l, int lane, const F4& v) {
  l.x[lane] = v[0];
  l.y[lane] = v[1];
  l.z[lane] = v[2];
}

inline void scatter(const Lanes& l, int lane, F4& v) {
  v = F4{l.x[lane], l.y[lane], l.z[lane], 0};
}

// The overlap row of one lane of a normal row, pushing the pair apart
// without adding speed.
template <class View>
Row penetrationRow(const View& q, int l, btScalar invMassA, btScalar invMassB, btScalar rhs) {
  const Lanes qn = q.lanes(kN), c1 = q.lanes(kC1), c2 = q.lanes(kC2), angA = q.lanes(kAngA), angB = q.lanes(kAngB);
  const btVector3 n(qn.x[l], qn.y[l], qn.z[l]);
  Row p{};
  p.n = f4(n, q.get(kJac)[l]);
  p.c1 = F4{c1.x[l], c1.y[l], c1.z[l], rhs};
  p.c2 = F4{c2.x[l], c2.y[l], c2.z[l], 0.0f};
  p.linA = f4(n * invMassA);
  p.angA = F4{angA.x[l], angA.y[l], angA.z[l], 0.0f};
  p.linB = f4(n * invMassB);
  p.angB = F4{angB.x[l], angB.y[l], angB.z[l], 0.0f};
  return p;
}

// Bullet's vector arithmetic, four lanes at a time, each in the same order
// of operations as Bullet's scalar code so every lane gets its exact result.
using I4 = int __attribute__((vector_size(16)));

inline Lanes add(const Lanes& a, const Lanes& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Lanes sub(const Lanes& a, const Lanes& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Lanes mul(const Lanes& a, const Lanes& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline Lanes neg(const Lanes& a) {
  return {-a.x, -a.y, -a.z};
}
inline F4 dot(const Lanes& a, const Lanes& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Lanes cross(const Lanes& a, const Lanes& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Lanes select(I4 m, const Lanes& a, const Lanes& b) {
  return {m ? a.x : b.x, m ? a.y : b.y, m ? a.z : b.z};
}
inline F4 select(I4 m, F4 a, F4 b) {
  return m ? a : b;
}
// A mask known to hold every lane: the set-up of a point whose four lanes
// all have a point and two moving bodies (nearly every one of a pile)
// skips the picking, with the same values.
struct EveryLane {};
inline const Lanes& select(EveryLane, const Lanes& a, const Lanes&) {
  return a;
}
inline F4 select(EveryLane, F4 a, F4) {
  return a;
}
inline bool allOf(I4 m) {
  return m[0] && m[1] && m[2] && m[3];
}
inline F4 absolute(F4 v) {
  return v < splat(0.0f) ? -v : v;
}

// Bullet keeps a vector's three components and a fourth in 16 bytes.
static_assert(sizeof(btVector3) == sizeof(F4));
inline F4 load(const btVector3& v) {
  F4 r;
  std::memcpy(&r, v.m_floats, sizeof r);
  return r;
}
// A vector's three components with another value beside them.
inline F4 withFourth(const btVector3& v, float w) {
  F4 r = load(v);
  r[3] = w;
  return r;
}

// The fourth components of four vectors.
inline F4 fourth(const F4& r0, const F4& r1, const F4& r2, const F4& r3) {
  const F4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);  // z0 z1 w0 w1
  const F4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);  // z2 z3 w2 w3
  return __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}
const F4 kTurnless{0, 0, 1, 0};  // an axis with a plane space, for lanes that do not turn

struct LaneMatrix {
  Lanes r0, r1, r2;
};
inline Lanes apply(const LaneMatrix& m, const Lanes& v) {
  return {dot(m.r0, v), dot(m.r1, v), dot(m.r2, v)};
}

// What the bodies on one side of four pairs bring to the rows of their
// contacts, as Bullet reads it when it sets them up; all zero in a lane
// whose body the solver does not move (Bullet's vectors and matrices start
// uninitialised, whatever the braces say, so nothing is read from those).
struct LaneSide {
  I4 present;
  LaneMatrix invInertia;
  Lanes angularFactor, origin, velocity, spin, plainSpin;
  Lanes bodyVelocity, bodySpin;  // the body's own, for the approach speed
  F4 invMass;

  // The bodies of the four lanes, from their states gathered for the substep.
  void read(const std::vector<CompactContactSolver::BodyState>& states, const int id[4]) {
    const CompactContactSolver::BodyState* s[4];
    for (int l = 0; l < 4; ++l) s[l] = &states[std::size_t(id[l])];
    auto lanes = [&](F4 CompactContactSolver::BodyState::*m) {
      return transposed(s[0]->*m, s[1]->*m, s[2]->*m, s[3]->*m);
    };
    origin = lanes(&CompactContactSolver::BodyState::origin);
    velocity = lanes(&CompactContactSolver::BodyState::velocity);
    spin = lanes(&CompactContactSolver::BodyState::spin);
    plainSpin = lanes(&CompactContactSolver::BodyState::plainSpin);
    bodyVelocity = lanes(&CompactContactSolver::BodyState::ownVelocity);
    bodySpin = lanes(&CompactContactSolver::BodyState::ownSpin);
    invInertia = {transposed(s[0]->invInertia[0], s[1]->invInertia[0], s[2]->invInertia[0], s[3]->invInertia[0]),
                  transposed(s[0]->invInertia[1], s[1]->invInertia[1], s[2]->invInertia[1], s[3]->invInertia[1]),
                  transposed(s[0]->invInertia[2], s[1]->invInertia[2], s[2]->invInertia[2], s[3]->invInertia[2])};
    angularFactor = lanes(&CompactContactSolver::BodyState::angularFactor);
    invMass = fourth(s[0]->origin, s[1]->origin, s[2]->origin, s[3]->origin);
    present = fourth(s[0]->angularFactor, s[1]->angularFactor, s[2]->angularFactor, s[3]->angularFactor) > splat(0.0f);
  }
};

// A linear row along `dir` at the contact, four lanes at once: its angular
// directions and responses, and one over its effective mass (Bullet's
// set-up of contact and friction rows, which differ only in what they add
// to the wanted impulse).
struct LaneRow {
  Lanes c1, c2, angA, angB;
  F4 jac;

  template <class M>
  F4 relativeVelocity(const LaneSide& a, const LaneSide& b, M presentA, M presentB, const Lanes& dir,
                      bool withTorque) const {
    const F4 fromA = dot(dir, a.velocity) + dot(c1, withTorque ? a.spin : a.plainSpin);
    const F4 fromB = -dot(dir, b.velocity) + dot(c2, withTorque ? b.spin : b.plainSpin);
    const F4 v = select(presentA, splat(0.0f) + fromA, splat(0.0f));
    return select(presentB, v + fromB, v);
  }

  // Lanes without a point keep the empty row.
  template <class M, class View>
  void store(const View& q, M active, const Lanes& n, F4 rhs, F4 friction, F4 impulse) const {
    const Lanes none{};
    const F4 zero = splat(0.0f);
    q.put(kN, select(active, n, none));
    q.put(kC1, select(active, c1, none));
    q.put(kC2, select(active, c2, none));
    q.put(kAngA, select(active, angA, none));
    q.put(kAngB, select(active, angB, none));
    q.put(kJac, select(active, jac, zero));
    q.put(kRhs, select(active, rhs, zero));
    q.put(kFriction, select(active, friction, zero));
    q.put(kImpulse, select(active, impulse, zero));
  }
};

template <class M>
LaneRow laneRow(const LaneSide& a, const LaneSide& b, M presentA, M presentB, const Lanes& dir, const Lanes& rA,
                const Lanes& rB, btScalar relaxation) {
  const Lanes none{};
  LaneRow r;
  r.c1 = select(presentA, cross(rA, dir), none);
  r.angA = select(presentA, mul(apply(a.invInertia, r.c1), a.angularFactor), none);
  F4 denom = splat(0.0f);
  denom = select(presentA, denom + (a.invMass + dot(dir, cross(r.angA, rA))), denom);
  r.c2 = select(presentB, cross(rB, neg(dir)), none);
  r.angB = select(presentB, mul(apply(b.invInertia, r.c2), b.angularFactor), none);
  denom = select(presentB, denom + (b.invMass + dot(dir, cross(neg(r.angB), rB))), denom);
  r.jac = relaxation / denom;
  return r;
}

// A row against turning about `axis` (Bullet's torsional friction row),
// four lanes at once; lanes that do not turn keep the empty row.
void laneTurn(const RowView& q, I4 turning, const LaneSide& a, const LaneSide& b, const Lanes& axis, F4 friction) {
  const Lanes none{};
  const F4 zero = splat(0.0f);
  const Lanes c1 = neg(axis);
  const Lanes pullA = apply(a.invInertia, c1);
  const Lanes pullB = apply(b.invInertia, axis);
  F4 denom = select(a.present, zero + dot(pullA, c1), zero);
  F4 v = select(a.present, zero + dot(c1, a.plainSpin), zero);
  denom = select(b.present, denom + dot(pullB, axis), denom);
  v = select(b.present, v + dot(axis, b.plainSpin), v);
  const F4 jac = splat(1.0f) / denom;
  q.put(kTurnC1, select(turning, c1, none));
  q.put(kTurnAngA, select(turning, select(a.present, mul(pullA, a.angularFactor), none), none));
  q.put(kTurnAngB, select(turning, select(b.present, mul(pullB, b.angularFactor), none), none));
  q.put(kTurnJac, select(turning, jac, zero));
  q.put(kTurnRhs, select(turning, -v * jac, zero));
  q.put(kTurnFriction, select(turning, friction, zero));
  q.put(kTurnImpulse, zero);
}

// IEEE square roots of four lanes, each the same as the scalar one.
inline F4 squareRoot(F4 v) {
#if defined(__SSE__)
  return F4(_mm_sqrt_ps(__m128(v)));
#elif defined(__aarch64__)
  return F4(vsqrtq_f32(float32x4_t(v)));
#else
  return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Bullet's normalized(): each component times one over the length.
inline Lanes normalized(const Lanes& v) {
  const F4 inverse = splat(1.0f) / squareRoot(dot(v, v));
  return {v.x * inverse, v.y * inverse, v.z * inverse};
}

// Bullet's btPlaneSpace1, two unit axes across n, four lanes at once.
inline void planeSpace(const Lanes& n, Lanes& p, Lanes& q) {
  const F4 zero = splat(0.0f);
  const I4 fromYZ = absolute(n.z) > splat(SIMDSQRT12);
  const F4 yz = n.y * n.y + n.z * n.z, xy = n.x * n.x + n.y * n.y;
  const F4 k = splat(1.0f) / squareRoot(select(fromYZ, yz, xy));
  // In the y-z plane.
  const Lanes p1{zero, -n.z * k, n.y * k};
  const Lanes q1{yz * k, -n.x * p1.z, n.x * p1.y};
  // In the x-y plane.
  const Lanes p2{-n.y * k, n.x * k, zero};
  const Lanes q2{-n.z * p2.y, n.z * p2.x, xy * k};
  p = select(fromYZ, p1, p2);
  q = select(fromYZ, q1, q2);
}

// Spinning about each pair's first point's normal, rolling about two axes
// across it, in the lanes whose pairs resist turning.
void fillTurns(Batch& batch, const int* lanes, const std::vector<Block>& blocks,
               const std::vector<CompactContactSolver::StagedPoint>& staged, const LaneSide& a, const LaneSide& b,
               const RowView& t) {
  const F4* normals[CompactContactSolver::kLanes];
  I4 turning{};
  F4 spinning{}, rolling{};
  for (int l = 0; l < CompactContactSolver::kLanes; ++l) {
    normals[l] = &kTurnless;  // its rows are left empty
    if (lanes[l] < 0) continue;
    const Block& k = blocks[std::size_t(lanes[l])];
    if (!(k.rolling > 0)) continue;
    turning[l] = -1;
    spinning[l] = k.spinning;
    rolling[l] = k.rolling;
    normals[l] = &staged[std::size_t(k.staged)].normal;
    batch.rollingCap[l] = float(k.points);
  }
  Lanes axes[CompactContactSolver::kTurns];
  axes[0] = transposed(*normals[0], *normals[1], *normals[2], *normals[3]);
  planeSpace(axes[0], axes[1], axes[2]);
  axes[1] = normalized(axes[1]);
  axes[2] = normalized(axes[2]);
  for (int i = 0; i < CompactContactSolver::kTurns; ++i)
    laneTurn(t.after(i, kTurnFields), turning, a, b, axes[i], i == 0 ? spinning : rolling);
}

// What the rows of one contact point of each of four pairs read from it.
struct PointLanes {
  I4 active, anchored;
  Lanes onA, onB, normal, dir1, dir2;
  F4 distance, restitution, friction, impulse;

  // The points of the four lanes; a lane without a point reads an empty
  // one.
  void read(const CompactContactSolver::StagedPoint* const p[4], I4 present, bool warmStart, float warmFactor) {
    auto lanes = [&](F4 CompactContactSolver::StagedPoint::*m, F4& fourthLanes) {
      fourthLanes = fourth(p[0]->*m, p[1]->*m, p[2]->*m, p[3]->*m);
      return transposed(p[0]->*m, p[1]->*m, p[2]->*m, p[3]->*m);
    };
    F4 warm, anchor;
    active = present;
    onA = lanes(&CompactContactSolver::StagedPoint::onA, distance);
    onB = lanes(&CompactContactSolver::StagedPoint::onB, restitution);
    normal = lanes(&CompactContactSolver::StagedPoint::normal, friction);
    dir1 = lanes(&CompactContactSolver::StagedPoint::dir1, warm);
    dir2 = lanes(&CompactContactSolver::StagedPoint::dir2, anchor);
    impulse = warmStart ? select(present, warm * splat(warmFactor), splat(0.0f)) : splat(0.0f);
    anchored = anchor > splat(0.0f);
  }
};

const CompactContactSolver::StagedPoint kNoPoint{};  // read in lanes that have no point

struct PenetrationLane {
  int point;
  btScalar push;
};

constexpr int kUnhandledPointFlags =
    BT_CONTACT_FLAG_HAS_CONTACT_CFM | BT_CONTACT_FLAG_HAS_CONTACT_ERP | BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
constexpr int kFrictionMode = SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING |
                              SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;

// Points are kept while the bodies are up to a contact threshold apart, for
// when they close, and in a pile a fifth of them lie more than 0.015 apart.
// A point that the bodies' approach would close by no more than half its
// gap in this substep gets no rows: it pushes nothing unless the solve
// itself throws the bodies together faster, and then the next substep has
// it back with what little overlap that left.
constexpr btScalar kSpeculativeGap = 0.01f;

btVector3 pointVelocity(const btCollisionObject& o, const btVector3& at) {
  const btRigidBody* rb = btRigidBody::upcast(&o);
  return rb ? rb->getVelocityInLocalPoint(at - o.getWorldTransform().getOrigin()) : btVector3(0, 0, 0);
}

bool mayClose(const btCollisionObject& a, const btCollisionObject& b, const btManifoldPoint& cp,
              const btContactSolverInfo& info, btScalar gravity) {
  const btScalar gap = cp.getDistance();
  if (gap <= kSpeculativeGap) return true;
  const btVector3 approach = pointVelocity(a, cp.getPositionWorldOnA()) - pointVelocity(b, cp.getPositionWorldOnB());
  // Gravity's pull over the substep, whichever way the pair lies.
  const btScalar closing = -cp.m_normalWorldOnB.dot(approach) + gravity * info.m_timeStep;
  return closing * info.m_timeStep > btScalar(0.5) * gap;
}

bool handledPoint(const btManifoldPoint& cp) {
  return !(cp.m_contactPointFlags & kUnhandledPointFlags) && cp.m_frictionCFM == 0 && cp.m_contactMotion1 == 0 &&
         cp.m_contactMotion2 == 0;
}

// A chosen point's rows keep the friction directions it was first given
// while it lasts.
CompactContactSolver::StagedPoint staged(btManifoldPoint& cp) {
  if (!(cp.m_contactPointFlags & BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED)) {
    btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
    cp.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
  }
  const bool anchored = (cp.m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) != 0;
  return {withFourth(cp.getPositionWorldOnA(), cp.getDistance()),
          withFourth(cp.getPositionWorldOnB(), cp.m_combinedRestitution),
          withFourth(cp.m_normalWorldOnB, cp.m_combinedFriction),
          withFourth(cp.m_lateralFrictionDir1, cp.m_appliedImpulse),
          withFourth(cp.m_lateralFrictionDir2, anchored ? 1.0f : 0.0f)};
}

// Manifolds come in the islands' order, scattered in memory, and the
// set-up reads each of their points once: their memory is asked for a few
// manifolds ahead, the count first, then the points' lines.
constexpr int kManifoldsAhead = 4;

// The lines that hold the bytes from `from` up to `end`.
template <bool Write>
void askForSpan(const void* from, const void* end) {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(from) & ~std::uintptr_t(63);
  askForLines<Write>(reinterpret_cast<const char*>(first),
                     int((reinterpret_cast<std::uintptr_t>(end) - first + 63) / 64));
}

// The lines of `count` records from `first`.
template <class T>
void askFor(const T& first, int count = 1) {
  askForSpan<false>(&first, &first + count);
}

void askForStagedPoints(const btPersistentManifold& m) {
  if (const int count = m.getNumContacts(); count > 0) askFor(m.getContactPoint(0), count);
}

bool plainBody(const btCollisionObject* o) {
  if (o->hasAnisotropicFriction(btCollisionObject::CF_ANISOTROPIC_FRICTION |
                                btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION))
    return false;
  const btRigidBody* rb = btRigidBody::upcast(o);
  return !rb || rb->getLinearFactor() == btVector3(1, 1, 1);
}

}  // namespace

bool CompactContactSolver::handles(const btContactSolverInfo& info) const {
  return m_tmpSolverNonContactConstraintPool.size() == 0 && (info.m_solverMode & kFrictionMode) == kFrictionMode &&
         !(info.m_solverMode & SOLVER_RANDMIZE_ORDER) && info.m_leastSquaresResidualThreshold <= 0 &&
         info.m_globalCfm == 0;
}

// False at the first body or point this solver does not handle.
bool CompactContactSolver::collectBlocks(btPersistentManifold** manifolds, int numManifolds,
                                         const btContactSolverInfo& info) {
  blocks_.clear();
  // Room for every point, so the copies are written without a check each.
  if (staged_.size() < std::size_t(numManifolds) * kMaxPoints) staged_.resize(std::size_t(numManifolds) * kMaxPoints);
  std::size_t stagedPoints = 0;
  for (int i = 0; i < numManifolds; ++i) {
    if (i + 2 * kManifoldsAhead < numManifolds) askForManifoldCount(manifolds[i + 2 * kManifoldsAhead]);
    if (i + kManifoldsAhead < numManifolds) askForStagedPoints(*manifolds[i + kManifoldsAhead]);
    btPersistentManifold* m = manifolds[i];
    auto* o0 = const_cast<btCollisionObject*>(m->getBody0());
    auto* o1 = const_cast<btCollisionObject*>(m->getBody1());
    if (!plainBody(o0) || !plainBody(o1)) return false;
    const int a = getOrInitSolverBody(*o0, info.m_timeStep);
    const int b = getOrInitSolverBody(*o1, info.m_timeStep);
    for (int j = 0; j < m->getNumContacts(); ++j)
      if (!handledPoint(m->getContactPoint(j))) return false;
    // Two bodies that cannot move have nothing to solve.
    if (m_tmpSolverBodyPool[a].m_invMass.fuzzyZero() && m_tmpSolverBodyPool[b].m_invMass.fuzzyZero()) continue;
    // Made where it is kept: a block put together on the stack and copied
    // was read back in wider pieces than it was written in, which the core
    // cannot forward from its stores.
    Block& block = blocks_.emplace_back();
    block.a = a;
    block.b = b;
    block.manifold = m;
    block.staged = int(stagedPoints);
    for (int j = 0; j < m->getNumContacts() && block.points < kMaxPoints; ++j) {
      btManifoldPoint& cp = m->getContactPoint(j);
      if (cp.getDistance() <= m->getContactProcessingThreshold() && mayClose(*o0, *o1, cp, info, gravity_)) {
        block.point[block.points++] = j;
        staged_[stagedPoints++] = staged(cp);
      }
    }
    if (block.points == 0) {
      blocks_.pop_back();
      continue;
    }
    const btManifoldPoint& first = m->getContactPoint(block.point[0]);
    block.rolling = first.m_combinedRollingFriction;
    block.spinning = first.m_combinedSpinningFriction;
  }
  return true;
}

// Batches are filled in their order, each reading its blocks' points and
// bodies from records scattered over a few megabytes at 2,000 coins and
// writing rows laid out in the order they are solved in, which the caches
// no longer hold: a point's rows spread over thirty lines or more, and
// filling them from lines not at hand held the stores up. A batch a little
// ahead has its points, bodies and rows asked for while this one is
// filled, its blocks a little before that; the rows a run's batches share
// are asked for by the first of them to come.
namespace {

constexpr int kBatchesAhead = 4;
// Rows up to this much stay at hand from their placing to their filling
// (a core's L2 on the machines measured), and asking ahead only costs.
constexpr std::size_t kHeldBytes = std::size_t(1) << 20;

}  // namespace

// What the substep's rows take, contact and turning rows.
std::size_t CompactContactSolver::rowBytes() const {
  return rows_.size() * sizeof(QuadRow) + octRows_.size() * sizeof(OctRow) + hexRows_.size() * sizeof(HexRow) +
         turns_.size() * sizeof(QuadTurn) + octTurns_.size() * sizeof(OctTurn) + hexTurns_.size() * sizeof(HexTurn);
}

void CompactContactSolver::askForBatch(std::size_t i) {
  if (i + 2 * kBatchesAhead < batches_.size())
    for (const int id : batches_[i + 2 * kBatchesAhead].blocks)
      if (id >= 0) askFor(blocks_[std::size_t(id)]);
  if (i + kBatchesAhead >= batches_.size()) return;
  for (const int id : batches_[i + kBatchesAhead].blocks) {
    if (id < 0) continue;
    const Block& k = blocks_[std::size_t(id)];
    askFor(bodyStates_[std::size_t(k.a)]);
    askFor(bodyStates_[std::size_t(k.b)]);
    askFor(staged_[std::size_t(k.staged)], k.points);
  }
  const Batch& ahead = batches_[i + kBatchesAhead];
  if (askedRows_.first(ahead.across, ahead.firstRow)) {
    const RowView rows = RowView::among(rowData(ahead, 0), ahead.across);
    askForSpan<true>(rows.at, rows.after(ahead.points * kRowsPerPoint, kRowFields).at);
  }
  if (ahead.turns > 0 && askedTurns_.first(ahead.turnAcross, ahead.firstTurn)) {
    const RowView turns = RowView::among(turnData(ahead), ahead.turnAcross);
    askForSpan<true>(turns.at, turns.after(kTurns, kTurnFields).at);
  }
}

// Sets up the rows of a batch's blocks as Bullet would, and applies the
// warm start: each normal row begins with a share of its point's impulse of
// the last substep (friction and turning rows begin at zero, as in Bullet).
// The rows are worked out for the four lanes at once, each lane in the
// order of Bullet's own arithmetic, from the points copied when they were
// chosen and the bodies' states gathered for the substep.
template <int kStride>
void CompactContactSolver::fillBatch(Batch& batch, const btContactSolverInfo& info) {
  const int* const lanes = batch.blocks;
  batch.invMassA = batch.invMassB = batch.rollingCap = splat(0.0f);
  const StridedRow<kStride> firstRow{rowData(batch, 0)};
  auto q = [&](int k) { return firstRow.after(k, kRowFields); };
  const std::size_t at = std::size_t(&batch - batches_.data());
  filled_.push_back(int(at));
  if (at == 0) {
    askAhead_ = rowBytes() > kHeldBytes;
    askedRows_.clear(octRows_.size(), hexRows_.size());
    askedTurns_.clear(octTurns_.size(), hexTurns_.size());
  }
  if (askAhead_) askForBatch(at);
  btManifoldPoint** pts = points_.take(std::size_t(batch.points * kLanes));
  std::fill(pts, pts + batch.points * kLanes, nullptr);

  LaneSide a, b;  // read() sets every field
  {
    const int dummy = int(bodyStates_.size()) - 1;
    int ia[kLanes], ib[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      const Block* k = lanes[l] < 0 ? nullptr : &blocks_[std::size_t(lanes[l])];
      ia[l] = k ? k->a : dummy;
      ib[l] = k ? k->b : dummy;
    }
    a.read(bodyStates_, ia);
    b.read(bodyStates_, ib);
  }
  QuadState warm{};  // the pairs' velocity changes, warm start included
  for (int l = 0; l < kLanes; ++l) {
    if (lanes[l] < 0) continue;
    const Block& k = blocks_[std::size_t(lanes[l])];
    gather(warm.va, l, velocities_[std::size_t(k.a)].linear);
    gather(warm.wa, l, velocities_[std::size_t(k.a)].angular);
    gather(warm.vb, l, velocities_[std::size_t(k.b)].linear);
    gather(warm.wb, l, velocities_[std::size_t(k.b)].angular);
  }
  batch.invMassA = a.invMass;
  batch.invMassB = b.invMass;

  const bool everyLane = allOf(a.present) && allOf(b.present);
  const float invDt = btScalar(1) / info.m_timeStep;
  const bool warmStart = (info.m_solverMode & SOLVER_USE_WARMSTARTING) != 0;
  const bool split = info.m_splitImpulse;
  PenetrationLane deep[kLanes][kMaxPoints];
  int deepCount[kLanes] = {};
  for (int p = 0; p < batch.points; ++p) {
    const StagedPoint* lanePoints[kLanes];
    I4 present{};
    for (int l = 0; l < kLanes; ++l) {
      lanePoints[l] = &kNoPoint;
      if (lanes[l] < 0) continue;
      const Block& k = blocks_[std::size_t(lanes[l])];
      if (p >= k.points) continue;
      pts[p * kLanes + l] = &k.manifold->getContactPoint(k.point[p]);
      lanePoints[l] = &staged_[std::size_t(k.staged + p)];
      present[l] = -1;
    }
    PointLanes in;
    in.read(lanePoints, present, warmStart, info.m_warmstartingFactor);
    // The point's rows, picking lane by lane only where a lane has no point
    // or a body the solver does not move.
    auto rows = [&](auto presentA, auto presentB, auto active) {
      const Lanes rA = sub(in.onA, a.origin), rB = sub(in.onB, b.origin);
      const Lanes& n = in.normal;

      // The normal row: restitution from the approach speed, and the overlap
      // pushed out through the velocities or, when deep, apart.
      const LaneRow nr = laneRow(a, b, presentA, presentB, n, rA, rB, info.m_sor);
      const F4 penetration = in.distance + splat(info.m_linearSlop);
      Lanes approach = neg(select(presentB, add(b.bodyVelocity, cross(b.bodySpin, rB)), Lanes{}));
      approach = select(presentA, add(approach, add(a.bodyVelocity, cross(a.bodySpin, rA))), approach);
      const F4 closing = dot(n, approach);
      const F4 bounce = in.restitution * -closing;
      const F4 restitution = absolute(closing) >= splat(info.m_restitutionVelocityThreshold)
                                 ? (splat(0.0f) > bounce ? splat(0.0f) : bounce)
                                 : splat(0.0f);
      addScaled(warm.va, n, in.impulse * a.invMass);
      addScaled(warm.vb, n, -(in.impulse * b.invMass));
      addScaled(warm.wa, nr.angA, in.impulse);
      addScaled(warm.wb, nr.angB, in.impulse);
      const I4 inside = penetration > splat(0.0f);
      const F4 velocityError = restitution - nr.relativeVelocity(a, b, presentA, presentB, n, true) -
                               (inside ? penetration * invDt : splat(0.0f));
      const F4 positionalError = inside ? splat(0.0f) : -penetration * info.m_erp2 * invDt;
      const F4 push = positionalError * nr.jac;
      const F4 velocity = velocityError * nr.jac;
      const I4 together = split ? I4(penetration > splat(info.m_splitImpulsePenetrationThreshold)) : I4{-1, -1, -1, -1};
      nr.store(q(p * kRowsPerPoint), active, n, together ? push + velocity : velocity, in.friction, in.impulse);
      for (int l = 0; l < kLanes; ++l)
        if (in.active[l] && !together[l]) deep[l][deepCount[l]++] = {p, push[l]};

      // Two friction rows in directions kept while the point lasts.
      const Lanes* dirs[2] = {&in.dir1, &in.dir2};
      for (int m = 0; m < 2; ++m) {
        const Lanes& dir = *dirs[m];
        const LaneRow fr = laneRow(a, b, presentA, presentB, dir, rA, rB, info.m_sor);
        F4 rhs = -fr.relativeVelocity(a, b, presentA, presentB, dir, false) * fr.jac;
        const F4 drift = dot(sub(in.onA, in.onB), dir);
        rhs = in.anchored ? rhs + -drift * info.m_frictionERP * invDt * fr.jac : rhs;
        fr.store(q(p * kRowsPerPoint + 1 + m), active, dir, rhs, in.friction, splat(0.0f));
      }
    };
    if (everyLane && allOf(in.active))
      rows(EveryLane{}, EveryLane{}, EveryLane{});
    else
      rows(a.present, b.present, in.active);
  }
  for (int l = 0; l < kLanes; ++l) {
    if (lanes[l] < 0) continue;
    const Block& k = blocks_[std::size_t(lanes[l])];
    scatter(warm.va, l, velocities_[std::size_t(k.a)].linear);
    scatter(warm.wa, l, velocities_[std::size_t(k.a)].angular);
    scatter(warm.vb, l, velocities_[std::size_t(k.b)].linear);
    scatter(warm.wb, l, velocities_[std::size_t(k.b)].angular);
    // Overlaps deep enough to push apart, in each body's order: by pair, then point.
    for (int i = 0; i < deepCount[l]; ++i) {
      const int row = deep[l][i].point * kRowsPerPoint;
      penetrationPairs_.push_back({k.a, k.b});
      penetration_.push_back(penetrationRow(q(row), l, a.invMass[l], b.invMass[l], deep[l][i].push));
    }
  }
  if (batch.turns > 0)
    fillTurns(batch, lanes, blocks_, staged_, a, b, RowView::among(turnData(batch), batch.turnAcross));
}

template void CompactContactSolver::fillBatch<CompactContactSolver::kLanes>(Batch&, const btContactSolverInfo&);
template void CompactContactSolver::fillBatch<2 * CompactContactSolver::kLanes>(Batch&, const btContactSolverInfo&);
template void CompactContactSolver::fillBatch<4 * CompactContactSolver::kLanes>(Batch&, const btContactSolverInfo&);

void CompactContactSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                           const btContactSolverInfo& info) {
  // Bullet's solver bodies made on the way stay valid for its own pass.
  bullet_ = !handles(info) || !collectBlocks(manifolds, numManifolds, info);
  if (bullet_) {
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, numManifolds, info);
    return;
  }
  // Solver bodies are all known now; one more, never moved, stands in the
  // lanes a batch leaves empty.
  const int nb = m_tmpSolverBodyPool.size();
  velocities_.assign(std::size_t(nb) + 1, Velocity{});
  pushes_.assign(std::size_t(nb) + 1, Velocity{});
  for (int i = 0; i < nb; ++i) {
    btSolverBody& sb = m_tmpSolverBodyPool[i];
    velocities_[std::size_t(i)] = {f4(sb.internalGetDeltaLinearVelocity()), f4(sb.internalGetDeltaAngularVelocity())};
    pushes_[std::size_t(i)] = {f4(sb.internalGetPushVelocity()), f4(sb.internalGetTurnVelocity())};
  }
  readBodies();
  filled_.clear();
  batchBlocks(info);
}

namespace {

// How many bodies ahead a group's bodies are asked for as their solver
// bodies are made, and how much of each: all Bullet reads of a body there
// and all the set-up reads lie in its first twelve lines.
constexpr int kConvertedAhead = 4;
constexpr int kConvertedLines = 12;

}  // namespace

// Bullet's making of the group's solver bodies (its convertBodies, in its
// order and arithmetic), asking for the bodies, scattered in memory, a few
// ahead, and reading each into its flat record as soon as its solver body is
// made, while its memory is at hand; the bodies the contacts bring in (the
// pusher, the table) are read when the contacts are.
void CompactContactSolver::convertBodies(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) {
  for (int i = 0; i < numBodies; ++i) bodies[i]->setCompanionId(-1);
#if BT_THREADSAFE
  m_kinematicBodyUniqueIdToSolverBodyTable.resize(0);
#endif
  m_tmpSolverBodyPool.reserve(numBodies + 1);
  m_tmpSolverBodyPool.resize(0);
  bodiesRead_ = 0;
  if (bodyStates_.size() < std::size_t(numBodies) + 2) bodyStates_.resize(std::size_t(numBodies) + 2);
  for (int i = 0; i < numBodies; ++i) {
    if (i + kConvertedAhead < numBodies) askForLines<false>(bodies[i + kConvertedAhead], kConvertedLines);
    const int id = getOrInitSolverBody(*bodies[i], info.m_timeStep);
    btRigidBody* body = btRigidBody::upcast(bodies[i]);
    if (body && body->getInvMass()) {
      btSolverBody& solverBody = m_tmpSolverBodyPool[id];
      btVector3 gyroForce(0, 0, 0);
      if (body->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT) {
        gyroForce = body->computeGyroscopicForceExplicit(info.m_maxGyroscopicForce);
        solverBody.m_externalTorqueImpulse -= gyroForce * body->getInvInertiaTensorWorld() * info.m_timeStep;
      }
      if (body->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD) {
        gyroForce = body->computeGyroscopicImpulseImplicit_World(info.m_timeStep);
        solverBody.m_externalTorqueImpulse += gyroForce;
      }
      if (body->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) {
        gyroForce = body->computeGyroscopicImpulseImplicit_Body(info.m_timeStep);
        solverBody.m_externalTorqueImpulse += gyroForce;
      }
    }
    for (; bodiesRead_ < m_tmpSolverBodyPool.size(); ++bodiesRead_) readBody(bodiesRead_);
  }
  readBodies();
}

// Bullet's solver body and body as the rows' set-up reads them. A body the
// solver does not move brings nothing.
void CompactContactSolver::readBody(int i) {
  const btSolverBody& sb = m_tmpSolverBodyPool[i];
  const btRigidBody* rb = sb.m_originalBody;
  BodyState& s = bodyStates_[std::size_t(i)];
  if (!rb) {
    s = BodyState{};
    return;
  }
  s.origin = f4(rb->getWorldTransform().getOrigin(), rb->getInvMass());
  s.velocity = f4(sb.m_linearVelocity + sb.m_externalForceImpulse);
  s.plainSpin = f4(sb.m_angularVelocity);
  s.spin = f4(sb.m_angularVelocity + sb.m_externalTorqueImpulse);
  s.ownVelocity = f4(rb->getLinearVelocity());
  s.ownSpin = f4(rb->getAngularVelocity());
  for (int r = 0; r < 3; ++r) s.invInertia[r] = f4(rb->getInvInertiaTensorWorld()[r]);
  s.angularFactor = f4(rb->getAngularFactor(), 1.0f);
}

// The solver bodies from the first not read yet, and the last record,
// standing in empty lanes.
void CompactContactSolver::readBodies() {
  const int nb = m_tmpSolverBodyPool.size();
  if (bodiesRead_ > nb) bodiesRead_ = 0;
  bodyStates_.resize(std::size_t(nb) + 1);
  for (int i = bodiesRead_; i < nb; ++i) readBody(i);
  bodiesRead_ = nb;
  bodyStates_[std::size_t(nb)] = BodyState{};
}

namespace {

constexpr int kWritesAhead = 4;

}  // namespace

// The lines of a batch's impulses and of its points where they go.
void CompactContactSolver::askForImpulses(const Batch& batch, btManifoldPoint* const* points) {
  const RowView first = RowView::among(rowData(batch, 0), batch.across);
  for (int p = 0; p < batch.points; ++p) {
    const RowView q = first.after(p * kRowsPerPoint, kRowFields);
    for (int r = 0; r < kRowsPerPoint; ++r) askForLines<false>(q.at + (r * kRowFields + kImpulse) * q.stride(), 1);
    for (int l = 0; l < kLanes; ++l)
      if (const btManifoldPoint* cp = points[p * kLanes + l]) {
        askForLines<true>(&cp->m_appliedImpulse, 1);
        askForLines<true>(&cp->m_appliedImpulseLateral2, 1);
      }
  }
}

// The impulses go back to the contact points, where the next substep's warm
// start and the game's contact queries read them; the velocity changes go
// to the bodies when the group is finished.
void CompactContactSolver::writeBack() {
  // In the order the points were taken, whatever order the batches are
  // solved in. The rows have mostly left the caches during the iterations,
  // and the points lie scattered in the manifolds: both are asked for a few
  // batches ahead.
  std::size_t slot = 0, aheadSlot = 0;
  for (std::size_t f = 0; f < filled_.size() && f < std::size_t(kWritesAhead); ++f)
    aheadSlot += std::size_t(batches_[std::size_t(filled_[f])].points * kLanes);
  for (std::size_t f = 0; f < filled_.size(); ++f) {
    if (askAhead_ && f + kWritesAhead < filled_.size()) {
      const Batch& ahead = batches_[std::size_t(filled_[f + kWritesAhead])];
      askForImpulses(ahead, &points_[aheadSlot]);
      aheadSlot += std::size_t(ahead.points * kLanes);
    }
    const Batch& batch = batches_[std::size_t(filled_[f])];
    const RowView first = RowView::among(rowData(batch, 0), batch.across);
    for (int p = 0; p < batch.points; ++p, slot += kLanes) {
      const RowView q = first.after(p * kRowsPerPoint, kRowFields);
      const F4 normal = q.get(kImpulse), lateral1 = q.get(kRowFields + kImpulse),
               lateral2 = q.get(2 * kRowFields + kImpulse);
      for (int l = 0; l < kLanes; ++l) {
        btManifoldPoint* cp = points_[slot + std::size_t(l)];
        if (!cp) continue;
        cp->m_appliedImpulse = normal[l];
        cp->m_appliedImpulseLateral1 = lateral1[l];
        cp->m_appliedImpulseLateral2 = lateral2[l];
      }
    }
  }
}

namespace {

// How many solver bodies ahead their bodies are asked for as they are
// written back, and how much of each: its pose, velocities, companion and
// revision lie in its first ten lines.
constexpr int kWrittenAhead = 4;
constexpr int kWrittenLines = 10;

}  // namespace

// Bullet's write-back of the bodies (its writeBackBodies, in its order and
// arithmetic), taking the solver's changes from their flat records instead
// of through the solver bodies, and asking for the bodies, which lie
// scattered in memory and have left the caches during the iterations, a few
// ahead.
void CompactContactSolver::finishBodies(const btContactSolverInfo& info) {
  const int nb = m_tmpSolverBodyPool.size();
  for (int i = 0; i < nb; ++i) {
    if (i + kWrittenAhead < nb)
      if (const btRigidBody* ahead = m_tmpSolverBodyPool[i + kWrittenAhead].m_originalBody)
        askForLines<true>(ahead, kWrittenLines);
    btSolverBody& sb = m_tmpSolverBodyPool[i];
    btRigidBody* body = sb.m_originalBody;
    if (!body) continue;
    const Velocity& change = velocities_[std::size_t(i)];
    sb.m_linearVelocity += vec(change.linear);
    sb.m_angularVelocity += vec(change.angular);
    if (info.m_splitImpulse) {
      const btVector3 push = vec(pushes_[std::size_t(i)].linear), turn = vec(pushes_[std::size_t(i)].angular);
      if (push[0] != 0.f || push[1] != 0 || push[2] != 0 || turn[0] != 0.f || turn[1] != 0 || turn[2] != 0) {
        btTransform moved;
        btTransformUtil::integrateTransform(sb.m_worldTransform, push, turn * info.m_splitImpulseTurnErp,
                                            info.m_timeStep, moved);
        sb.m_worldTransform = moved;
      }
    }
    body->setLinearVelocity(sb.m_linearVelocity + sb.m_externalForceImpulse);
    body->setAngularVelocity(sb.m_angularVelocity + sb.m_externalTorqueImpulse);
    if (info.m_splitImpulse) body->setWorldTransform(sb.m_worldTransform);
    body->setCompanionId(-1);
  }
}

// Bullet's finish for a group this solver handled: its own pools of rows
// are empty, so what is left is the bodies' write-back.
btScalar CompactContactSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                             const btContactSolverInfo& info) {
  if (bullet_) return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
  finishBodies(info);
  m_tmpSolverContactConstraintPool.resizeNoInitialize(0);
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
  m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(0);
  m_tmpSolverContactRollingFrictionConstraintPool.resizeNoInitialize(0);
  m_tmpSolverBodyPool.resizeNoInitialize(0);
  return 0;
}

}  // namespace tv
