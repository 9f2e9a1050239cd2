#include "engine/pose_track.h"

#include "engine/game_object.h"

namespace tv {

void PoseTrack::follow(const GameObject& o, std::uint64_t steps, std::uint64_t frame, double now) {
  const Vec3 p = o.position();
  const Quat r = o.rotation();
  // A track that was never drawn, or missed a frame (new, or shown again):
  // the object's pose at the start of the last step is not one it was seen
  // in, and for an object made after that step it was never set at all.
  if (seen == 0 || seen + 1 != frame) {
    *this = PoseTrack{p, p, r, r, steps, frame, now};
    return;
  }
  if (step != steps) {
    // Bodies carry where the last step started; anything else moved from
    // where it was last drawn.
    prevPos = o.body() ? o.previousPosition : pos;
    prevRot = o.body() ? o.previousRotation : rot;
    step = steps;
  }
  pos = p;
  rot = r;
  seen = frame;
}

Vec3 PoseTrack::positionAt(float alpha) const {
  return glm::mix(prevPos, pos, alpha);
}

Quat PoseTrack::rotationAt(float alpha) const {
  // Shortest way round, normalised linear blend: plenty for one physics step.
  const Quat b = glm::dot(prevRot, rot) < 0 ? -rot : rot;
  const Quat& a = prevRot;
  return glm::normalize(
      Quat(a.w + (b.w - a.w) * alpha, a.x + (b.x - a.x) * alpha, a.y + (b.y - a.y) * alpha, a.z + (b.z - a.z) * alpha));
}

}  // namespace tv
