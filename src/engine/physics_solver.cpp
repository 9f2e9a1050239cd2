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
#include <cstddef>
#include <cstring>

// Eight-lane values are passed between this file's own functions only, so
// how a build without AVX passes them concerns no other code.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tv {

namespace {

using F4 = CompactContactSolver::F4;
using Row = CompactContactSolver::Row;
using Block = CompactContactSolver::Block;
using Batch = CompactContactSolver::Batch;
using QuadRow = CompactContactSolver::QuadRow;
using QuadTurn = CompactContactSolver::QuadTurn;
using Lanes = CompactContactSolver::Lanes;
using F8 = CompactContactSolver::F8;
template <class V>
using LanesOf = CompactContactSolver::LanesOf<V>;
using Velocity = CompactContactSolver::Velocity;
using OctRow = CompactContactSolver::OctRow;
using OctTurn = CompactContactSolver::OctTurn;

// A row's four-lane values in the order QuadRow and OctRow hold them.
// The next row's values follow kRowFields on.
enum RowField {
  kN = 0,
  kC1 = 3,
  kC2 = 6,
  kAngA = 9,
  kAngB = 12,
  kJac = 15,
  kRhs = 16,
  kFriction = 17,
  kImpulse = 18,
  kRowFields = 19
};
static_assert(offsetof(QuadRow, impulse) == kImpulse * sizeof(F4) && sizeof(QuadRow) == kRowFields * sizeof(F4));
static_assert(offsetof(OctRow, impulse) == kImpulse * sizeof(F8) && sizeof(OctRow) == kRowFields * sizeof(F8));
// And a turning row's, in the order QuadTurn and OctTurn hold them.
enum TurnField {
  kTurnC1 = 0,
  kTurnAngA = 3,
  kTurnAngB = 6,
  kTurnJac = 9,
  kTurnRhs = 10,
  kTurnFriction = 11,
  kTurnImpulse = 12,
  kTurnFields = 13
};
static_assert(offsetof(QuadTurn, impulse) == kTurnImpulse * sizeof(F4) && sizeof(QuadTurn) == kTurnFields * sizeof(F4));
static_assert(offsetof(OctTurn, impulse) == kTurnImpulse * sizeof(F8) && sizeof(OctTurn) == kTurnFields * sizeof(F8));

// A batch's row wherever it is kept: its values four floats apart when the
// batch is solved alone, eight when it is a half of a pair's row. Where the
// rows are set up the spacing is known at compile time (kStride); elsewhere
// it is read from the view (kStride 0).
template <int kStride = 0>
struct RowAt {
  float* at;
  int spacing = kStride;

