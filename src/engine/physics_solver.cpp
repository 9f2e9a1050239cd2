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
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/physics_solver_lanes.h"

// Eight-lane values are passed between this file's own functions only, so
// how a build without AVX passes them concerns no other code.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tv {

namespace {

using namespace solver_lanes;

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

// Two batches share a register of eight lanes only where the machine has
// them; elsewhere the compiler's eight lanes cost more than two registers
// of four.
#ifdef __AVX__
constexpr bool kEightLanes = true;
#else
constexpr bool kEightLanes = false;
#endif

}  // namespace

bool CompactContactSolver::fixedBody(int id) const {
  const btSolverBody& b = m_tmpSolverBodyPool[id];
  return !b.m_originalBody || b.internalGetInvMass().isZero();
}

// Cuts each colour into batches of four blocks of as many points, so little
// is padded; a colour's batches share no moving body, and nearly all of
// them are solved two at a time.
void CompactContactSolver::batchBlocks(const btContactSolverInfo& info) {
  batches_.clear();
  rows_.clear();
  points_.clear();
  penetrationPairs_.clear();
  penetration_.clear();
  moves_.assign(velocities_.size(), 0);  // the last, standing in empty lanes, never moves
  for (int i = 0; i + 1 < int(velocities_.size()); ++i) moves_[std::size_t(i)] = fixedBody(i) ? 0 : 1;
  colours_ = colouring_.colour(blocks_, moves_);
  open_.assign(std::size_t(colours_ * kKinds), Open{{}, 0});
  auto emit = [&](Open& o, int colour) {
    for (int l = o.used; l < kLanes; ++l) o.blocks[std::size_t(l)] = -1;
    batches_.emplace_back();
    describeBatch(batches_.back(), o.blocks);
    batches_.back().colour = colour;
    o.used = 0;
  };
  for (int i = 0; i < int(blocks_.size()); ++i) {
    const int colour = colouring_.of(std::size_t(i));
    Open& o = open_[std::size_t(colour * kKinds + blocks_[std::size_t(i)].points)];
    o.blocks[std::size_t(o.used++)] = i;
    if (o.used == kLanes) emit(o, colour);
  }
  for (std::size_t key = 0; key < open_.size(); ++key)
    if (open_[key].used > 0) emit(open_[key], int(key) / kKinds);
  scheduleBatches();
  placeRows();
  shares_.resize(batches_.size());
  // In the order the batches were formed, which reads the manifolds nearly
  // in their order; each body meets the warm start's sums and its overlaps'
  // rows in that order too.
  for (Batch& batch : batches_) {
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
    if (k.rolling > 0) batch.turns = kTurns;
  }
}

// Rows are kept in the order they are solved in: a batch solved alone four
// lanes wide, two solved side by side in one run eight lanes wide, so the
// iterations read them front to back and without joining.
void CompactContactSolver::placeRows() {
  auto place = [this](const std::vector<int>& order, const std::vector<int>& runs, auto& alone, auto& paired,
                      int Batch::*first, int Batch::*half, auto rowsOf) {
    alone.clear();
    paired.clear();
    std::size_t at = 0;
    for (const int n : runs) {
      Batch& x = batches_[std::size_t(order[at])];
      if (n == 1) {
        x.*half = -1;
        x.*first = int(alone.size());
        alone.take(rowsOf(x));
      }
      for (int j = 0; n > 1 && j < n; j += kPerVector) {
        Batch& u = batches_[std::size_t(order[at + std::size_t(j)])];
        Batch& v = batches_[std::size_t(order[at + std::size_t(j) + 1])];
        u.*first = v.*first = int(paired.size());
        u.*half = 0;
        v.*half = 1;
        paired.take(rowsOf(u));
      }
      at += std::size_t(n);
    }
  };
  place(contactOrder_, contactRuns_, rows_, octRows_, &Batch::firstRow, &Batch::half,
        [](const Batch& x) { return std::size_t(x.points * kRowsPerPoint); });
  place(turnOrder_, turnRuns_, turns_, octTurns_, &Batch::firstTurn, &Batch::turnHalf,
        [](const Batch&) { return std::size_t(kTurns); });
}

float* CompactContactSolver::turnData(const Batch& batch) {
  if (batch.turnHalf < 0) return reinterpret_cast<float*>(&turns_[std::size_t(batch.firstTurn)]);
  return reinterpret_cast<float*>(&octTurns_[std::size_t(batch.firstTurn)]) + kLanes * batch.turnHalf;
}

