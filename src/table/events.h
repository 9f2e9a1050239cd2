#pragma once
// Names of the run counters the table's events add to (engine().counters),
// read by the run summary. The piece accounting's own names are in piece.h.
#include "engine/engine.h"

namespace tv {

inline constexpr const char* kShowers = "showers";
inline constexpr const char* kSweeps = "sweeps";
inline constexpr const char* kTornadoes = "tornadoes";
inline constexpr const char* kGiantCoins = "giant_coins";
inline constexpr const char* kPrizesDropped = "prizes_dropped";
inline constexpr const char* kConversions = "conversions";
inline constexpr const char* kLevelUps = "level_ups";
inline constexpr const char* kWallRaises = "wall_raises";

inline constexpr const char* kEventCounters[] = {kShowers,       kSweeps,      kTornadoes, kGiantCoins,
                                                 kPrizesDropped, kConversions, kLevelUps,  kWallRaises};

inline void countEvent(Engine& e, const char* name) {
  ++e.counters[name];
}

}  // namespace tv