  static RowAt of(float* data, int half) { return {data, half < 0 ? 4 : 8}; }
  int stride() const {
    if constexpr (kStride != 0)
      return kStride;
    else
      return spacing;
  }
  // The row `rows` on, of rows of `fields` values each.
  RowAt after(int rows, int fields) const { return {at + rows * fields * stride(), spacing}; }
  F4 get(int field) const {
    F4 v;
    std::memcpy(&v, at + field * stride(), sizeof v);
    return v;
  }
  Lanes lanes(int field) const { return {get(field), get(field + 1), get(field + 2)}; }
  void put(int field, F4 v) const { std::memcpy(at + field * stride(), &v, sizeof v); }
  void put(int field, const Lanes& l) const {
    put(field, l.x);
    put(field + 1, l.y);
    put(field + 2, l.z);
  }
};
using RowView = RowAt<>;
template <int kStride>
using StridedRow = RowAt<kStride>;

// Open batches per number of points: more fill more lanes, and move the
// pairs further from Bullet's order.
constexpr int kOpenBatches = 4;

inline F4 f4(const btVector3& v, float w = 0.0f) {
  return F4{v.x(), v.y(), v.z(), w};
}

inline btVector3 vec(const F4& v) {
  return btVector3(v[0], v[1], v[2]);
}

inline F4 splat(float v) {
  return F4{v, v, v, v};
}

// Two batches of four lanes side by side in two registers, for machines
// whose vectors hold four: the two chains of rows overlap, lane for lane
// the arithmetic of eight.
struct F4x2 {
  F4 lo, hi;
};
inline F4x2 operator+(F4x2 a, F4x2 b) {
  return {a.lo + b.lo, a.hi + b.hi};
}
inline F4x2 operator-(F4x2 a, F4x2 b) {
  return {a.lo - b.lo, a.hi - b.hi};
}
inline F4x2 operator*(F4x2 a, F4x2 b) {
  return {a.lo * b.lo, a.hi * b.hi};
}
inline F4x2 operator-(F4x2 a) {
  return {-a.lo, -a.hi};
}
inline F4x2& operator+=(F4x2& a, F4x2 b) {
  return a = a + b;
}

// a < b ? x : y, lane by lane.
template <class V>
inline V ifLess(V a, V b, V x, V y) {
  return a < b ? x : y;
}
template <>
inline F4x2 ifLess<F4x2>(F4x2 a, F4x2 b, F4x2 x, F4x2 y) {
  return {a.lo < b.lo ? x.lo : y.lo, a.hi < b.hi ? x.hi : y.hi};
}

template <class V>
inline V clamped(V v, V lo, V hi) {
  v = ifLess(v, lo, lo, v);
  return ifLess(hi, v, hi, v);
}

template <class V>
inline V splatted(float v) {
  return V{} + v;
}
template <>
inline F4x2 splatted<F4x2>(float v) {
  return {splat(v), splat(v)};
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

template <class V>
inline void addScaled(LanesOf<V>& to, const LanesOf<V>& v, V s) {
  to.x += v.x * s;
  to.y += v.y * s;
  to.z += v.z * s;
}

// The velocities of the pairs of one batch or two, a component per register.
template <class V>
struct State {
  LanesOf<V> va, wa, vb, wb;
};
using QuadState = State<F4>;

// One batch's four lanes, or two batches' side by side.
template <class V>
V joined(const F4* parts);
template <>
inline F4 joined<F4>(const F4* parts) {
  return parts[0];
}
template <>
inline F8 joined<F8>(const F4* parts) {
  return __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
}
inline void split(F4 v, F4* parts) {
  parts[0] = v;
}
template <>
inline F4x2 joined<F4x2>(const F4* parts) {
  return {parts[0], parts[1]};
}
inline void split(F4x2 v, F4* parts) {
  parts[0] = v.lo;
  parts[1] = v.hi;
}
inline void split(F8 v, F4* parts) {
  parts[0] = __builtin_shufflevector(v, v, 0, 1, 2, 3);
  parts[1] = __builtin_shufflevector(v, v, 4, 5, 6, 7);
}
template <class V>
LanesOf<V> joined(const Lanes* parts) {
  constexpr int n = int(sizeof(V) / sizeof(F4));
  F4 x[n], y[n], z[n];
  for (int j = 0; j < n; ++j) {
    x[j] = parts[j].x;
    y[j] = parts[j].y;
    z[j] = parts[j].z;
  }
  return {joined<V>(x), joined<V>(y), joined<V>(z)};
}
template <class V>
void split(const LanesOf<V>& v, Lanes* parts) {
  constexpr int n = int(sizeof(V) / sizeof(F4));
  F4 x[n], y[n], z[n];
  split(v.x, x);
  split(v.y, y);
  split(v.z, z);
  for (int j = 0; j < n; ++j) parts[j] = {x[j], y[j], z[j]};
}

// The k-th row of one batch or of two, read and written as one.
template <class V, class R>
struct RowsOf {
  static constexpr int kBatches = int(sizeof(V) / sizeof(F4));
  R* rows[kBatches];

  RowsOf(R* const* first, int k) {
    for (int j = 0; j < kBatches; ++j) rows[j] = first[j] + k;
  }
  V get(F4 R::*m) const {
    F4 parts[kBatches];
    for (int j = 0; j < kBatches; ++j) parts[j] = rows[j]->*m;
    return joined<V>(parts);
  }
  LanesOf<V> lanes(Lanes R::*m) const {
    Lanes parts[kBatches];
    for (int j = 0; j < kBatches; ++j) parts[j] = rows[j]->*m;
    return joined<V>(parts);
  }
  void put(F4 R::*m, V v) const {
    F4 parts[kBatches];
    split(v, parts);
    for (int j = 0; j < kBatches; ++j) rows[j]->*m = parts[j];
  }
  LanesOf<V> n() const { return lanes(&R::n); }
  LanesOf<V> c1() const { return lanes(&R::c1); }
  LanesOf<V> c2() const { return lanes(&R::c2); }
  LanesOf<V> angA() const { return lanes(&R::angA); }
  LanesOf<V> angB() const { return lanes(&R::angB); }
  V jac() const { return get(&R::jac); }
  V rhs() const { return get(&R::rhs); }
  V friction() const { return get(&R::friction); }
  V impulse() const { return get(&R::impulse); }
  void setImpulse(V v) const { put(&R::impulse, v); }
};

// Eight lanes of a pair's row as the solve takes them: one register where
// the machine's vectors hold eight, two otherwise.
template <class V>
inline V wide(const F8& v) {
  return v;
}
template <>
inline F4x2 wide<F4x2>(const F8& v) {
  F4x2 r;
  std::memcpy(&r.lo, &v, sizeof r.lo);
  std::memcpy(&r.hi, reinterpret_cast<const char*>(&v) + sizeof r.lo, sizeof r.hi);
  return r;
}
inline void putWide(F8& to, F8 v) {
  to = v;
}
inline void putWide(F8& to, F4x2 v) {
  std::memcpy(&to, &v.lo, sizeof v.lo);
  std::memcpy(reinterpret_cast<char*>(&to) + sizeof v.lo, &v.hi, sizeof v.hi);
}
template <class V>
inline LanesOf<V> wide(const LanesOf<F8>& v) {
  return {wide<V>(v.x), wide<V>(v.y), wide<V>(v.z)};
}

// The k-th row of two batches solved side by side, read as kept.
template <class V, class R = OctRow>
struct PairedRows {
  R* oct;

  PairedRows(R* first, int k) : oct(first + k) {}
  LanesOf<V> n() const { return wide<V>(oct->n); }
  LanesOf<V> c1() const { return wide<V>(oct->c1); }
  LanesOf<V> c2() const { return wide<V>(oct->c2); }
  LanesOf<V> angA() const { return wide<V>(oct->angA); }
  LanesOf<V> angB() const { return wide<V>(oct->angB); }
  V jac() const { return wide<V>(oct->jac); }
  V rhs() const { return wide<V>(oct->rhs); }
  V friction() const { return wide<V>(oct->friction); }
  V impulse() const { return wide<V>(oct->impulse); }
  void setImpulse(V v) const { putWide(oct->impulse, v); }
};

template <class V, class Rows>
[[gnu::always_inline]] inline void solveRow(const Rows& r, V lo, V hi, V invMassA, V invMassB, State<V>& s) {
  const LanesOf<V> n = r.n(), c1 = r.c1(), c2 = r.c2();
  const V jv = n.x * (s.va.x - s.vb.x) + n.y * (s.va.y - s.vb.y) + n.z * (s.va.z - s.vb.z) + c1.x * s.wa.x +
               c1.y * s.wa.y + c1.z * s.wa.z + c2.x * s.wb.x + c2.y * s.wb.y + c2.z * s.wb.z;
  const V impulse = r.impulse();
  const V sum = clamped(impulse + r.rhs() - jv * r.jac(), lo, hi);
  const V delta = sum - impulse;
  r.setImpulse(sum);
  addScaled(s.va, n, delta * invMassA);
  addScaled(s.vb, n, -(delta * invMassB));
  addScaled(s.wa, r.angA(), delta);
  addScaled(s.wb, r.angB(), delta);
}

template <class V, class Rows>
[[gnu::always_inline]] inline void solveTurn(const Rows& r, V lo, V hi, State<V>& s) {
  const LanesOf<V> c1 = r.c1();
  const V jv = c1.x * (s.wa.x - s.wb.x) + c1.y * (s.wa.y - s.wb.y) + c1.z * (s.wa.z - s.wb.z);
  const V impulse = r.impulse();
  const V sum = clamped(impulse + r.rhs() - jv * r.jac(), lo, hi);
  const V delta = sum - impulse;
  r.setImpulse(sum);
  addScaled(s.wa, r.angA(), delta);
  addScaled(s.wb, r.angB(), delta);
}

inline void gather(Lanes& l, int lane, const F4& v) {
  l.x[lane] = v[0];
  l.y[lane] = v[1];
  l.z[lane] = v[2];
}

inline void scatter(const Lanes& l, int lane, F4& v) {
  v = F4{l.x[lane], l.y[lane], l.z[lane], 0};
}

// Four vectors to their components and back: a 4 x 4 transpose in
// shuffles, where one lane at a time costs a move per component. The
// shuffle is the one both g++ and clang know.

inline Lanes transposed(const F4& r0, const F4& r1, const F4& r2, const F4& r3) {
  const F4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);  // x0 x1 y0 y1
  const F4 t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);  // x2 x3 y2 y3
  const F4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);  // z0 z1 w0 w1
  const F4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);  // z2 z3 w2 w3
  return {__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
          __builtin_shufflevector(t2, t3, 0, 1, 4, 5)};
}