float* CompactContactSolver::rowData(const Batch& batch, int k) {
  if (batch.half < 0) return reinterpret_cast<float*>(&rows_[std::size_t(batch.firstRow + k)]);
  return reinterpret_cast<float*>(&octRows_[std::size_t(batch.firstRow + k)]) + kLanes * batch.half;
}

// Gauss-Seidel only needs each body to meet its rows in order. A colour's
// batches share no moving body: solved colour after colour, two of a colour
// at a time in one vector of eight lanes, they give the same results as one
// after another. Bodies the solver does not move keep a zero velocity
// change whatever the order. The iterations wait on each row's result (its
// arithmetic is a chain of about 50 cycles on the last row's velocities),
// so their time follows the number of runs: a batch solved beside another
// costs about half a batch solved alone.
void CompactContactSolver::scheduleBatches() {
  schedule(true, contactOrder_, contactRuns_);
  schedule(false, turnOrder_, turnRuns_);
}

// The batches by colour and, where two sharing a vector must have as many
// points, by kind; the turning rows of any two batches of a colour share
// one.
void CompactContactSolver::schedule(bool contacts, std::vector<int>& order, std::vector<int>& runs) {
  auto key = [&](const Batch& x) { return x.colour * kKinds + (contacts ? x.points : 0); };
  keyCounts_.assign(std::size_t(colours_ * kKinds) + 1, 0);
  for (const Batch& x : batches_)
    if (contacts || x.turns > 0) ++keyCounts_[std::size_t(key(x)) + 1];
  for (std::size_t k = 1; k < keyCounts_.size(); ++k) keyCounts_[k] += keyCounts_[k - 1];
  order.resize(std::size_t(keyCounts_.back()));
  for (std::size_t i = 0; i < batches_.size(); ++i) {
    const Batch& x = batches_[i];
    if (contacts || x.turns > 0) order[std::size_t(keyCounts_[std::size_t(key(x))]++)] = int(i);
  }
  pairUp(contacts, order, runs);
}

// Batches of a key in pairs, kInFlight pairs to a run while the key has as
// many left, then a run for each pair left over, and its odd batch alone.
void CompactContactSolver::pairUp(bool contacts, const std::vector<int>& order, std::vector<int>& runs) {
  auto key = [&](int i) {
    const Batch& x = batches_[std::size_t(i)];
    return x.colour * kKinds + (contacts ? x.points : 0);
  };
  runs.clear();
  for (std::size_t at = 0; at < order.size();) {
    std::size_t same = 1;
    const std::size_t most = std::size_t(kPerVector * kInFlight);
    while (same < most && at + same < order.size() && key(order[at + same]) == key(order[at])) ++same;
    runs.push_back(same == most ? int(most) : same >= std::size_t(kPerVector) ? kPerVector : 1);
    at += std::size_t(runs.back());
  }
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
      else if (n == kPerVector)
        kEightLanes ? solvePairedContacts<F8, 1>(group) : solvePairedContacts<F4x2, 1>(group);
      else
        kEightLanes ? solvePairedContacts<F8, kInFlight>(group) : solvePairedContacts<F4x2, kInFlight>(group);
    });
    solveRuns(turnOrder_, turnRuns_, [this](int n, const Batch* const* group) {
      if (n == 1)
        solveTurns<F4, 1>(group);
      else if (n == kPerVector)
        kEightLanes ? solveTurns<F8, 1>(group) : solveTurns<F4x2, 1>(group);
      else
        kEightLanes ? solveTurns<F8, kInFlight>(group) : solveTurns<F4x2, kInFlight>(group);
    });
  }
}

template <class Solve>
void CompactContactSolver::solveRuns(const std::vector<int>& order, const std::vector<int>& runs, Solve solve) {
  const Batch* group[kPerVector * kInFlight];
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
  V load = zero;
  for (int p = 0; p < points; ++p) {
    // A point pushing nothing holds nothing.
    const V impulse = RowsOf<V, QuadRow>(first, p * kRowsPerPoint).get(&QuadRow::impulse);
    const V normal = ifLess(zero, impulse, impulse, zero);
    load += normal;
    for (int k = 1; k < kRowsPerPoint; ++k) {
      RowsOf<V, QuadRow> row(first, p * kRowsPerPoint + k);
      const V limit = row.get(&QuadRow::friction) * normal;
      solveRow(row, -limit, limit, invMassA, invMassB, m.s);
    }
  }
  m.store(true);
  keepShares(batch, load);
}

