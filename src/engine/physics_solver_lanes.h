// The row layout and the lane arithmetic that the contact solver's set-up
// and its iterations share.
#pragma once

#include "engine/physics_solver.h"

#include <cstddef>
#include <cstring>

namespace tv::solver_lanes {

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
using F16 = CompactContactSolver::F16;
using HexRow = CompactContactSolver::HexRow;
using HexTurn = CompactContactSolver::HexTurn;

// A row's four-lane values in the order QuadRow, OctRow and HexRow hold them.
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
static_assert(offsetof(HexRow, impulse) == kImpulse * sizeof(F16) && sizeof(HexRow) == kRowFields * sizeof(F16));
// And a turning row's, in the order QuadTurn, OctTurn and HexTurn hold them.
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
static_assert(offsetof(HexTurn, impulse) == kTurnImpulse * sizeof(F16) && sizeof(HexTurn) == kTurnFields * sizeof(F16));

// A batch's row wherever it is kept: its values four floats apart when the
// batch is solved alone, eight or sixteen when it is a part of the rows of
// two or four. Where the rows are set up the spacing is known at compile
// time (kStride); elsewhere it is read from the view (kStride 0).
template <int kStride = 0>
struct RowAt {
  float* at;
  int spacing = kStride;

  // A batch's row among the rows of `across` batches (1, 2 or 4).
  static RowAt among(float* data, int across) { return {data, 4 * across}; }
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

inline F4 f4(const btVector3& v, float w = 0.0f) {
  return F4{v.x(), v.y(), v.z(), w};
}

inline btVector3 vec(const F4& v) {
  return btVector3(v[0], v[1], v[2]);
}

inline F4 splat(float v) {
  return F4{v, v, v, v};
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

}  // namespace tv::solver_lanes