inline void untransposed(const Lanes& l, F4& r0, F4& r1, F4& r2, F4& r3) {
  const F4 zero{0, 0, 0, 0};
  const F4 u0 = __builtin_shufflevector(l.x, l.y, 0, 4, 1, 5);   // x0 y0 x1 y1
  const F4 u1 = __builtin_shufflevector(l.z, zero, 0, 4, 1, 5);  // z0 0 z1 0
  const F4 u2 = __builtin_shufflevector(l.x, l.y, 2, 6, 3, 7);   // x2 y2 x3 y3
  const F4 u3 = __builtin_shufflevector(l.z, zero, 2, 6, 3, 7);  // z2 0 z3 0
  // In lane order, as a body the solver does not move may stand in several.
  r0 = __builtin_shufflevector(u0, u1, 0, 1, 4, 5);
  r1 = __builtin_shufflevector(u0, u1, 2, 3, 6, 7);
  r2 = __builtin_shufflevector(u2, u3, 0, 1, 4, 5);
  r3 = __builtin_shufflevector(u2, u3, 2, 3, 6, 7);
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
inline Lanes lanesOf(const btVector3* const v[4]) {
  return transposed(load(*v[0]), load(*v[1]), load(*v[2]), load(*v[3]));
}
const btVector3 kNoVector(0, 0, 0);  // read in lanes that have no vector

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

  // The bodies of the four lanes; a lane without a pair has none.
  void read(const btSolverBody* const sb[4], const btCollisionObject* const obj[4]) {
    const btVector3 *o[4], *lin[4], *ext[4], *ang[4], *tor[4], *own[4], *ownSpin[4];
    const btVector3 *i0[4], *i1[4], *i2[4], *factor[4];
    I4 moving{};
    F4 inverseMass{};
    for (int l = 0; l < 4; ++l) {
      o[l] = obj[l] ? &obj[l]->getWorldTransform().getOrigin() : &kNoVector;
      const btRigidBody* rb = sb[l] ? sb[l]->m_originalBody : nullptr;
      moving[l] = rb ? -1 : 0;
      inverseMass[l] = rb ? rb->getInvMass() : 0.0f;
      lin[l] = rb ? &sb[l]->m_linearVelocity : &kNoVector;
      ext[l] = rb ? &sb[l]->m_externalForceImpulse : &kNoVector;
      ang[l] = rb ? &sb[l]->m_angularVelocity : &kNoVector;
      tor[l] = rb ? &sb[l]->m_externalTorqueImpulse : &kNoVector;
      own[l] = rb ? &rb->getLinearVelocity() : &kNoVector;
      ownSpin[l] = rb ? &rb->getAngularVelocity() : &kNoVector;
      i0[l] = rb ? &rb->getInvInertiaTensorWorld()[0] : &kNoVector;
      i1[l] = rb ? &rb->getInvInertiaTensorWorld()[1] : &kNoVector;
      i2[l] = rb ? &rb->getInvInertiaTensorWorld()[2] : &kNoVector;
      factor[l] = rb ? &rb->getAngularFactor() : &kNoVector;
    }
    present = moving;
    invMass = inverseMass;
    origin = lanesOf(o);
    velocity = add(lanesOf(lin), lanesOf(ext));
    plainSpin = lanesOf(ang);
    spin = add(plainSpin, lanesOf(tor));
    bodyVelocity = lanesOf(own);
    bodySpin = lanesOf(ownSpin);
    invInertia = {lanesOf(i0), lanesOf(i1), lanesOf(i2)};
    angularFactor = lanesOf(factor);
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

// Spinning about each pair's first point's normal, rolling about two axes
// across it, in the lanes whose pairs resist turning.
void fillTurns(Batch& batch, const int* lanes, const std::vector<Block>& blocks, const LaneSide& a, const LaneSide& b,
               const RowView& t) {
  const btVector3* axes[CompactContactSolver::kTurns][CompactContactSolver::kLanes];
  btVector3 across[2][CompactContactSolver::kLanes];
  I4 turning{};
  F4 spinning{}, rolling{};
  for (int l = 0; l < CompactContactSolver::kLanes; ++l) {
    for (int i = 0; i < CompactContactSolver::kTurns; ++i) axes[i][l] = &kNoVector;
    if (lanes[l] < 0) continue;
    const Block& k = blocks[std::size_t(lanes[l])];
    const btManifoldPoint& first = k.manifold->getContactPoint(k.point[0]);
    if (!(first.m_combinedRollingFriction > 0)) continue;
    turning[l] = -1;
    spinning[l] = first.m_combinedSpinningFriction;
    rolling[l] = first.m_combinedRollingFriction;
    btPlaneSpace1(first.m_normalWorldOnB, across[0][l], across[1][l]);
    across[0][l] = across[0][l].normalized();
    across[1][l] = across[1][l].normalized();
    axes[0][l] = &first.m_normalWorldOnB;
    axes[1][l] = &across[0][l];
    axes[2][l] = &across[1][l];
    batch.rollingCap[l] = float(k.points);
  }
  for (int i = 0; i < CompactContactSolver::kTurns; ++i)
    laneTurn(t.after(i, kTurnFields), turning, a, b, lanesOf(axes[i]), i == 0 ? spinning : rolling);
}

// What the rows of one contact point of each of four pairs read from it.
struct PointLanes {
  I4 active, anchored;
  Lanes onA, onB, normal, dir1, dir2;
  F4 distance, restitution, friction, impulse;

  // The points of the four lanes, with their warm-start impulses; a lane
  // without a point has none.
  void read(const btManifoldPoint* const cp[4], const btScalar warm[4]) {
    const btVector3 *a[4], *b[4], *n[4], *d1[4], *d2[4];
    for (int l = 0; l < 4; ++l) {
      const btManifoldPoint* p = cp[l];
      active[l] = p ? -1 : 0;
      anchored[l] = p && (p->m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) ? -1 : 0;
      distance[l] = p ? p->getDistance() : 0.0f;
      restitution[l] = p ? p->m_combinedRestitution : 0.0f;
      friction[l] = p ? p->m_combinedFriction : 0.0f;
      impulse[l] = p ? warm[l] : 0.0f;
      a[l] = p ? &p->getPositionWorldOnA() : &kNoVector;
      b[l] = p ? &p->getPositionWorldOnB() : &kNoVector;
      n[l] = p ? &p->m_normalWorldOnB : &kNoVector;
      d1[l] = p ? &p->m_lateralFrictionDir1 : &kNoVector;
      d2[l] = p ? &p->m_lateralFrictionDir2 : &kNoVector;
    }
    onA = lanesOf(a);
    onB = lanesOf(b);
    normal = lanesOf(n);
    dir1 = lanesOf(d1);
    dir2 = lanesOf(d2);
  }
};

struct PenetrationLane {
  int point;
  btScalar push;
};

constexpr int kUnhandledPointFlags =
    BT_CONTACT_FLAG_HAS_CONTACT_CFM | BT_CONTACT_FLAG_HAS_CONTACT_ERP | BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
constexpr int kFrictionMode = SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING |
                              SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;

// Two batches share a register of eight lanes only where the machine has
// them; elsewhere the compiler's eight lanes cost more than two registers
// of four.
#ifdef __AVX__
constexpr bool kEightLanes = true;
#else
constexpr bool kEightLanes = false;
#endif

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
    if (m_tmpSolverBodyPool[a].m_invMass.fuzzyZero() && m_tmpSolverBodyPool[b].m_invMass.fuzzyZero()) continue;
    Block block{a, b, m, {}, 0};
    for (int j = 0; j < m->getNumContacts() && block.points < kMaxPoints; ++j) {
      const btManifoldPoint& cp = m->getContactPoint(j);
      if (cp.getDistance() <= m->getContactProcessingThreshold() && mayClose(*o0, *o1, cp, info, gravity_))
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
  points_.clear();
  penetrationPairs_.clear();
  penetration_.clear();
  auto emit = [&](Open& o) {
    for (int l = o.used; l < kLanes; ++l) o.blocks[std::size_t(l)] = -1;
    batches_.emplace_back();
    describeBatch(batches_.back(), o.blocks);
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
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Open& o) { return !holds(o, block.a) && !holds(o, block.b); });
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
  scheduleBatches();
  placeRows();
  // In the order they are solved, so the rows are written front to back:
  // each body still meets its batches in the order they were formed, and
  // so do the warm start's sums and its overlaps' rows.
  for (const int i : contactOrder_) {
    Batch& batch = batches_[std::size_t(i)];
    if (batch.half < 0)
      fillBatch<kLanes>(batch, info);
    else
      fillBatch<2 * kLanes>(batch, info);
  }
}

void CompactContactSolver::describeBatch(Batch& batch, const int* lanes) {
  const int dummy = int(velocities_.size()) - 1;
  batch.points = 0;
  batch.turns = 0;
  batch.half = batch.turnHalf = -1;
  for (int l = 0; l < kLanes; ++l) {
    batch.blocks[l] = lanes[l];
    batch.a[l] = batch.b[l] = dummy;
    if (lanes[l] < 0) continue;
    const Block& k = blocks_[std::size_t(lanes[l])];
    batch.a[l] = k.a;
    batch.b[l] = k.b;
    batch.points = std::max(batch.points, k.points);
    if (k.manifold->getContactPoint(k.point[0]).m_combinedRollingFriction > 0) batch.turns = kTurns;
  }
}

// Rows are kept in the order they are solved in: a batch solved alone four
// lanes wide, two solved side by side in one run eight lanes wide, so the
// iterations read them front to back and without joining.
void CompactContactSolver::placeRows() {
  rows_.clear();
  octRows_.clear();
  std::size_t at = 0;
  for (const int n : contactRuns_) {
    Batch& x = batches_[std::size_t(contactOrder_[at])];
    if (n == 1) {
      x.half = -1;
      x.firstRow = int(rows_.size());
      rows_.take(std::size_t(x.points * kRowsPerPoint));
    } else {
      Batch& y = batches_[std::size_t(contactOrder_[at + 1])];
      x.firstRow = y.firstRow = int(octRows_.size());
      x.half = 0;
      y.half = 1;
      octRows_.take(std::size_t(x.points * kRowsPerPoint));
    }
    at += std::size_t(n);
  }
  turns_.clear();
  octTurns_.clear();
  at = 0;
  for (const int n : turnRuns_) {
    Batch& x = batches_[std::size_t(turnOrder_[at])];
    if (n == 1) {
      x.turnHalf = -1;
      x.firstTurn = int(turns_.size());
      turns_.take(std::size_t(kTurns));
    } else {
      Batch& y = batches_[std::size_t(turnOrder_[at + 1])];
      x.firstTurn = y.firstTurn = int(octTurns_.size());
      x.turnHalf = 0;
      y.turnHalf = 1;
      octTurns_.take(std::size_t(kTurns));
    }
    at += std::size_t(n);
  }
}

float* CompactContactSolver::turnData(const Batch& batch) {
  if (batch.turnHalf < 0) return reinterpret_cast<float*>(&turns_[std::size_t(batch.firstTurn)]);
  return reinterpret_cast<float*>(&octTurns_[std::size_t(batch.firstTurn)]) + kLanes * batch.turnHalf;
}

float* CompactContactSolver::rowData(const Batch& batch, int k) {
  if (batch.half < 0) return reinterpret_cast<float*>(&rows_[std::size_t(batch.firstRow + k)]);
  return reinterpret_cast<float*>(&octRows_[std::size_t(batch.firstRow + k)]) + kLanes * batch.half;
}

// Gauss-Seidel only needs each body to meet its rows in order. A batch's
// level is one more than the last level of any moving body it holds, so a
// body's batches climb level by level, and a level's batches share no
// moving body: solved level after level, two of a level at a time in one
// vector of eight lanes, they give the same results as one after another.
// Bodies the solver does not move keep a zero velocity change whatever the
// order.
void CompactContactSolver::scheduleBatches() {
  moves_.assign(velocities_.size(), 0);  // the last, standing in empty lanes, never moves
  for (int i = 0; i + 1 < int(velocities_.size()); ++i) moves_[std::size_t(i)] = fixedBody(i) ? 0 : 1;
  everyBatch_.resize(batches_.size());
  turning_.clear();
  for (std::size_t i = 0; i < batches_.size(); ++i) {
    everyBatch_[i] = int(i);
    if (batches_[i].turns > 0) turning_.push_back(int(i));
  }
  schedule(everyBatch_, true, contactOrder_, contactRuns_);
  schedule(turning_, false, turnOrder_, turnRuns_);
}

// Two batches share a vector when they have as many points, or, for the
// turning rows, always.
void CompactContactSolver::schedule(const std::vector<int>& from, bool byPoints, std::vector<int>& order,
                                    std::vector<int>& runs) {
  auto moving = [&](int body) { return moves_[std::size_t(body)] != 0; };
  constexpr int kKinds = kMaxPoints + 1;
  levels_.assign(velocities_.size(), -1);
  keyCounts_.clear();
  std::vector<int>& key = order;  // each batch's level and kind first, then the order
  key.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) {
    const Batch& x = batches_[std::size_t(from[i])];
    int at = 0;
    for (int l = 0; l < kLanes; ++l) {
      if (moving(x.a[l])) at = std::max(at, levels_[std::size_t(x.a[l])] + 1);
      if (moving(x.b[l])) at = std::max(at, levels_[std::size_t(x.b[l])] + 1);
    }
    for (int l = 0; l < kLanes; ++l) {
      if (moving(x.a[l])) levels_[std::size_t(x.a[l])] = at;
      if (moving(x.b[l])) levels_[std::size_t(x.b[l])] = at;
    }
    key[i] = at * kKinds + (byPoints ? x.points : 0);
    if (std::size_t(key[i]) >= keyCounts_.size()) keyCounts_.resize(std::size_t(key[i]) + 1, 0);
    ++keyCounts_[std::size_t(key[i])];
  }
  std::vector<int>& start = levels_;  // each key's first place in the order
  start.assign(keyCounts_.size() + 1, 0);
  for (std::size_t k = 0; k < keyCounts_.size(); ++k) start[k + 1] = start[k] + keyCounts_[k];
  scheduled_.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) scheduled_[std::size_t(start[std::size_t(key[i])]++)] = from[i];
  pairUp(byPoints, order, runs);
}

