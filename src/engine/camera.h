#pragma once
// The main camera: a perspective view with a viewport in pixels (origin top
// left, as pointer positions arrive). Rays through screen points drive taps.
#include "engine/math.h"

namespace tv {

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

class Camera {
 public:
  Vec3 position{0.0f, 10.0f, -10.0f};
  Quat rotation{identityQuat()};  // looks along its own -z, as a GL camera
  float fovYDegrees = 60.0f;
  float nearPlane = 0.1f;
  float farPlane = 500.0f;
  int viewportWidth = 540;
  int viewportHeight = 960;

  void lookAt(const Vec3& eye, const Vec3& target, const Vec3& up = Vec3(0, 1, 0));
  glm::mat4 view() const;
  glm::mat4 projection() const;
  Ray screenPointToRay(const Vec2& screen) const;
  // Pixel position of a world point; z of the result is > 0 when in front of the camera.
  Vec3 worldToScreen(const Vec3& world) const;
};

}  // namespace tv
