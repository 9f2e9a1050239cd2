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
#include <type_traits>
#include <utility>

#include "engine/physics_solver_lanes.h"

// Eight-lane values are passed between this file's own functions only, so
// how a build without AVX passes them concerns no other code.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tv {

namespace {

using namespace solver_lanes;

// A vector twice as wide in two registers, for machines whose vectors hold
// half as many lanes: the two chains of rows overlap, lane for lane the
// arithmetic of the wide one.
template <class V>
struct Twice {
  V lo, hi;
};
template <class V>
inline Twice<V> operator+(Twice<V> a, Twice<V> b) {
  return {a.lo + b.lo, a.hi + b.hi};
}
template <class V>
inline Twice<V> operator-(Twice<V> a, Twice<V> b) {
  return {a.lo - b.lo, a.hi - b.hi};
}
template <class V>
inline Twice<V> operator*(Twice<V> a, Twice<V> b) {
  return {a.lo * b.lo, a.hi * b.hi};
}
template <class V>
inline Twice<V> operator-(Twice<V> a) {
  return {-a.lo, -a.hi};
}
template <class V>
inline Twice<V>& operator+=(Twice<V>& a, Twice<V> b) {
  return a = a + b;
}
template <class V>
constexpr bool kTwice = false;
template <class V>
constexpr bool kTwice<Twice<V>> = true;
using F4x2 = Twice<F4>;

// a < b ? x : y, lane by lane.
template <class V>
inline V ifLess(V a, V b, V x, V y) {
  return a < b ? x : y;
}
template <class V>
inline Twice<V> ifLess(Twice<V> a, Twice<V> b, Twice<V> x, Twice<V> y) {
  return {ifLess(a.lo, b.lo, x.lo, y.lo), ifLess(a.hi, b.hi, x.hi, y.hi)};
}

template <class V>
inline V clamped(V v, V lo, V hi) {
  v = ifLess(v, lo, lo, v);
  return ifLess(hi, v, hi, v);
}

template <class V>
inline V splatted(float v) {
  if constexpr (kTwice<V>)
    return {splatted<decltype(V::lo)>(v), splatted<decltype(V::hi)>(v)};
  else
    return V{} + v;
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

// The batches of four lanes a vector holds.
template <class V>
constexpr int kBatchesIn = int(sizeof(V) / sizeof(F4));

// One batch's four lanes, or two or four batches' side by side.
template <class V>
inline V joined(const F4* parts) {
  if constexpr (kTwice<V>) {
    using H = decltype(V::lo);
    return {joined<H>(parts), joined<H>(parts + kBatchesIn<H>)};
  } else if constexpr (kBatchesIn<V> == 1) {
    return parts[0];
  } else if constexpr (kBatchesIn<V> == 2) {
    return __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
  } else {
    const F8 lo = joined<F8>(parts), hi = joined<F8>(parts + 2);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  }
}
template <class V>
inline void split(V v, F4* parts) {
  if constexpr (kTwice<V>) {
    split(v.lo, parts);
    split(v.hi, parts + kBatchesIn<decltype(v.lo)>);
  } else if constexpr (kBatchesIn<V> == 1) {
    parts[0] = v;
  } else if constexpr (kBatchesIn<V> == 2) {
    parts[0] = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    parts[1] = __builtin_shufflevector(v, v, 4, 5, 6, 7);
  } else {
    parts[0] = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    parts[1] = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    parts[2] = __builtin_shufflevector(v, v, 8, 9, 10, 11);
    parts[3] = __builtin_shufflevector(v, v, 12, 13, 14, 15);
  }
}
template <class V>
LanesOf<V> joined(const Lanes* parts) {
  constexpr int n = kBatchesIn<V>;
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
  constexpr int n = kBatchesIn<V>;
  F4 x[n], y[n], z[n];
  split(v.x, x);
  split(v.y, y);
  split(v.z, z);
  for (int j = 0; j < n; ++j) parts[j] = {x[j], y[j], z[j]};
}

// The k-th row of one batch, read and written as one.
template <class V, class R>
struct RowsOf {
  static constexpr int kBatches = kBatchesIn<V>;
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

// How the rows of a vector `V` of batches are kept: one vector as wide.
template <class V>
using StoreOf = std::conditional_t<kBatchesIn<V> == 1, F4, std::conditional_t<kBatchesIn<V> == 2, F8, F16>>;

// A wide row's lanes as the solve takes them: one register where the
// machine's vectors hold them all, two or four otherwise. A register's own
// type is read and written as itself: a copy of bytes may be anything, so
// the compiler would read the batches and the rows' places again after
// every row.
template <class V, class W>
inline V wide(const W& v) {
  static_assert(sizeof(V) == sizeof(W));
  if constexpr (std::is_same_v<V, W>) {
    return v;
  } else {
    V r;
    std::memcpy(&r, &v, sizeof r);
    return r;
  }
}
template <class W, class V>
inline void putWide(W& to, V v) {
  static_assert(sizeof(V) == sizeof(W));
  if constexpr (std::is_same_v<V, W>)
    to = v;
  else
    std::memcpy(&to, &v, sizeof to);
}
template <class V, class W>
inline LanesOf<V> wide(const LanesOf<W>& v) {
  return {wide<V>(v.x), wide<V>(v.y), wide<V>(v.z)};
}

// The k-th row of two or four batches solved side by side, read as kept.
template <class V, class R>
struct WideRows {
  R* row;

  WideRows(R* first, int k) : row(first + k) {}
  LanesOf<V> n() const { return wide<V>(row->n); }
  LanesOf<V> c1() const { return wide<V>(row->c1); }
  LanesOf<V> c2() const { return wide<V>(row->c2); }
  LanesOf<V> angA() const { return wide<V>(row->angA); }
  LanesOf<V> angB() const { return wide<V>(row->angB); }
  V jac() const { return wide<V>(row->jac); }
  V rhs() const { return wide<V>(row->rhs); }
  V friction() const { return wide<V>(row->friction); }
  V impulse() const { return wide<V>(row->impulse); }
  void setImpulse(V v) const { putWide(row->impulse, v); }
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
// them, four one of sixteen likewise; elsewhere the compiler's wide vectors
// cost more than two registers of half as many lanes. Where it has sixteen,
// a colour's batches of like points go four to a vector of rows, and only
// the last one to three of them two or one at a time.
#ifdef __AVX__
constexpr bool kEightLanes = true;
#else
constexpr bool kEightLanes = false;
#endif
#ifdef __AVX512F__
constexpr bool kSixteenLanes = true;
#else
constexpr bool kSixteenLanes = false;
#endif
using Eight = std::conditional_t<kEightLanes, F8, F4x2>;
using Sixteen = std::conditional_t<kSixteenLanes, F16, Twice<Eight>>;
constexpr int kWidest = kSixteenLanes ? 4 : 2;  // batches to a vector of rows at most
// Vectors of the widest rows solved at once: independent chains of rows
// the core overlaps.
constexpr int kInFlight = 4;

// f(std::integral_constant<int, n>) for a count of chains n from 1 to kInFlight.
template <class F, int... K>
[[gnu::always_inline]] inline void withChains(int n, F f, std::integer_sequence<int, K...>) {
  ((n == K + 1 ? f(std::integral_constant<int, K + 1>{}) : void()), ...);
}
template <class F>
[[gnu::always_inline]] inline void withChains(int n, F f) {
  withChains(n, f, std::make_integer_sequence<int, kInFlight>{});
}

}  // namespace

bool CompactContactSolver::fixedBody(int id) const {
  const btSolverBody& b = m_tmpSolverBodyPool[id];
  return !b.m_originalBody || b.internalGetInvMass().isZero();
}

// Cuts each colour into batches of four blocks of as many points, so little
// is padded; a colour's batches share no moving body, and nearly all of
// them are solved two or four at a time.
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
    if (batch.across == 1)
      fillBatch<kLanes>(batch, info);
    else if (batch.across == 2)
      fillBatch<2 * kLanes>(batch, info);
    else
      fillBatch<4 * kLanes>(batch, info);
  }
}

void CompactContactSolver::describeBatch(Batch& batch, const int* lanes) {
  const int dummy = int(velocities_.size()) - 1;
  batch.points = 0;
  batch.turns = 0;
  batch.part = batch.turnPart = 0;
  batch.across = batch.turnAcross = 1;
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
// lanes wide, two or four solved side by side in one run eight or sixteen
// lanes wide, so the iterations read them front to back and without
// joining.
void CompactContactSolver::placeRows() {
  auto place = [this](const std::vector<int>& order, const std::vector<Run>& runs, auto& alone, auto& paired,
                      auto& fours, int Batch::*first, int Batch::*part, int Batch::*across, auto rowsOf) {
    alone.clear();
    paired.clear();
    fours.clear();
    std::size_t at = 0;
    for (const Run& run : runs) {
      for (int j = 0; j < run.batches; j += run.per) {
        const Batch& lead = batches_[std::size_t(order[at + std::size_t(j)])];
        const std::size_t rows = rowsOf(lead);
        const int start = int(run.per == 1 ? alone.size() : run.per == 2 ? paired.size() : fours.size());
        if (run.per == 1)
          alone.take(rows);
        else if (run.per == 2)
          paired.take(rows);
        else
          fours.take(rows);
        for (int i = 0; i < run.per; ++i) {
          Batch& x = batches_[std::size_t(order[at + std::size_t(j + i)])];
          x.*first = start;
          x.*part = i;
          x.*across = run.per;
        }
      }
      at += std::size_t(run.batches);
    }
  };
  place(contactOrder_, contactRuns_, rows_, octRows_, hexRows_, &Batch::firstRow, &Batch::part, &Batch::across,
        [](const Batch& x) { return std::size_t(x.points * kRowsPerPoint); });
  place(turnOrder_, turnRuns_, turns_, octTurns_, hexTurns_, &Batch::firstTurn, &Batch::turnPart, &Batch::turnAcross,
        [](const Batch&) { return std::size_t(kTurns); });
}

float* CompactContactSolver::turnData(const Batch& batch) {
  const std::size_t first = std::size_t(batch.firstTurn);
  if (batch.turnAcross == 1) return reinterpret_cast<float*>(&turns_[first]);
  if (batch.turnAcross == 2) return reinterpret_cast<float*>(&octTurns_[first]) + kLanes * batch.turnPart;
  return reinterpret_cast<float*>(&hexTurns_[first]) + kLanes * batch.turnPart;
}

float* CompactContactSolver::rowData(const Batch& batch, int k) {
  const std::size_t row = std::size_t(batch.firstRow + k);
  if (batch.across == 1) return reinterpret_cast<float*>(&rows_[row]);
  if (batch.across == 2) return reinterpret_cast<float*>(&octRows_[row]) + kLanes * batch.part;
  return reinterpret_cast<float*>(&hexRows_[row]) + kLanes * batch.part;
}

// The rows of batches solved side by side, `W` wide, from the first.
template <class W, class Oct, class Hex>
auto* CompactContactSolver::wideOf(Slab<Oct>& eight, Slab<Hex>& sixteen, int first) {
  if constexpr (sizeof(W) == sizeof(F8))
    return &eight[std::size_t(first)];
  else
    return &sixteen[std::size_t(first)];
}

// Gauss-Seidel only needs each body to meet its rows in order. A colour's
// batches share no moving body: solved colour after colour, two or four of
// a colour at a time in one vector of eight or sixteen lanes, they give the
// same results as one after another. Bodies the solver does not move keep a
// zero velocity change whatever the order. The iterations wait on each
// row's result (its arithmetic is a chain of about 50 cycles on the last
// row's velocities), so with few in flight their time follows the number
// of runs: a batch solved beside others costs a share of a batch solved
// alone. Four sixteen-lane runs in flight keep the core's units busy: a
// colour's last batches of each point count padded into them instead of
// solved two or one at a time saved no time.
void CompactContactSolver::scheduleBatches() {
  schedule(true, contactOrder_, contactRuns_);
  schedule(false, turnOrder_, turnRuns_);
}

// The batches by colour and, where those sharing a vector must have as
// many points, by kind; the turning rows of any batches of a colour share
// one.
void CompactContactSolver::schedule(bool contacts, std::vector<int>& order, std::vector<Run>& runs) {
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

// A key's batches kWidest to a vector, kInFlight vectors to a run while the
// key has as many left, then a run for each vector left over; the last one
// to three batches two or one at a time.
void CompactContactSolver::pairUp(bool contacts, const std::vector<int>& order, std::vector<Run>& runs) {
  auto key = [&](int i) {
    const Batch& x = batches_[std::size_t(i)];
    return x.colour * kKinds + (contacts ? x.points : 0);
  };
  runs.clear();
  for (std::size_t at = 0; at < order.size();) {
    int same = 1;
    while (at + std::size_t(same) < order.size() && key(order[at + std::size_t(same)]) == key(order[at])) ++same;
    at += std::size_t(same);
    for (int chains = kInFlight; chains > 0; chains = kSixteenLanes ? chains - 1 : chains > 1 ? 1 : 0)
      for (; same >= kWidest * chains; same -= kWidest * chains) runs.push_back({kWidest * chains, kWidest});
    for (int per = kWidest / 2; per > 0; per /= 2)
      for (; same >= per; same -= per) runs.push_back({per, per});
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
    solveRuns(contactOrder_, contactRuns_, [this](const Run& run, const Batch* const* group) {
      if (run.per == 1)
        solveContacts<F4>(group);
      else if (run.per == 2)
        run.batches == 2 ? solvePairedContacts<Eight, 1>(group) : solvePairedContacts<Eight, kInFlight>(group);
      else
        withChains(run.batches / run.per, [&](auto chains) { solvePairedContacts<Sixteen, chains()>(group); });
    });
    solveRuns(turnOrder_, turnRuns_, [this](const Run& run, const Batch* const* group) {
      if (run.per == 1)
        solveTurns<F4, 1>(group);
      else if (run.per == 2)
        run.batches == 2 ? solveTurns<Eight, 1>(group) : solveTurns<Eight, kInFlight>(group);
      else
        withChains(run.batches / run.per, [&](auto chains) { solveTurns<Sixteen, chains()>(group); });
    });
  }
}

template <class Solve>
void CompactContactSolver::solveRuns(const std::vector<int>& order, const std::vector<Run>& runs, Solve solve) {
  const Batch* group[4 * kInFlight];  // the most any run holds on any build
  std::size_t at = 0;
  for (const Run& run : runs) {
    for (int j = 0; j < run.batches; ++j) group[j] = &batches_[std::size_t(order[at + std::size_t(j)])];
    solve(run, group);
    at += std::size_t(run.batches);
  }
}

namespace {

// Sixteen lanes' vectors, four lanes' in each register (x y z w of the
// first, then the next), to their components and back: the 4 x 4
// transposes of four batches and the joining of their lanes in half the
// shuffles, each across the whole register.
[[maybe_unused]] inline LanesOf<F16> transposedWide(const F16 (&v)[4]) {
  const F16 xyLo = __builtin_shufflevector(v[0], v[1], 0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
  const F16 xyHi = __builtin_shufflevector(v[2], v[3], 0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
  const F16 zLo = __builtin_shufflevector(v[0], v[1], 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
  const F16 zHi = __builtin_shufflevector(v[2], v[3], 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
  return {__builtin_shufflevector(xyLo, xyHi, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23),
          __builtin_shufflevector(xyLo, xyHi, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31),
          __builtin_shufflevector(zLo, zHi, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23)};
}

[[maybe_unused]] inline void untransposedWide(const LanesOf<F16>& l, F16 (&v)[4]) {
  const F16 zero{};
  const F16 xyLo = __builtin_shufflevector(l.x, l.y, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const F16 xyHi = __builtin_shufflevector(l.x, l.y, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  const F16 zLo = __builtin_shufflevector(l.z, zero, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7, 16);
  const F16 zHi = __builtin_shufflevector(l.z, zero, 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16);
  v[0] = __builtin_shufflevector(xyLo, zLo, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
  v[1] = __builtin_shufflevector(xyLo, zLo, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
  v[2] = __builtin_shufflevector(xyHi, zHi, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
  v[3] = __builtin_shufflevector(xyHi, zHi, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
}

// The velocities of one, two or four batches' bodies, a lane per pair.
template <class V>
struct Moving {
  static constexpr int kLanes = CompactContactSolver::kLanes;
  static constexpr int kBatches = kBatchesIn<V>;
  Velocity* a[kBatches][kLanes];
  Velocity* b[kBatches][kLanes];
  State<V> s;

  [[gnu::always_inline]] Moving(const std::vector<Velocity>& all, const Batch* const* batch, bool linear) {
    auto bodies = [&](int j) __attribute__((always_inline)) {
      for (int l = 0; l < kLanes; ++l) {
        a[j][l] = const_cast<Velocity*>(&all[std::size_t(batch[j]->a[l])]);
        b[j][l] = const_cast<Velocity*>(&all[std::size_t(batch[j]->b[l])]);
      }
    };
    if constexpr (std::is_same_v<V, F16>) {
      for (int j = 0; j < kBatches; ++j) bodies(j);
      auto side = [&](Velocity* const(&who)[kBatches][kLanes], F4 Velocity::*m) __attribute__((always_inline)) {
        F16 v[kBatches];
        for (int j = 0; j < kBatches; ++j) {
          const F4 lanes[kLanes] = {who[j][0]->*m, who[j][1]->*m, who[j][2]->*m, who[j][3]->*m};
          v[j] = joined<F16>(lanes);
        }
        return transposedWide(v);
      };
      if (linear) {
        s.va = side(a, &Velocity::linear);
        s.vb = side(b, &Velocity::linear);
      }
      s.wa = side(a, &Velocity::angular);
      s.wb = side(b, &Velocity::angular);
      return;
    }
    // Narrower vectors: each batch's bodies transposed as soon as found.
    LanesOf<F4> parts[4][kBatches];
    for (int j = 0; j < kBatches; ++j) {
      bodies(j);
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
    if constexpr (std::is_same_v<V, F16>) {
      // In the order of the batches' four-lane stores: a body the solver
      // does not move may stand in several lanes.
      F16 v[4][kBatches];
      if (linear) {
        untransposedWide(s.va, v[0]);
        untransposedWide(s.vb, v[2]);
      }
      untransposedWide(s.wa, v[1]);
      untransposedWide(s.wb, v[3]);
      auto put = [&](Velocity* const* who, F4 Velocity::*m, F16 four) __attribute__((always_inline)) {
        F4 lanes[kLanes];
        split(four, lanes);
        for (int l = 0; l < kLanes; ++l) who[l]->*m = lanes[l];
      };
      for (int j = 0; j < kBatches; ++j) {
        if (linear) {
          put(a[j], &Velocity::linear, v[0][j]);
          put(b[j], &Velocity::linear, v[2][j]);
        }
        put(a[j], &Velocity::angular, v[1][j]);
        put(b[j], &Velocity::angular, v[3][j]);
      }
      return;
    }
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

// One batch in four lanes: the same arithmetic as in every lane of the
// batches solved side by side, so the results are the same whichever the
// machine's vectors hold.
template <class V>
void CompactContactSolver::solveContacts(const Batch* const* batch) {
  constexpr int kBatches = kBatchesIn<V>;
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
  constexpr int kBatches = kBatchesIn<V>;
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

// Two or four batches side by side from their rows eight or sixteen lanes
// wide: the same arithmetic in each lane as one batch alone. Several such
// vectors in flight are chains of rows the core overlaps.
template <class V, int kChains>
void CompactContactSolver::solvePairedContacts(const Batch* const* batch) {
  constexpr int kBatches = kBatchesIn<V>;  // a chain's
  using Rows = WideRows<V, RowOf<StoreOf<V>>>;
  const V zero = splatted<V>(0.0f), infinite = splatted<V>(SIMD_INFINITY);
  struct Chain {
    Moving<V> m;
    RowOf<StoreOf<V>>* rows;
    V invMassA, invMassB;
  };
  auto chain = [&](int c) __attribute__((always_inline)) {
    const Batch* const* part = batch + kBatches * c;
    F4 massA[kBatches], massB[kBatches];
    for (int j = 0; j < kBatches; ++j) {
      massA[j] = part[j]->invMassA;
      massB[j] = part[j]->invMassB;
    }
    return Chain{Moving<V>(velocities_, part, true), wideOf<StoreOf<V>>(octRows_, hexRows_, part[0]->firstRow),
                 joined<V>(massA), joined<V>(massB)};
  };
  auto ch = arrayOf<kChains>(chain);
  const int points = batch[0]->points;
  for (int p = 0; p < points; ++p)
    for (Chain& c : ch) solveRow(Rows(c.rows, p * kRowsPerPoint), zero, infinite, c.invMassA, c.invMassB, c.m.s);
  V load[kChains];
  for (V& l : load) l = zero;
  for (int p = 0; p < points; ++p)
    for (int c = 0; c < kChains; ++c) {
      Chain& x = ch[std::size_t(c)];
      // A point pushing nothing holds nothing.
      const V impulse = Rows(x.rows, p * kRowsPerPoint).impulse();
      const V normal = ifLess(zero, impulse, impulse, zero);
      load[c] += normal;
      for (int k = 1; k < kRowsPerPoint; ++k) {
        const Rows row(x.rows, p * kRowsPerPoint + k);
        const V limit = row.friction() * normal;
        solveRow(row, -limit, limit, x.invMassA, x.invMassB, x.m.s);
      }
    }
  for (const Chain& c : ch) c.m.store(true);
  for (int c = 0; c < kChains; ++c) keepShares(batch + kBatches * c, load[c]);
}

// Rolling and spinning are held back by up to their share of the pair's load.
template <class V, int kChains>
void CompactContactSolver::solveTurns(const Batch* const* batch) {
  constexpr int kBatches = kBatchesIn<V>;  // a chain's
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
        const WideRows<V, TurnOf<StoreOf<V>>> row(wideOf<StoreOf<V>>(octTurns_, hexTurns_, first.firstTurn), t);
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