// Pairs the batches of the level order two by two. A batch left without a
// partner of its kind in its level waits for the next batch of its kind,
// and is solved alone only when a batch that shares one of its moving
// bodies comes first: each body still meets its batches in their order.
// The iterations wait on each row's result: a row's arithmetic waits on
// the last row's velocities, a chain of about 50 cycles, about what a row
// takes where the rows fit in the core's L2. So a batch solved beside
// another costs about half the time of one alone; a level held 1.75
// batches on average, and about half the batches were solved alone.
void CompactContactSolver::pairUp(bool byPoints, std::vector<int>& order, std::vector<int>& runs) {
  constexpr int kKinds = kMaxPoints + 1;
  int waiting[kKinds];
  std::fill(waiting, waiting + kKinds, -1);
  heldBy_.assign(velocities_.size(), -1);
  order.clear();
  runs.clear();
  auto mark = [&](const Batch& x, int kind) {
    for (int l = 0; l < kLanes; ++l) {
      if (moves_[std::size_t(x.a[l])]) heldBy_[std::size_t(x.a[l])] = kind;
      if (moves_[std::size_t(x.b[l])]) heldBy_[std::size_t(x.b[l])] = kind;
    }
  };
  auto alone = [&](int kind) {
    const int i = waiting[kind];
    mark(batches_[std::size_t(i)], -1);
    waiting[kind] = -1;
    order.push_back(i);
    runs.push_back(1);
  };
  for (const int i : scheduled_) {
    const Batch& x = batches_[std::size_t(i)];
    for (int l = 0; l < kLanes; ++l) {
      const int held[2] = {heldBy_[std::size_t(x.a[l])], heldBy_[std::size_t(x.b[l])]};
      for (const int kind : held)
        if (kind >= 0 && waiting[kind] >= 0) alone(kind);
    }
    const int kind = byPoints ? x.points : 0;
    if (waiting[kind] < 0) {
      waiting[kind] = i;
      mark(x, kind);
      continue;
    }
    mark(batches_[std::size_t(waiting[kind])], -1);
    order.push_back(waiting[kind]);
    order.push_back(i);
    runs.push_back(kPerVector);
    waiting[kind] = -1;
  }
  for (int kind = 0; kind < kKinds; ++kind)
    if (waiting[kind] >= 0) alone(kind);
}

