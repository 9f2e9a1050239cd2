// Bullet's sequential impulse solver keeps each row in a 160-byte record of
// scalar vectors and solves a pile's rows one after another in three sweeps
// (all contacts, all friction, all rolling), each waiting on the last; it
// also gives every contact point of a coin lying on another its own three
// rows against rolling and spinning, and sets them all up through a general
// path. Here the rows of a pair of bodies are set up and solved together,
// four pairs that share no moving body at a time, one in each lane, and
// rolling and spinning are resisted once per pair with the same total limit.
// The arithmetic of each row is Bullet's: the same set-up, limits, warm
// start and split impulse, in a different order.
#include "engine/physics_solver.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

namespace tv {

namespace {

using F4 = CompactContactSolver::F4;
using Row = CompactContactSolver::Row;
using Block = CompactContactSolver::Block;
using Batch = CompactContactSolver::Batch;
using QuadRow = CompactContactSolver::QuadRow;
using QuadTurn = CompactContactSolver::QuadTurn;
using Lanes = CompactContactSolver::Lanes;
using Velocity = CompactContactSolver::Velocity;

// Open batches per number of points: more fill more lanes, and move the
// pairs further from Bullet's order.
constexpr int kOpenBatches = 4;

inline F4 f4(const btVector3& v, float w = 0.0f) { return F4{v.x(), v.y(), v.z(), w}; }

inline btVector3 vec(const F4& v) { return btVector3(v[0], v[1], v[2]); }

inline F4 splat(float v) { return F4{v, v, v, v}; }

void setLanes(CompactContactSolver::Lanes& l, int lane, const btVector3& v) {
  l.x[lane] = v.x();
  l.y[lane] = v.y();
  l.z[lane] = v.z();
}

inline F4 clamp4(F4 v, F4 lo, F4 hi) {
  v = v < lo ? lo : v;
  return v > hi ? hi : v;
}

// One row of Bullet's projected Gauss-Seidel: the impulse that cancels the
// row's velocity error, kept within [lo, hi] over the whole step.
inline void solve(Row& r, float lo, float hi, Velocity& a, Velocity& b) {
  const F4 p = r.n * (a.linear - b.linear) + r.c1 * a.angular + r.c2 * b.angular;
  const float jv = p[0] + p[1] + p[2];
  const float sum = std::clamp(r.impulse + r.c1[3] - jv * r.n[3], lo, hi);
  const float delta = sum - r.impulse;
  r.impulse = sum;
  a.linear += r.linA * delta;
  a.angular += r.angA * delta;
  b.linear -= r.linB * delta;
  b.angular += r.angB * delta;
}

inline void addScaled(Lanes& to, const Lanes& v, F4 s) {
  to.x += v.x * s;
  to.y += v.y * s;
  to.z += v.z * s;
}

// The velocities of the four pairs of a batch, a component per register.
struct QuadState {
  Lanes va, wa, vb, wb;
};

inline void solve(QuadRow& r, F4 lo, F4 hi, F4 invMassA, F4 invMassB, QuadState& s) {
  const F4 jv = r.n.x * (s.va.x - s.vb.x) + r.n.y * (s.va.y - s.vb.y) +
                r.n.z * (s.va.z - s.vb.z) + r.c1.x * s.wa.x + r.c1.y * s.wa.y +
                r.c1.z * s.wa.z + r.c2.x * s.wb.x + r.c2.y * s.wb.y + r.c2.z * s.wb.z;
  const F4 sum = clamp4(r.impulse + r.rhs - jv * r.jac, lo, hi);
  const F4 delta = sum - r.impulse;
  r.impulse = sum;
  addScaled(s.va, r.n, delta * invMassA);
  addScaled(s.vb, r.n, -(delta * invMassB));
  addScaled(s.wa, r.angA, delta);
  addScaled(s.wb, r.angB, delta);
}

inline void solve(QuadTurn& r, F4 lo, F4 hi, QuadState& s) {
  const F4 jv = r.c1.x * (s.wa.x - s.wb.x) + r.c1.y * (s.wa.y - s.wb.y) +
                r.c1.z * (s.wa.z - s.wb.z);
  const F4 sum = clamp4(r.impulse + r.rhs - jv * r.jac, lo, hi);
  const F4 delta = sum - r.impulse;
  r.impulse = sum;
  addScaled(s.wa, r.angA, delta);
  addScaled(s.wb, r.angB, delta);
}

inline void gather(Lanes& l, int lane, const F4& v) {
  l.x[lane] = v[0];
  l.y[lane] = v[1];
  l.z[lane] = v[2];
}

inline void scatter(const Lanes& l, int lane, F4& v) { v = F4{l.x[lane], l.y[lane], l.z[lane], 0}; }

// What a body brings to the rows of its contacts, as Bullet reads it when it
// sets them up; all zero for a body the solver does not move.
struct Side {
  const btRigidBody* rb;
  btMatrix3x3 invInertia;
  btVector3 angularFactor;
  btScalar invMass;
  btVector3 origin;
  btVector3 velocity;      // with the step's external forces
  btVector3 spin;          // with the step's external torques
  btVector3 plainSpin;     // without
};

// Bullet's vectors and matrices start uninitialised, whatever the braces say.
Side sideOf(const btSolverBody& sb, const btCollisionObject& obj) {
  const btVector3 zero(0, 0, 0);
  Side s{sb.m_originalBody, btMatrix3x3(zero, zero, zero), zero, 0, obj.getWorldTransform().getOrigin(),
         zero, zero, zero};
  if (!s.rb) return s;
  s.invInertia = s.rb->getInvInertiaTensorWorld();
  s.angularFactor = s.rb->getAngularFactor();
  s.invMass = s.rb->getInvMass();
  s.velocity = sb.m_linearVelocity + sb.m_externalForceImpulse;
  s.spin = sb.m_angularVelocity + sb.m_externalTorqueImpulse;
  s.plainSpin = sb.m_angularVelocity;
  return s;
}

// A linear row along `dir` at the contact: its angular directions and
// responses, and one over its effective mass (Bullet's set-up of contact and
// friction rows, which differ only in what they add to the wanted impulse).
struct LinearRow {
  btVector3 c1, c2, angA, angB;
  btScalar jac;
  btScalar relativeVelocity(const Side& a, const Side& b, const btVector3& dir,
                            bool withTorque) const {
    btScalar v = 0;
    if (a.rb) v += dir.dot(a.velocity) + c1.dot(withTorque ? a.spin : a.plainSpin);
    if (b.rb) v += -dir.dot(b.velocity) + c2.dot(withTorque ? b.spin : b.plainSpin);
    return v;
  }
};

LinearRow linearRow(const Side& a, const Side& b, const btVector3& dir, const btVector3& rA,
                    const btVector3& rB, btScalar relaxation, btScalar cfm) {
  const btVector3 zero(0, 0, 0);
  LinearRow r{zero, zero, zero, zero, 0};
  btScalar denom = cfm;
  if (a.rb) {
    r.c1 = rA.cross(dir);
    r.angA = a.invInertia * r.c1 * a.angularFactor;
    denom += a.invMass + dir.dot(r.angA.cross(rA));
  }
  if (b.rb) {
    r.c2 = rB.cross(-dir);
    r.angB = b.invInertia * r.c2 * b.angularFactor;
    denom += b.invMass + dir.dot((-r.angB).cross(rB));
  }
  r.jac = relaxation / denom;
  return r;
}

void setLane(QuadRow& q, int lane, const btVector3& n, const LinearRow& r, btScalar rhs,
             btScalar friction, btScalar impulse) {
  setLanes(q.n, lane, n);
  setLanes(q.c1, lane, r.c1);
  setLanes(q.c2, lane, r.c2);
  setLanes(q.angA, lane, r.angA);
  setLanes(q.angB, lane, r.angB);
  q.jac[lane] = r.jac;
  q.rhs[lane] = rhs;
  q.friction[lane] = friction;
  q.impulse[lane] = impulse;
}

// A row against turning about `axis` (Bullet's torsional friction row).
void setTurn(QuadTurn& q, int lane, const Side& a, const Side& b, const btVector3& axis,
             btScalar friction) {
  const btVector3 c1 = -axis;
  btVector3 angA(0, 0, 0), angB(0, 0, 0);
  btScalar denom = 0, v = 0;
  if (a.rb) {
    angA = a.invInertia * c1 * a.angularFactor;
    denom += (a.invInertia * c1).dot(c1);
    v += c1.dot(a.plainSpin);
  }
  if (b.rb) {
    angB = b.invInertia * axis * b.angularFactor;
    denom += (b.invInertia * axis).dot(axis);
    v += axis.dot(b.plainSpin);
  }
  const btScalar jac = btScalar(1) / denom;
  setLanes(q.c1, lane, c1);
  setLanes(q.angA, lane, angA);
  setLanes(q.angB, lane, angB);
  q.jac[lane] = jac;
  q.rhs[lane] = -v * jac;
  q.friction[lane] = friction;
  q.impulse[lane] = 0;
}

void applyImpulse(Velocity& a, Velocity& b, const btVector3& n, btScalar invMassA,
                  btScalar invMassB, const btVector3& angA, const btVector3& angB,
                  btScalar impulse) {
  a.linear += f4(n * (invMassA * impulse));
  a.angular += f4(angA * impulse);
  b.linear -= f4(n * (invMassB * impulse));
  b.angular += f4(angB * impulse);
}

Row penetrationRow(const btVector3& n, const LinearRow& r, btScalar invMassA, btScalar invMassB,
                   btScalar rhs) {
  Row p{};
  p.n = f4(n, r.jac);
  p.c1 = f4(r.c1, rhs);
  p.c2 = f4(r.c2);
  p.linA = f4(n * invMassA);
  p.angA = f4(r.angA);
  p.linB = f4(n * invMassB);
  p.angB = f4(r.angB);
  return p;
}

constexpr int kUnhandledPointFlags = BT_CONTACT_FLAG_HAS_CONTACT_CFM |
                                     BT_CONTACT_FLAG_HAS_CONTACT_ERP |
                                     BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
constexpr int kFrictionMode = SOLVER_USE_2_FRICTION_DIRECTIONS |
                              SOLVER_ENABLE_FRICTION_DIRECTION_CACHING |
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
  return rb ? rb->getVelocityInLocalPoint(at - o.getWorldTransform().getOrigin())
            : btVector3(0, 0, 0);
}

bool mayClose(const btCollisionObject& a, const btCollisionObject& b, const btManifoldPoint& cp,
              const btContactSolverInfo& info, btScalar gravity) {
  const btScalar gap = cp.getDistance();
  if (gap <= kSpeculativeGap) return true;
  const btVector3 approach =
      pointVelocity(a, cp.getPositionWorldOnA()) - pointVelocity(b, cp.getPositionWorldOnB());
  // Gravity's pull over the substep, whichever way the pair lies.
  const btScalar closing = -cp.m_normalWorldOnB.dot(approach) + gravity * info.m_timeStep;
  return closing * info.m_timeStep > btScalar(0.5) * gap;
}

bool handledPoint(const btManifoldPoint& cp) {
  return !(cp.m_contactPointFlags & kUnhandledPointFlags) && cp.m_frictionCFM == 0 &&
         cp.m_contactMotion1 == 0 && cp.m_contactMotion2 == 0;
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
  return m_tmpSolverNonContactConstraintPool.size() == 0 &&
         (info.m_solverMode & kFrictionMode) == kFrictionMode &&
         !(info.m_solverMode & SOLVER_RANDMIZE_ORDER) &&
         info.m_leastSquaresResidualThreshold <= 0 && info.m_globalCfm == 0;
}

bool CompactContactSolver::fixedBody(int id) const {
  const btSolverBody& b = m_tmpSolverBodyPool[id];
  return !b.m_originalBody || b.internalGetInvMass().isZero();
}

// False at the first body or point this solver does not handle.
bool CompactContactSolver::collectBlocks(btPersistentManifold** manifolds, int numManifolds,
                                         const btContactSolverInfo& info) {
  blocks_.clear();
  for (int i = 0; i < numManifolds; ++i) {
    btPersistentManifold* m = manifolds[i];
    auto* o0 = const_cast<btCollisionObject*>(m->getBody0());
    auto* o1 = const_cast<btCollisionObject*>(m->getBody1());
    if (!plainBody(o0) || !plainBody(o1)) return false;
    const int a = getOrInitSolverBody(*o0, info.m_timeStep);
    const int b = getOrInitSolverBody(*o1, info.m_timeStep);
    for (int j = 0; j < m->getNumContacts(); ++j)
      if (!handledPoint(m->getContactPoint(j))) return false;
    // Two bodies that cannot move have nothing to solve.
    if (m_tmpSolverBodyPool[a].m_invMass.fuzzyZero() &&
        m_tmpSolverBodyPool[b].m_invMass.fuzzyZero())
      continue;
    Block block{a, b, m, {}, 0};
    for (int j = 0; j < m->getNumContacts() && block.points < kMaxPoints; ++j) {
      const btManifoldPoint& cp = m->getContactPoint(j);
      if (cp.getDistance() <= m->getContactProcessingThreshold() &&
          mayClose(*o0, *o1, cp, info, gravity_))
        block.point[block.points++] = j;
    }
    if (block.points > 0) blocks_.push_back(block);
  }
  return true;
}

// Groups the blocks in fours that share no moving body, keeping to Bullet's
// order as far as that allows; blocks of as many points go together, so
// little is padded.
void CompactContactSolver::batchBlocks(const btContactSolverInfo& info) {
  auto& open = openBatches_;
  for (auto& list : open) list.clear();
  batches_.clear();
  rows_.clear();
  turns_.clear();
  points_.clear();
  penetrationPairs_.clear();
  penetration_.clear();
  auto emit = [&](Open& o) {
    for (int l = o.used; l < kLanes; ++l) o.blocks[std::size_t(l)] = -1;
    batches_.emplace_back();
    fillBatch(batches_.back(), o.blocks, info);
  };
  auto holds = [&](const Open& o, int body) {
    if (fixedBody(body)) return false;
    for (int l = 0; l < o.used; ++l) {
      const Block& k = blocks_[std::size_t(o.blocks[std::size_t(l)])];
      if (k.a == body || k.b == body) return true;
    }
    return false;
  };
  for (int i = 0; i < int(blocks_.size()); ++i) {
    const Block& block = blocks_[std::size_t(i)];
    std::vector<Open>& list = open[std::size_t(block.points)];
    auto it = std::find_if(list.begin(), list.end(), [&](const Open& o) {
      return !holds(o, block.a) && !holds(o, block.b);
    });
    if (it == list.end()) {
      if (int(list.size()) == kOpenBatches) {
        emit(list.front());
        list.erase(list.begin());
      }
      list.push_back({{}, 0});
      it = list.end() - 1;
    }
    it->blocks[std::size_t(it->used++)] = i;
    if (it->used == kLanes) {
      emit(*it);
      list.erase(it);
    }
  }
  for (auto& list : open)
    for (Open& o : list) emit(o);
}

// Sets up the rows of a batch's blocks as Bullet would, and applies the
// warm start: each normal row begins with a share of its point's impulse of
// the last substep (friction and turning rows begin at zero, as in Bullet).
void CompactContactSolver::fillBatch(Batch& batch, const int* lanes,
                                     const btContactSolverInfo& info) {
  const int dummy = int(velocities_.size()) - 1;
  batch.points = 0;
  batch.turns = 0;
  batch.invMassA = batch.invMassB = batch.rollingCap = splat(0.0f);
  for (int l = 0; l < kLanes; ++l) {
    batch.a[l] = batch.b[l] = dummy;
    if (lanes[l] < 0) continue;
    const Block& k = blocks_[std::size_t(lanes[l])];
    batch.a[l] = k.a;
    batch.b[l] = k.b;
    batch.points = std::max(batch.points, k.points);
    if (k.manifold->getContactPoint(k.point[0]).m_combinedRollingFriction > 0)
      batch.turns = kTurns;
  }
  batch.firstRow = int(rows_.size());
  batch.firstTurn = int(turns_.size());
  rows_.resize(rows_.size() + std::size_t(batch.points * kRowsPerPoint), QuadRow{});
  turns_.resize(turns_.size() + std::size_t(batch.turns), QuadTurn{});
  points_.resize(points_.size() + std::size_t(batch.points * kLanes), nullptr);
  QuadRow* q = &rows_[std::size_t(batch.firstRow)];
  QuadTurn* t = &turns_[std::size_t(batch.firstTurn)];
  btManifoldPoint** pts = &points_[points_.size() - std::size_t(batch.points * kLanes)];

  const btScalar invDt = btScalar(1) / info.m_timeStep;
  const bool warm = (info.m_solverMode & SOLVER_USE_WARMSTARTING) != 0;
  for (int l = 0; l < kLanes; ++l) {
    if (lanes[l] < 0) continue;
    const Block& k = blocks_[std::size_t(lanes[l])];
    const Side a = sideOf(m_tmpSolverBodyPool[k.a], *k.manifold->getBody0());
    const Side b = sideOf(m_tmpSolverBodyPool[k.b], *k.manifold->getBody1());
    batch.invMassA[l] = a.invMass;
    batch.invMassB[l] = b.invMass;
    Velocity& va = velocities_[std::size_t(k.a)];
    Velocity& vb = velocities_[std::size_t(k.b)];
    for (int p = 0; p < k.points; ++p) {
      btManifoldPoint& cp = k.manifold->getContactPoint(k.point[p]);
      pts[p * kLanes + l] = &cp;
      const btVector3 rA = cp.getPositionWorldOnA() - a.origin;
      const btVector3 rB = cp.getPositionWorldOnB() - b.origin;
      const btVector3& n = cp.m_normalWorldOnB;

      // The normal row: restitution from the approach speed, and the
      // overlap pushed out through the velocities or, when deep, apart.
      const LinearRow nr = linearRow(a, b, n, rA, rB, info.m_sor, 0);
      const btScalar penetration = cp.getDistance() + info.m_linearSlop;
      btVector3 approach = -(b.rb ? b.rb->getVelocityInLocalPoint(rB) : btVector3(0, 0, 0));
      if (a.rb) approach += a.rb->getVelocityInLocalPoint(rA);
      const btScalar closing = n.dot(approach);
      btScalar restitution = 0;
      if (btFabs(closing) >= info.m_restitutionVelocityThreshold)
        restitution = btMax(btScalar(0), cp.m_combinedRestitution * -closing);
      const btScalar impulse = warm ? cp.m_appliedImpulse * info.m_warmstartingFactor : 0;
      applyImpulse(va, vb, n, a.invMass, b.invMass, nr.angA, nr.angB, impulse);
      btScalar velocityError = restitution - nr.relativeVelocity(a, b, n, true);
      btScalar positionalError = 0;
      if (penetration > 0)
        velocityError -= penetration * invDt;
      else
        positionalError = -penetration * info.m_erp2 * invDt;
      const btScalar push = positionalError * nr.jac;
      const btScalar velocity = velocityError * nr.jac;
      const int row = p * kRowsPerPoint;
      if (!info.m_splitImpulse || penetration > info.m_splitImpulsePenetrationThreshold) {
        setLane(q[row], l, n, nr, push + velocity, cp.m_combinedFriction, impulse);
      } else {
        setLane(q[row], l, n, nr, velocity, cp.m_combinedFriction, impulse);
        penetrationPairs_.push_back({k.a, k.b});
        penetration_.push_back(penetrationRow(n, nr, a.invMass, b.invMass, push));
      }

      // Two friction rows in directions kept while the point lasts.
      if (!(cp.m_contactPointFlags & BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED)) {
        btPlaneSpace1(n, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
        cp.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      }
      const btVector3* dirs[2] = {&cp.m_lateralFrictionDir1, &cp.m_lateralFrictionDir2};
      for (int m = 0; m < 2; ++m) {
        const btVector3& dir = *dirs[m];
        const LinearRow fr = linearRow(a, b, dir, rA, rB, info.m_sor, 0);
        btScalar rhs = -fr.relativeVelocity(a, b, dir, false) * fr.jac;
        if (cp.m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) {
          const btScalar drift = (cp.getPositionWorldOnA() - cp.getPositionWorldOnB()).dot(dir);
          rhs += -drift * info.m_frictionERP * invDt * fr.jac;
        }
        setLane(q[row + 1 + m], l, dir, fr, rhs, cp.m_combinedFriction, 0);
      }
    }

    // Spinning about the first point's normal, rolling about two axes across it.
    const btManifoldPoint& first = k.manifold->getContactPoint(k.point[0]);
    if (first.m_combinedRollingFriction > 0) {
      btVector3 axis0, axis1;
      btPlaneSpace1(first.m_normalWorldOnB, axis0, axis1);
      setTurn(t[0], l, a, b, first.m_normalWorldOnB, first.m_combinedSpinningFriction);
      setTurn(t[1], l, a, b, axis0.normalized(), first.m_combinedRollingFriction);
      setTurn(t[2], l, a, b, axis1.normalized(), first.m_combinedRollingFriction);
      batch.rollingCap[l] = float(k.points);
    }
  }
}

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
    velocities_[std::size_t(i)] = {f4(sb.internalGetDeltaLinearVelocity()),
                                   f4(sb.internalGetDeltaAngularVelocity())};
    pushes_[std::size_t(i)] = {f4(sb.internalGetPushVelocity()),
                               f4(sb.internalGetTurnVelocity())};
  }
  batchBlocks(info);
}

