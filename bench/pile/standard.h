#pragma once
// The standard pile scene shared with other engines' harnesses (standard.cpp).
#include <cstdint>
#include <string>

#include "engine/physics.h"

namespace pile {

struct StandardOptions {
  int pieces = 1000;
  std::uint64_t seed = 1;
  tv::PhysicsSettings physics;  // the engine's defaults unless a flag changes them
  bool verbose = false;         // each coin's first sinking and fall through, on stderr
  std::string stepsFile;        // if set, one line per measured step written there
};

// Runs the scene and prints its JSON line and its "#EXTRA" line.
void runStandard(const StandardOptions& options);

}  // namespace pile
