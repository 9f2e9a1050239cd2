/*
 * Turns the camera's pose into matrices and maps between world points and pixels, with y growing
 * downwards from the top. Both mappings use projection() * view(), so they agree with each other.
 */
#include "engine/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tv {

void Camera::lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
  position = eye;
  const glm::mat4 v = glm::lookAt(eye, target, up);
  // Inverting the view's rotation gives the camera's own orientation in the world; view()
  // conjugates it back.
  rotation = glm::normalize(glm::quat_cast(glm::inverse(glm::mat3(v))));
}

glm::mat4 Camera::view() const {
  const glm::mat4 r = glm::mat4_cast(glm::conjugate(rotation));
  return glm::translate(r, -position);
}

glm::mat4 Camera::projection() const {
  const float aspect = viewportHeight > 0 ? float(viewportWidth) / float(viewportHeight) : 1.0f;
  return glm::perspective(glm::radians(fovYDegrees), aspect, nearPlane, farPlane);
}

Ray Camera::screenPointToRay(const Vec2& screen) const {
  const float nx = 2.0f * screen.x / float(viewportWidth) - 1.0f;
  // Flips y: with a height of 960, row 0 becomes 1 and row 960 becomes -1.
  const float ny = 1.0f - 2.0f * screen.y / float(viewportHeight);
  const glm::mat4 inv = glm::inverse(projection() * view());
  glm::vec4 nearP = inv * glm::vec4(nx, ny, -1.0f, 1.0f);
  glm::vec4 farP = inv * glm::vec4(nx, ny, 1.0f, 1.0f);
  nearP /= nearP.w;
  farP /= farP.w;
  Ray r;
  r.origin = position;
  r.direction = glm::normalize(Vec3(farP) - Vec3(nearP));
  return r;
}

Vec3 Camera::worldToScreen(const Vec3& world) const {
  glm::vec4 clip = projection() * view() * glm::vec4(world, 1.0f);
  if (clip.w == 0.0f) return Vec3(0.0f, 0.0f, -1.0f);
  const Vec3 ndc = Vec3(clip) / clip.w;
  // z carries clip.w, the depth along the view direction: negative means behind the camera.
  return Vec3((ndc.x + 1.0f) * 0.5f * float(viewportWidth), (1.0f - ndc.y) * 0.5f * float(viewportHeight), clip.w);
}

}  // namespace tv
