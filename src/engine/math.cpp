#include "engine/math.h"

#include <algorithm>
#include <cmath>

namespace tv {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
}  // namespace

float normaliseAngle(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0.0f) a += 360.0f;
  // fmod of a value just below 0 can round up to exactly 360.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Quat eulerToQuat(const Vec3& d) {
  const Quat qx = glm::angleAxis(d.x * kDegToRad, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(d.y * kDegToRad, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(d.z * kDegToRad, Vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

Vec3 quatToEuler(const Quat& qin) {
  // Decompose R = Ry * Rx * Rz. With m = R, m[2][1] (row 1, column 2 in
  // maths order) is -sin(x); the other angles follow from the remaining terms.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qin));
  // glm is column-major: m[col][row].
  const float r12 = m[2][1];
  const float sx = std::clamp(-r12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y;
  float z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);  // r02, r22
    z = std::atan2(m[0][1], m[1][1]);  // r10, r11
  } else {
    // Gimbal lock: fold the whole yaw into y and leave z at 0.
    z = 0.0f;
    y = std::atan2(-m[0][2], m[0][0]);  // -r20, r00
  }
  return Vec3(normaliseAngle(x * kRadToDeg), normaliseAngle(y * kRadToDeg),
              normaliseAngle(z * kRadToDeg));
}

}  // namespace tv