// Sets up the rows of a batch's blocks as Bullet would, and applies the
// warm start: each normal row begins with a share of its point's impulse of
// the last substep (friction and turning rows begin at zero, as in Bullet).
// The points' rows are worked out for the four lanes at once, each lane in
// the order of Bullet's own arithmetic; the turning rows, three a pair, one
// lane at a time.
template <int kStride>
void CompactContactSolver::fillBatch(Batch& batch, const btContactSolverInfo& info) {
  const int* const lanes = batch.blocks;
  batch.invMassA = batch.invMassB = batch.rollingCap = splat(0.0f);
  auto q = [&](int k) { return StridedRow<kStride>{rowData(batch, k)}; };
  btManifoldPoint** pts = points_.take(std::size_t(batch.points * kLanes));
  std::fill(pts, pts + batch.points * kLanes, nullptr);

  LaneSide a, b;  // read() sets every field
  {
    const btSolverBody* sa[kLanes] = {};
    const btSolverBody* sb[kLanes] = {};
    const btCollisionObject* oa[kLanes] = {};
    const btCollisionObject* ob[kLanes] = {};
    for (int l = 0; l < kLanes; ++l) {
      if (lanes[l] < 0) continue;
      const Block& k = blocks_[std::size_t(lanes[l])];
      sa[l] = &m_tmpSolverBodyPool[k.a];
      sb[l] = &m_tmpSolverBodyPool[k.b];
      oa[l] = k.manifold->getBody0();
      ob[l] = k.manifold->getBody1();
    }
    a.read(sa, oa);
    b.read(sb, ob);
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
    const btManifoldPoint* lanePoints[kLanes] = {};
    btScalar warmImpulse[kLanes] = {};
    for (int l = 0; l < kLanes; ++l) {
      if (lanes[l] < 0) continue;
      const Block& k = blocks_[std::size_t(lanes[l])];
      if (p >= k.points) continue;
      btManifoldPoint& cp = k.manifold->getContactPoint(k.point[p]);
      pts[p * kLanes + l] = &cp;
      if (!(cp.m_contactPointFlags & BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED)) {
        btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
        cp.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      }
      lanePoints[l] = &cp;
      warmImpulse[l] = warmStart ? cp.m_appliedImpulse * info.m_warmstartingFactor : 0.0f;
    }
    PointLanes in;
    in.read(lanePoints, warmImpulse);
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
  if (batch.turns > 0) fillTurns(batch, lanes, blocks_, a, b, RowView::of(turnData(batch), batch.turnHalf));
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
    velocities_[std::size_t(i)] = {f4(sb.internalGetDeltaLinearVelocity()), f4(sb.internalGetDeltaAngularVelocity())};
    pushes_[std::size_t(i)] = {f4(sb.internalGetPushVelocity()), f4(sb.internalGetTurnVelocity())};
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
    solveRuns(contactOrder_, contactRuns_, [this](int n, const Batch* const* group) {
      if (n == 1)
        solveContacts<F4>(group);
      else if (kEightLanes)
        solvePairedContacts<F8>(group);
      else
        solvePairedContacts<F4x2>(group);
    });
    solveRuns(turnOrder_, turnRuns_, [this](int n, const Batch* const* group) {
      if (n == 1)
        solveTurns<F4>(group);
      else if (kEightLanes)
        solveTurns<F8>(group);
      else
        solveTurns<F4x2>(group);
    });
  }
}

