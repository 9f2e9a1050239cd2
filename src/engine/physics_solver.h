// The contact solver of the single-thread world: Bullet's sequential impulse
// method, with the contact rows set up, solved and written back in a layout
// made for a pile of coins, and the bodies' results written back in
// Bullet's arithmetic. Bullet's own code still prepares the bodies, and
// solves any group this does not handle (joints, contact points with their
// own stiffness, anisotropic friction, other friction modes).
#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <algorithm>
#include <vector>

#include "engine/physics_solver_colours.h"

namespace tv {

class CompactContactSolver final : public btSequentialImpulseConstraintSolver {
 public:
  // The world's pull, whichever way: how fast a step's gravity alone can
  // close a gap between two bodies.
  explicit CompactContactSolver(btScalar gravity) : gravity_(gravity) {}

 protected:
  void convertBodies(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) override;
  void convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info) override;
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;

 public:
  // Four lanes, the fourth unused by the arithmetic: SSE on x86, NEON on ARM.
  using F4 = float __attribute__((vector_size(16)));

  // One row: the impulse along a direction, and how a unit of it changes the
  // velocities of the pair's two bodies (B takes the opposite linear part).
  struct Row {
    F4 n;     // linear direction on A; lane 3: 1 / effective mass
    F4 c1;    // angular direction on A; lane 3: the impulse wanted
    F4 c2;    // angular direction on B
    F4 linA;  // change of A's velocity per unit
    F4 angA;
    F4 linB;  // change of B's velocity per unit, subtracted
    F4 angB;
    float impulse;
    float pad[3];
  };

  // Eight lanes: two batches side by side, in one AVX register where the
  // build has them, in two otherwise.
  using F8 = float __attribute__((vector_size(32)));

  // Three components, one lane for each of four pairs of bodies (or eight).
  template <class V>
  struct LanesOf {
    V x, y, z;
  };
  using Lanes = LanesOf<F4>;

  // One row of each of four pairs, solved at once: four pairs that share no
  // body the solver moves. A's velocity changes by n / mass and angA per
  // unit, B's by the opposite of n / mass and by angB. Batches solved side
  // by side keep the same fields two or four times as wide (`W`).
  template <class W>
  struct RowOf {
    LanesOf<W> n, c1, c2, angA, angB;
    W jac, rhs, friction, impulse;
  };
  using QuadRow = RowOf<F4>;

  // A row against rolling or spinning: angular alone, opposite on the two bodies.
  template <class W>
  struct TurnOf {
    LanesOf<W> c1, angA, angB;
    W jac, rhs, friction, impulse;
  };
  using QuadTurn = TurnOf<F4>;

  // The contact points of one pair of bodies, each with a normal row and two
  // friction rows, then the resistance to rolling and spinning, which acts
  // on the pair as a whole.
  static constexpr int kMaxPoints = 4;  // a Bullet manifold's
  static constexpr int kRowsPerPoint = 3;
  static constexpr int kTurns = 3;  // spinning and two directions of rolling
  struct Block {
    int a, b;
    btPersistentManifold* manifold;
    int point[kMaxPoints];
    int points;
    int staged;               // its points' first StagedPoint
    float rolling, spinning;  // its first point's friction against turning
  };

  // A chosen contact point as the rows' set-up reads it, copied while the
  // points are chosen, so the set-up reads a point's own memory once.
  struct StagedPoint {
    F4 onA;     // lane 3: the distance
    F4 onB;     // lane 3: restitution
    F4 normal;  // lane 3: friction
    F4 dir1;    // lane 3: the impulse of the last substep
    F4 dir2;    // lane 3: 1 where the point anchors its friction, else 0
  };

  // Four blocks, padded with rows that do nothing to the same shape. A
  // batch solved alone keeps its rows four lanes wide; two or four solved
  // side by side keep theirs in one run of rows eight or sixteen lanes
  // wide, each in its part.
  struct Batch {
    int a[4], b[4];
    int firstRow, points, firstTurn, turns;
    int part, across;          // its four lanes among the `across` batches (1, 2 or 4) its rows hold
    int turnPart, turnAcross;  // the same for its turning rows
    int blocks[4];             // the lanes' blocks; -1 for an empty lane
    int colour;                // shares no moving body with any other batch of its colour
    F4 invMassA, invMassB;
    F4 rollingCap;  // the most a turn row may take whatever the load, per unit of friction
  };

  // One row of each of two batches solved side by side, eight lanes wide,
  // or of four, sixteen lanes wide (one AVX-512 register where the build
  // has them).
  using OctRow = RowOf<F8>;
  using OctTurn = TurnOf<F8>;
  using F16 = float __attribute__((vector_size(64)));
  using HexRow = RowOf<F16>;
  using HexTurn = TurnOf<F16>;

  struct Velocity {
    F4 linear, angular;
  };

  // What the rows' set-up reads of a solver body, gathered once a substep
  // into one place (Bullet keeps it across the solver body and the body).
  struct BodyState {
    F4 origin;          // lane 3: 1 / mass
    F4 velocity, spin;  // the solver body's, with the step's external push
    F4 plainSpin;       // the solver body's, without it
    F4 ownVelocity, ownSpin;
    F4 invInertia[3];
    F4 angularFactor;  // lane 3: 1 where the solver moves the body, else 0
  };

