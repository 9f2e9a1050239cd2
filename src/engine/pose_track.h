// Where a drawn object stood at its last two physics steps, so a frame drawn
// between steps can show it part of the way from one to the other.
#pragma once

#include <cstdint>

#include "engine/math.h"

namespace tv {

class GameObject;

struct PoseTrack {
  Vec3 pos{0.0f}, prevPos{0.0f};
  Quat rot{identityQuat()}, prevRot{identityQuat()};
  std::uint64_t step = 0;  // the step count pos and prevPos belong to
  std::uint64_t seen = 0;  // the frame that last drew it; 0 for never
  double born = 0;         // game time it was first drawn

  // Brings the track up to `frame` (frames count from 1), `steps` physics
  // steps into the game. An object not drawn on the frame before starts
  // where it is: it has no earlier pose worth coming from.
  void follow(const GameObject& o, std::uint64_t steps, std::uint64_t frame, double now);
  // The pose a fraction `alpha` of the way from the last step to the next.
  Vec3 positionAt(float alpha) const;
  Quat rotationAt(float alpha) const;
};

}  // namespace tv