template <class Solve>
void CompactContactSolver::solveRuns(const std::vector<int>& order, const std::vector<int>& runs, Solve solve) {
  const Batch* group[kPerVector];
  std::size_t at = 0;
  for (const int n : runs) {
    for (int j = 0; j < n; ++j) group[j] = &batches_[std::size_t(order[at + std::size_t(j)])];
    solve(n, group);
    at += std::size_t(n);
  }
}

namespace {

// The velocities of one or two batches' bodies, a lane per pair.
template <class V>
struct Moving {
  static constexpr int kLanes = CompactContactSolver::kLanes;
  static constexpr int kBatches = int(sizeof(V) / sizeof(F4));
  Velocity* a[kBatches][kLanes];
  Velocity* b[kBatches][kLanes];
  State<V> s;

  [[gnu::always_inline]] Moving(const std::vector<Velocity>& all, const Batch* const* batch, bool linear) {
    LanesOf<F4> parts[4][kBatches];
    for (int j = 0; j < kBatches; ++j) {
      for (int l = 0; l < kLanes; ++l) {
        a[j][l] = const_cast<Velocity*>(&all[std::size_t(batch[j]->a[l])]);
        b[j][l] = const_cast<Velocity*>(&all[std::size_t(batch[j]->b[l])]);
      }
      Velocity* const* va = a[j];
      Velocity* const* vb = b[j];
      if (linear) {
        parts[0][j] = transposed(va[0]->linear, va[1]->linear, va[2]->linear, va[3]->linear);
        parts[2][j] = transposed(vb[0]->linear, vb[1]->linear, vb[2]->linear, vb[3]->linear);
      }
      parts[1][j] = transposed(va[0]->angular, va[1]->angular, va[2]->angular, va[3]->angular);
      parts[3][j] = transposed(vb[0]->angular, vb[1]->angular, vb[2]->angular, vb[3]->angular);
    }
    if (linear) {
      s.va = joined<V>(parts[0]);
      s.vb = joined<V>(parts[2]);
    }
    s.wa = joined<V>(parts[1]);
    s.wb = joined<V>(parts[3]);
  }

