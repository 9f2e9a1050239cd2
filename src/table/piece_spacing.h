#pragma once
// Room on the table for pieces that are put there all at once: the restore of
// a saved table and the console's `spawn`. Pieces crowded deep inside each
// other would each touch every other, and the contact set (and the memory
// behind it) grows with the square of their number; a piece that would lie
// deep inside more than a few others is lifted onto them, or, where that
// stack would grow too high, put on the next free spot nearby. Pieces that
// touch or sink a little into a few others, as a saved pile's do, stay where
// they are.
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "table/piece_kinds.h"

namespace tv {

// Pieces on the table at once, well above play (a long game holds a few
// hundred): a table file holding more restores this many, and the console's
// `spawn` stops here.
inline constexpr std::size_t kMaxTablePieces = 2000;

class PieceSpacing {
 public:
  // Where a piece of this kind goes: `wanted` itself unless it lies deep
  // inside a piece placed before; nothing when the table has no room left.
  // The piece is then counted as placed.
  std::optional<Vec3> place(const PieceKind& kind, const Vec3& wanted);
  // Counts a piece already lying somewhere, without moving it.
  void add(const PieceKind& kind, const Vec3& at);
  std::size_t size() const { return placed_.size(); }

 private:
  struct Placed {
    float x, z, centreY, radius, halfHeight;
  };
  using Cell = std::pair<int, int>;
  struct CellHash {
    std::size_t operator()(const Cell& c) const {
      return std::size_t(c.first) * 73856093u ^ std::size_t(c.second) * 19349663u;
    }
  };

  // The lowest centre height from `centreY` up at which a piece of this size
  // at (x, z) lies in nothing deeply.
  float clearHeight(float x, float z, float centreY, float radius, float halfHeight) const;
  void record(const Placed& p);

  std::vector<Placed> placed_;
  std::unordered_map<Cell, std::vector<std::size_t>, CellHash> cells_;
};

}  // namespace tv
