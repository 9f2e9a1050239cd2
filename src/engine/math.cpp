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
  // Decompose R = Ry * Rx * Rz straight from the quaternion (the scan does this
  // for every piece on every step). With r = R: r12 = -sin(x); the other
  // angles follow from the remaining terms.
  const Quat q = glm::normalize(qin);
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  const float r12 = 2.0f * (y * z - w * x);
  const float sx = std::clamp(-r12, -1.0f, 1.0f);
  const float ax = std::asin(sx);
  float ay;
  float az;
  if (std::abs(sx) < 0.9999f) {
    ay = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));  // r02, r22
    az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));  // r10, r11
  } else {
    // Gimbal lock: fold the whole yaw into y and leave z at 0.
    az = 0.0f;
    ay = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));  // -r20, r00
  }
  return Vec3(normaliseAngle(ax * kRadToDeg), normaliseAngle(ay * kRadToDeg), normaliseAngle(az * kRadToDeg));
}

}  // namespace tv
