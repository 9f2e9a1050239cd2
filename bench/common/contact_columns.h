#pragma once
// The contact counts' columns of a bench's per-step file (--steps FILE):
// the counts as they stand, then the churn as the change of the running
// totals since the step before. Engine-only, so the pile bench can share it.
#include <cstdio>

#include "engine/physics.h"

namespace tv::bench {

inline constexpr const char* kContactColumns =
    "pairs\ttouching\tpoints\tislands\tpairs_made\tpairs_gone\tmanifolds_made\theap";

inline void printContactColumns(std::FILE* f, const ContactCounts& now, const ContactCounts& before) {
  std::fprintf(f, "%d\t%d\t%d\t%d\t%lld\t%lld\t%lld\t%lld", now.pairs, now.touching, now.points, now.islands,
               now.pairsMade - before.pairsMade, now.pairsGone - before.pairsGone,
               now.manifoldsMade - before.manifoldsMade, now.heapAllocations - before.heapAllocations);
}

}  // namespace tv::bench
