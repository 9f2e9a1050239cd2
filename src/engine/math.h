#pragma once
// Small value types shared by the engine and the rules. Angles are degrees in
// the engine's Euler convention R = Ry * Rx * Rz (z applied first, then x,
// then y); read-back angles are normalised to [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tv {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

Quat eulerToQuat(const Vec3& degrees);
Vec3 quatToEuler(const Quat& q);
float normaliseAngle(float degrees);

inline constexpr Quat identityQuat() {
  return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace tv
