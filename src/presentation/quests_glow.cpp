#include "presentation/quests_glow.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/particles.h"

namespace tv {

namespace {

// Near enough that nothing of the scene lies between, far beyond the near plane.
constexpr float kDistance = 4.0f;

}  // namespace

void QuestsGlow::update(Particles& particles, const Camera& camera, double now, bool on, Vec2 bmin, Vec2 bmax) {
  if (!on) {
    next_ = now;
    return;
  }
  // As many as are due, whatever the frame rate; a long gap starts afresh.
  for (int n = 0; next_ <= now && n < 4; ++n) {
    emit(particles, camera, bmin, bmax);
    next_ += kPeriod;
  }
  if (next_ <= now) next_ = now + kPeriod;
}

void QuestsGlow::emit(Particles& particles, const Camera& camera, Vec2 bmin, Vec2 bmax) {
  // Round the top edge and down the sides in a golden-ratio walk: even, and
  // never the same spot twice running.
  const float u = std::fmod(0.618034f * float(beat_++), 1.0f);
  const float w = bmax.x - bmin.x, h = bmax.y - bmin.y, along = u * (w + h);
  Vec2 at;
  if (along < w) {
    at = Vec2(bmin.x + along, bmin.y);
  } else {
    const float down = (along - w) * 0.5f;  // half the side, alternating left and right
    at = Vec2(beat_ % 2 ? bmin.x : bmax.x, bmin.y + down);
  }
  const Ray ray = camera.screenPointToRay(at);
  const float perPixel =
      2.0f * kDistance * std::tan(glm::radians(camera.fovYDegrees) * 0.5f) / float(std::max(1, camera.viewportHeight));
  const Vec3 up = camera.rotation * Vec3(0.0f, 1.0f, 0.0f);
  ParticleSpec s;
  s.count = 1;
  s.origin = ray.origin + ray.direction * kDistance;
  s.originJitter = Vec3(3.0f * perPixel);
  s.velocity = up * (120.0f * perPixel);
  s.velocityJitter = Vec3(30.0f * perPixel);
  s.life = 1.1f;
  s.lifeJitter = 0.2f;
  s.size = 40.0f * perPixel;
  s.sizeEnd = 12.0f * perPixel;
  s.colour = glm::vec4(1.0f, 0.86f, 0.35f, 1.0f);
  s.shape = ParticleShape::Star;
  s.blend = ParticleBlend::Additive;
  particles.emit(s);
}

}  // namespace tv