  [[gnu::always_inline]] void store(bool linear) const {
    LanesOf<F4> parts[4][kBatches];
    if (linear) {
      split(s.va, parts[0]);
      split(s.vb, parts[2]);
    }
    split(s.wa, parts[1]);
    split(s.wb, parts[3]);
    for (int j = 0; j < kBatches; ++j) {
      F4 r[kLanes];
      if (linear) {
        untransposed(parts[0][j], r[0], r[1], r[2], r[3]);
        for (int l = 0; l < kLanes; ++l) a[j][l]->linear = r[l];
        untransposed(parts[2][j], r[0], r[1], r[2], r[3]);
        for (int l = 0; l < kLanes; ++l) b[j][l]->linear = r[l];
      }
      untransposed(parts[1][j], r[0], r[1], r[2], r[3]);
      for (int l = 0; l < kLanes; ++l) a[j][l]->angular = r[l];
      untransposed(parts[3][j], r[0], r[1], r[2], r[3]);
      for (int l = 0; l < kLanes; ++l) b[j][l]->angular = r[l];
    }
  }
};

}  // namespace

// One batch in four lanes or two side by side in eight: the same arithmetic
// in every lane, so the results are the same whichever the machine's
// vectors hold.
template <class V>
void CompactContactSolver::solveContacts(const Batch* const* batch) {
  constexpr int kBatches = int(sizeof(V) / sizeof(F4));
  const V zero = splatted<V>(0.0f), infinite = splatted<V>(SIMD_INFINITY);
  Moving<V> m(velocities_, batch, true);
  QuadRow* first[kBatches];
  F4 massA[kBatches], massB[kBatches];
  for (int j = 0; j < kBatches; ++j) {
    first[j] = &rows_[std::size_t(batch[j]->firstRow)];
    massA[j] = batch[j]->invMassA;
    massB[j] = batch[j]->invMassB;
  }
  const V invMassA = joined<V>(massA), invMassB = joined<V>(massB);
  const int points = batch[0]->points;
  for (int p = 0; p < points; ++p) {
    RowsOf<V, QuadRow> row(first, p * kRowsPerPoint);
    solveRow(row, zero, infinite, invMassA, invMassB, m.s);
  }
  for (int p = 0; p < points; ++p) {
    // A point pushing nothing holds nothing.
    const V impulse = RowsOf<V, QuadRow>(first, p * kRowsPerPoint).get(&QuadRow::impulse);
    const V normal = ifLess(zero, impulse, impulse, zero);
    for (int k = 1; k < kRowsPerPoint; ++k) {
      RowsOf<V, QuadRow> row(first, p * kRowsPerPoint + k);
      const V limit = row.get(&QuadRow::friction) * normal;
      solveRow(row, -limit, limit, invMassA, invMassB, m.s);
    }
  }
  m.store(true);
}