// What the batches' turning rows may take in this pass, per unit of
// friction: their pairs' loads, within the most any load allows.
template <class V>
void CompactContactSolver::keepShares(const Batch* const* batch, V load) {
  constexpr int kBatches = int(sizeof(V) / sizeof(F4));
  F4 loads[kBatches];
  split(load, loads);
  for (int j = 0; j < kBatches; ++j) {
    const F4 cap = batch[j]->rollingCap;
    shares_[std::size_t(batch[j] - batches_.data())] = loads[j] < cap ? loads[j] : cap;
  }
}

// The values f(0) ... f(N - 1).
template <int N, class F>
[[gnu::always_inline]] inline auto arrayOf(F f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
    return std::array{f(int(I))...};
  }
  (std::make_index_sequence<N>{});
}

// Two batches side by side from their rows eight lanes wide: the same
// arithmetic in each lane as one batch alone. Several such pairs in flight
// are chains of rows the core overlaps.
template <class V, int kChains>
void CompactContactSolver::solvePairedContacts(const Batch* const* batch) {
  const V zero = splatted<V>(0.0f), infinite = splatted<V>(SIMD_INFINITY);
  struct Chain {
    Moving<V> m;
    OctRow* oct;
    V invMassA, invMassB;
  };
  auto chain = [&](int c) __attribute__((always_inline)) {
    const Batch* const* pair = batch + kPerVector * c;
    const F4 massA[2] = {pair[0]->invMassA, pair[1]->invMassA};
    const F4 massB[2] = {pair[0]->invMassB, pair[1]->invMassB};
    return Chain{Moving<V>(velocities_, pair, true), &octRows_[std::size_t(pair[0]->firstRow)], joined<V>(massA),
                 joined<V>(massB)};
  };
  auto ch = arrayOf<kChains>(chain);
  const int points = batch[0]->points;
  for (int p = 0; p < points; ++p)
    for (Chain& c : ch)
      solveRow(PairedRows<V>(c.oct, p * kRowsPerPoint), zero, infinite, c.invMassA, c.invMassB, c.m.s);
  V load[kChains];
  for (V& l : load) l = zero;
  for (int p = 0; p < points; ++p)
    for (int c = 0; c < kChains; ++c) {
      Chain& x = ch[std::size_t(c)];
      // A point pushing nothing holds nothing.
      const V impulse = PairedRows<V>(x.oct, p * kRowsPerPoint).impulse();
      const V normal = ifLess(zero, impulse, impulse, zero);
      load[c] += normal;
      for (int k = 1; k < kRowsPerPoint; ++k) {
        PairedRows<V> row(x.oct, p * kRowsPerPoint + k);
        const V limit = row.friction() * normal;
        solveRow(row, -limit, limit, x.invMassA, x.invMassB, x.m.s);
      }
    }
  for (const Chain& c : ch) c.m.store(true);
  for (int c = 0; c < kChains; ++c) keepShares(batch + kPerVector * c, load[c]);
}

// Rolling and spinning are held back by up to their share of the pair's load.
template <class V, int kChains>
void CompactContactSolver::solveTurns(const Batch* const* batch) {
  constexpr int kBatches = int(sizeof(V) / sizeof(F4));  // a chain's
  struct Chain {
    Moving<V> m;
    V share;
  };
  auto chain = [&](int c) __attribute__((always_inline)) {
    const Batch* const* part = batch + kBatches * c;
    F4 shares[kBatches];
    for (int j = 0; j < kBatches; ++j) shares[j] = shares_[std::size_t(part[j] - batches_.data())];
    return Chain{Moving<V>(velocities_, part, false), joined<V>(shares)};
  };
  auto ch = arrayOf<kChains>(chain);
  for (int t = 0; t < kTurns; ++t)
    for (int c = 0; c < kChains; ++c) {
      const Batch& first = *batch[kBatches * c];
      if constexpr (kBatches == 1) {
        QuadTurn* const rows = &turns_[std::size_t(first.firstTurn)];
        RowsOf<V, QuadTurn> row(&rows, t);
        const V limit = row.friction() * ch[std::size_t(c)].share;
        solveTurn(row, -limit, limit, ch[std::size_t(c)].m.s);
      } else {
        const PairedRows<V, OctTurn> row(&octTurns_[std::size_t(first.firstTurn)], t);
        const V limit = row.friction() * ch[std::size_t(c)].share;
        solveTurn(row, -limit, limit, ch[std::size_t(c)].m.s);
      }
    }
  for (const Chain& c : ch) c.m.store(false);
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