#include "table/piece_spacing.h"

#include <algorithm>
#include <cmath>

#include "table/layout.h"
#include "table/pieces.h"

namespace tv {

namespace {

// A cell is as wide as the widest piece (the giant coin), so every piece a
// new one can lie deep inside is in its cell or the eight around it.
constexpr float kCell = 1.5f;
// How far a piece is lifted onto others before a spot beside them is sought,
// and the spacing of the spots tried: a coin's width.
constexpr float kMostLift = 2.0f;
constexpr float kSpotStep = 1.0f;
constexpr int kMostRings = 24;
// Pieces a new one may lie deep inside, and pieces it may share its spot
// with, before it is moved. Saved tables hold pieces sunk into a dozen or so
// others, and now and then two at one spot (positions are stored to seven
// digits, and a pile presses together); a file with hundreds at one point
// holds a crowd, whose every pair would be a deep contact.
constexpr long kCrowd = 24;
constexpr long kSameSpot = 2;

// Each kind as an upright cylinder around its origin: coins are centred on
// it, prizes stand on it.
struct Extent {
  float radius, halfHeight, centreAbove;
};

Extent extentOf(const PieceKind& k) {
  if (k.prizeKind >= 0) return {0.75f, 0.55f, 0.55f};
  if (k.tag == "CoinGiant") return {1.5f, 0.18f, 0.0f};
  return {CoinShape::kRadius, CoinShape::kHalfHeight, 0.0f};
}

int cellOf(float v) {
  return int(std::floor(v / kCell));
}

bool onTable(float x, float z) {
  return x >= layout::kBackX + 1.0f && x <= layout::kFrontX - 0.5f && std::abs(z) <= layout::kHalfWidth - 0.5f;
}

}  // namespace

void PieceSpacing::record(const Placed& p) {
  cells_[{cellOf(p.x), cellOf(p.z)}].push_back(placed_.size());
  placed_.push_back(p);
}

void PieceSpacing::add(const PieceKind& kind, const Vec3& at) {
  const Extent e = extentOf(kind);
  record({at.x, at.z, at.y + e.centreAbove, e.radius, e.halfHeight});
}

float PieceSpacing::clearHeight(float x, float z, float centreY, float radius, float halfHeight) const {
  // The heights a centre here must not take: one open interval per piece
  // whose footprint lies deep in this one's. Those at nearly the same spot
  // are counted apart: two pieces there touch everywhere at once, and a few
  // such pairs cost more than a whole pile.
  std::vector<std::pair<float, float>> blocked;
  long deepInside = 0, atTheSameSpot = 0;
  const int cx = cellOf(x), cz = cellOf(z);
  for (int i = cx - 1; i <= cx + 1; ++i) {
    for (int j = cz - 1; j <= cz + 1; ++j) {
      const auto it = cells_.find({i, j});
      if (it == cells_.end()) continue;
      for (std::size_t n : it->second) {
        const Placed& p = placed_[n];
        const float reach = 0.5f * (radius + p.radius);
        const float apart2 = (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
        if (apart2 >= reach * reach) continue;
        const float gap = halfHeight + p.halfHeight;
        blocked.emplace_back(p.centreY - gap, p.centreY + gap);
        // A piece sunk only a little into one below it, as in a settled
        // pile, is not deep inside it: only a centre within half the gap is.
        const float dy = std::abs(centreY - p.centreY);
        if (dy < 0.5f * gap) ++deepInside;
        if (dy < 0.1f * gap && apart2 < 0.01f * reach * reach) ++atTheSameSpot;
      }
    }
  }
  if (deepInside <= kCrowd && atTheSameSpot <= kSameSpot) return centreY;
  std::sort(blocked.begin(), blocked.end());
  float c = centreY;
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& [lo, hi] : blocked) {
      if (c > lo && c < hi) c = hi, moved = true;
    }
  }
  return c;
}

std::optional<Vec3> PieceSpacing::place(const PieceKind& kind, const Vec3& wanted) {
  const Extent e = extentOf(kind);
  const float centre = wanted.y + e.centreAbove;
  auto tryAt = [&](float x, float z) -> std::optional<Vec3> {
    const float c = clearHeight(x, z, centre, e.radius, e.halfHeight);
    if (c - centre > kMostLift) return std::nullopt;
    record({x, z, c, e.radius, e.halfHeight});
    return Vec3(x, c - e.centreAbove, z);
  };
  if (auto at = tryAt(wanted.x, wanted.z)) return at;
  // Rings of spots around the wanted one, nearest first, on the table only.
  for (int ring = 1; ring <= kMostRings; ++ring) {
    for (int i = -ring; i <= ring; ++i) {
      for (int j = -ring; j <= ring; ++j) {
        if (std::max(std::abs(i), std::abs(j)) != ring) continue;
        const float x = wanted.x + float(i) * kSpotStep, z = wanted.z + float(j) * kSpotStep;
        if (!onTable(x, z)) continue;
        if (auto at = tryAt(x, z)) return at;
      }
    }
  }
  return std::nullopt;
}

}  // namespace tv