// Two batches side by side from their rows eight lanes wide: the same
// arithmetic in each lane as one batch alone.
template <class V>
void CompactContactSolver::solvePairedContacts(const Batch* const* batch) {
  const V zero = splatted<V>(0.0f), infinite = splatted<V>(SIMD_INFINITY);
  Moving<V> m(velocities_, batch, true);
  OctRow* const oct = &octRows_[std::size_t(batch[0]->firstRow)];
  F4 massA[2], massB[2];
  for (int j = 0; j < 2; ++j) {
    massA[j] = batch[j]->invMassA;
    massB[j] = batch[j]->invMassB;
  }
  const V invMassA = joined<V>(massA), invMassB = joined<V>(massB);
  const int points = batch[0]->points;
  for (int p = 0; p < points; ++p) {
    PairedRows<V> row(oct, p * kRowsPerPoint);
    solveRow(row, zero, infinite, invMassA, invMassB, m.s);
  }
  for (int p = 0; p < points; ++p) {
    // A point pushing nothing holds nothing.
    const V impulse = PairedRows<V>(oct, p * kRowsPerPoint).impulse();
    const V normal = ifLess(zero, impulse, impulse, zero);
    for (int k = 1; k < kRowsPerPoint; ++k) {
      PairedRows<V> row(oct, p * kRowsPerPoint + k);
      const V limit = row.friction() * normal;
      solveRow(row, -limit, limit, invMassA, invMassB, m.s);
    }
  }
  m.store(true);
}

// Rolling and spinning are held back by up to their share of the pair's load.
template <class V>
void CompactContactSolver::solveTurns(const Batch* const* batch) {
  constexpr int kBatches = int(sizeof(V) / sizeof(F4));
  const F4 zero = splat(0.0f);
  Moving<V> m(velocities_, batch, false);
  F4 shares[kBatches];
  for (int j = 0; j < kBatches; ++j) {
    const RowView normals = RowView::of(rowData(*batch[j], 0), batch[j]->half);
    F4 load = zero;
    for (int p = 0; p < batch[j]->points; ++p) {
      const F4 normal = normals.get(p * kRowsPerPoint * kRowFields + kImpulse);
      load += normal > zero ? normal : zero;
    }
    shares[j] = load < batch[j]->rollingCap ? load : batch[j]->rollingCap;
  }
  const V share = joined<V>(shares);
  for (int t = 0; t < kTurns; ++t) {
    if constexpr (kBatches == 1) {
      QuadTurn* const first = &turns_[std::size_t(batch[0]->firstTurn)];
      RowsOf<V, QuadTurn> row(&first, t);
      const V limit = row.friction() * share;
      solveTurn(row, -limit, limit, m.s);
    } else {
      const PairedRows<V, OctTurn> row(&octTurns_[std::size_t(batch[0]->firstTurn)], t);
      const V limit = row.friction() * share;
      solveTurn(row, -limit, limit, m.s);
    }
  }
  m.store(false);
}

// The impulses go back to the contact points, where the next substep's warm
// start and the game's contact queries read them, and the velocity changes
// to Bullet's solver bodies, which it integrates.
void CompactContactSolver::writeBack() {
  std::size_t slot = 0;
  for (const int i : contactOrder_) {
    const Batch& batch = batches_[std::size_t(i)];
    for (int p = 0; p < batch.points; ++p, slot += kLanes) {
      const RowView q = RowView::of(rowData(batch, p * kRowsPerPoint), batch.half);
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
  for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
    btSolverBody& sb = m_tmpSolverBodyPool[i];
    sb.internalGetDeltaLinearVelocity() = vec(velocities_[std::size_t(i)].linear);
    sb.internalGetDeltaAngularVelocity() = vec(velocities_[std::size_t(i)].angular);
    sb.internalGetPushVelocity() = vec(pushes_[std::size_t(i)].linear);
    sb.internalGetTurnVelocity() = vec(pushes_[std::size_t(i)].angular);
  }
}

btScalar CompactContactSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                                 btPersistentManifold** manifolds, int numManifolds,
                                                                 btTypedConstraint** constraints, int numConstraints,
                                                                 const btContactSolverInfo& info,
                                                                 btIDebugDraw* debugDrawer) {
  if (bullet_)
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
  if (info.m_splitImpulse) solvePenetration(info.m_numIterations);
  solveVelocities(info.m_numIterations);
  writeBack();
  return 0;
}

}  // namespace tv