  struct Pair {
    int a, b;
  };

  static constexpr int kLanes = 4;
  // A batch still taking blocks.
  struct Open {
    int blocks[kLanes];
    int used;
  };

 private:
  bool handles(const btContactSolverInfo& info) const;
  bool collectBlocks(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info);
  void batchBlocks(const btContactSolverInfo& info);
  void describeBatch(Batch& batch, const int* blocks);
  void placeRows();
  template <int kStride>  // the floats from one of a row's four-lane values to the next
  void fillBatch(Batch& batch, const btContactSolverInfo& info);
  std::size_t rowBytes() const;
  void askForBatch(std::size_t i);
  float* rowData(const Batch& batch, int k);
  float* turnData(const Batch& batch);
  bool fixedBody(int id) const;
  void solvePenetration(int iterations);
  void solveVelocities(int iterations);
  // Batches solved at once: `per` to a vector of rows, `batches / per` such
  // chains of rows in flight.
  struct Run {
    int batches, per;
  };
  template <class Solve>
  void solveRuns(const std::vector<int>& order, const std::vector<Run>& runs, Solve solve);
  void scheduleBatches();
  void schedule(bool contacts, std::vector<int>& order, std::vector<Run>& runs);
  void pairUp(bool contacts, const std::vector<int>& order, std::vector<Run>& runs);
  template <class V>
  void solveContacts(const Batch* const* batch);
  template <class V, int kChains>
  void solveTurns(const Batch* const* batch);
  template <class V>
  void keepShares(const Batch* const* batch, V load);
  void writeBack();
  void askForImpulses(const Batch& batch, btManifoldPoint* const* points);
  void finishBodies(const btContactSolverInfo& info);
  void readBodies();
  void readBody(int i);
  template <class V, int kChains>
  void solvePairedContacts(const Batch* const* batch);

  btScalar gravity_;
  bool bullet_ = false;                // the group at hand is Bullet's to solve
  std::vector<Velocity> velocities_;   // the solver's changes, per Bullet solver body
  std::vector<Velocity> pushes_;       // the split impulse's, per body
  std::vector<BodyState> bodyStates_;  // per body, and one for empty lanes
  int bodiesRead_ = 0;                 // the solver bodies read into bodyStates_ so far
  bool askAhead_ = false;              // whether the substep's rows outgrow the caches
  // The runs of two or four batches whose rows' lines, which they share,
  // have been asked for in this substep, by their first row.
  struct AskedRuns {
    std::vector<char> of[2];  // runs of two, of four
    void clear(std::size_t pairs, std::size_t fours) {
      of[0].assign(pairs, 0);
      of[1].assign(fours, 0);
    }
    bool first(int across, int row) {
      if (across == 1) return true;
      char& asked = of[across == 2 ? 0 : 1][std::size_t(row)];
      const bool was = asked != 0;
      asked = 1;
      return !was;
    }
  };
  AskedRuns askedRows_, askedTurns_;
  std::vector<Block> blocks_;
  std::vector<StagedPoint> staged_;              // the blocks' points, in the blocks' order
  static constexpr int kKinds = kMaxPoints + 1;  // blocks by their points
  std::vector<Open> open_;                       // per colour and kind
  std::vector<Batch> batches_;
  std::vector<F4> shares_;  // per batch: what its turning rows may take this pass, per unit of friction
  BlockColouring colouring_;
  int colours_ = 0;
  std::vector<char> moves_;  // per body: whether the solver moves it
  std::vector<int> keyCounts_;
  // The order batches are solved in (see scheduleBatches), and how many of
  // them at a time.
  std::vector<int> contactOrder_, turnOrder_;
  std::vector<Run> contactRuns_, turnRuns_;
  // Storage reused from substep to substep; what a substep takes it writes
  // whole, so growing never fills it first.
  template <class T>
  struct Slab {
    std::vector<T> store;
    std::size_t used = 0;
    void clear() { used = 0; }
    std::size_t size() const { return used; }
    T& operator[](std::size_t i) { return store[i]; }
    T* take(std::size_t n) {
      if (used + n > store.size()) store.resize(std::max(2 * store.size(), used + n));
      T* p = store.data() + used;
      used += n;
      return p;
    }
  };
  template <class W, class Oct, class Hex>
  static auto* wideOf(Slab<Oct>& eight, Slab<Hex>& sixteen, int first);
  Slab<QuadRow> rows_;  // per point: the normal row, then its friction rows
  Slab<QuadTurn> turns_;
  Slab<OctRow> octRows_;  // the rows of the batches solved two at a time
  Slab<OctTurn> octTurns_;
  Slab<HexRow> hexRows_;  // four at a time
  Slab<HexTurn> hexTurns_;
  Slab<btManifoldPoint*> points_;       // each lane of each point; null for padding
  std::vector<int> filled_;             // the batches in the order their points were taken
  std::vector<Pair> penetrationPairs_;  // rows of overlaps deep enough to push apart
  std::vector<Row> penetration_;
};

}  // namespace tv