void CompactContactSolver::solvePenetration(int iterations) {
  for (int it = 0; it < iterations; ++it)
    for (std::size_t i = 0; i < penetration_.size(); ++i)
      solve(penetration_[i], 0.0f, SIMD_INFINITY, pushes_[std::size_t(penetrationPairs_[i].a)],
            pushes_[std::size_t(penetrationPairs_[i].b)]);
}

// Each iteration solves every pair's contacts and friction, then every
// pair's turning. Turning solved in the same pass as its pair's friction
// made coins rolling on their rims roll further: a dropped pile settled
// slower and, on 2 seeds in 48, a coin rolled off the table.
void CompactContactSolver::solveVelocities(int iterations) {
  for (int it = 0; it < iterations; ++it) {
    for (const Batch& batch : batches_) solveContacts(batch);
    for (const Batch& batch : batches_)
      if (batch.turns > 0) solveTurns(batch);
  }
}

void CompactContactSolver::solveContacts(const Batch& batch) {
  const F4 zero = splat(0.0f), infinite = splat(SIMD_INFINITY);
  QuadState s{};
  for (int l = 0; l < kLanes; ++l) {
    const Velocity& a = velocities_[std::size_t(batch.a[l])];
    const Velocity& b = velocities_[std::size_t(batch.b[l])];
    gather(s.va, l, a.linear);
    gather(s.wa, l, a.angular);
    gather(s.vb, l, b.linear);
    gather(s.wb, l, b.angular);
  }
  QuadRow* const first = &rows_[std::size_t(batch.firstRow)];
  QuadRow* const end = first + batch.points * kRowsPerPoint;
  const F4 ma = batch.invMassA, mb = batch.invMassB;
  for (QuadRow* p = first; p != end; p += kRowsPerPoint) solve(*p, zero, infinite, ma, mb, s);
  for (QuadRow* p = first; p != end; p += kRowsPerPoint) {
    // A point pushing nothing holds nothing.
    const F4 normal = p->impulse > zero ? p->impulse : zero;
    for (int k = 1; k < kRowsPerPoint; ++k) {
      const F4 limit = p[k].friction * normal;
      solve(p[k], -limit, limit, ma, mb, s);
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    Velocity& a = velocities_[std::size_t(batch.a[l])];
    Velocity& b = velocities_[std::size_t(batch.b[l])];
    scatter(s.va, l, a.linear);
    scatter(s.wa, l, a.angular);
    scatter(s.vb, l, b.linear);
    scatter(s.wb, l, b.angular);
  }
}

// Rolling and spinning are held back by up to their share of the pair's load.
void CompactContactSolver::solveTurns(const Batch& batch) {
  const F4 zero = splat(0.0f);
  QuadState s{};
  for (int l = 0; l < kLanes; ++l) {
    gather(s.wa, l, velocities_[std::size_t(batch.a[l])].angular);
    gather(s.wb, l, velocities_[std::size_t(batch.b[l])].angular);
  }
  const QuadRow* const first = &rows_[std::size_t(batch.firstRow)];
  F4 load = zero;
  for (int p = 0; p < batch.points; ++p) {
    const F4 normal = first[p * kRowsPerPoint].impulse;
    load += normal > zero ? normal : zero;
  }
  const F4 share = load < batch.rollingCap ? load : batch.rollingCap;
  QuadTurn* const turns = &turns_[std::size_t(batch.firstTurn)];
  for (QuadTurn* r = turns; r != turns + batch.turns; ++r) {
    const F4 limit = r->friction * share;
    solve(*r, -limit, limit, s);
  }
  for (int l = 0; l < kLanes; ++l) {
    scatter(s.wa, l, velocities_[std::size_t(batch.a[l])].angular);
    scatter(s.wb, l, velocities_[std::size_t(batch.b[l])].angular);
  }
}

// The impulses go back to the contact points, where the next substep's warm
// start and the game's contact queries read them, and the velocity changes
// to Bullet's solver bodies, which it integrates.
void CompactContactSolver::writeBack() {
  std::size_t slot = 0;
  for (const Batch& batch : batches_) {
    for (int p = 0; p < batch.points; ++p, slot += kLanes) {
      const QuadRow* q = &rows_[std::size_t(batch.firstRow + p * kRowsPerPoint)];
      for (int l = 0; l < kLanes; ++l) {
        btManifoldPoint* cp = points_[slot + std::size_t(l)];
        if (!cp) continue;
        cp->m_appliedImpulse = q[0].impulse[l];
        cp->m_appliedImpulseLateral1 = q[1].impulse[l];
        cp->m_appliedImpulseLateral2 = q[2].impulse[l];
      }
    }
  }
  for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
    btSolverBody& sb = m_tmpSolverBodyPool[i];
    sb.internalGetDeltaLinearVelocity() = vec(velocities_[std::size_t(i)].linear);
    sb.internalGetDeltaAngularVelocity() = vec(velocities_[std::size_t(i)].angular);
    sb.internalGetPushVelocity() = vec(pushes_[std::size_t(i)].linear);
    sb.internalGetTurnVelocity() = vec(pushes_[std::size_t(i)].angular);
  }
}

btScalar CompactContactSolver::solveGroupCacheFriendlyIterations(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer) {
  if (bullet_)
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
        debugDrawer);
  if (info.m_splitImpulse) solvePenetration(info.m_numIterations);
  solveVelocities(info.m_numIterations);
  writeBack();
  return 0;
}

}  // namespace tv
