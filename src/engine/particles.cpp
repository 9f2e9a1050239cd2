/*
 * Draws each particle's random values once, at emission, and afterwards computes its place, size
 * and colour from its age alone, so results do not depend on how often evaluate runs. Births are
 * stamped from the clock, so the time passed to evaluate must be on that same scale.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace tv {

float Particles::uniform() {
  // xorshift64*: cheap, and apart from the game's generator by construction.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  // The top 24 bits over 2^24: a float holds each such value exactly, so the result reaches 0 but
  // never 1.
  return float((state_ * 0x2545F4914F6CDD1Dull) >> 40) / float(1u << 24);
}

void Particles::setLive(bool on) {
  live_ = on;
  if (!on) particles_.clear();
}

void Particles::emit(const ParticleSpec& s) {
  const int n = std::max(0, s.count);
  emitted += std::uint64_t(n);
  recent.push_back(s);
  if (recent.size() > kRecent) recent.pop_front();
  if (!live_) return;
  const float now = float(clock_.seconds());
  const glm::vec4 end = s.colourEnd.a < 0.0f ? glm::vec4(glm::vec3(s.colour), 0.0f) : s.colourEnd;
  // At the cap the rest of the burst is dropped, though `emitted` has already counted it.
  for (int i = 0; i < n && particles_.size() < kMaxLive; ++i) {
    Particle p;
    p.origin = s.origin + s.originJitter * Vec3(signedUniform(), signedUniform(), signedUniform());
    p.velocity = s.velocity + s.velocityJitter * Vec3(signedUniform(), signedUniform(), signedUniform());
    if (s.burstSpeed != 0.0f) {
      const float a = 6.2831853f * uniform();
      // An even spread of heights gives an even spread of directions over the sphere. An upBias of
      // 0.5 shifts the range to -0.5 .. 1.5, and the clamp sends a quarter of the burst straight
      // up.
      const float y = std::clamp(signedUniform() + s.upBias, -1.0f, 1.0f);
      const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
      p.velocity += Vec3(r * std::cos(a), y, r * std::sin(a)) * (s.burstSpeed * (0.4f + 0.6f * uniform()));
    }
    p.acceleration = s.acceleration;
    p.offset = Vec3(0.0f);
    if (s.ringRadius != 0.0f || s.ringHeight != 0.0f || s.ringJitter != 0.0f) {
      const float a = 6.2831853f * uniform();
      const float r = s.ringRadius + s.ringJitter * signedUniform();
      p.offset = Vec3(r * std::cos(a), s.ringHeight * uniform(), r * std::sin(a));
    }
    p.born = now;
    // The floor keeps life above zero, as evaluate divides by it.
    p.life = std::max(0.01f, s.life * (1.0f + s.lifeJitter * signedUniform()));
    p.swirl = s.swirl;
    p.widen = s.widen;
    p.size = s.size;
    p.sizeEnd = s.sizeEnd < 0.0f ? s.size : s.sizeEnd;
    p.colour = s.colour;
    p.colourEnd = end;
    p.shape = s.shape;
    p.blend = s.blend;
    particles_.push_back(p);
  }
}

void Particles::evaluate(double now, std::vector<ParticleView>& out) {
  const float t0 = float(now);
  // Expired particles go first, which keeps `u` below 1 in the loop.
  std::erase_if(particles_, [t0](const Particle& p) { return t0 - p.born >= p.life; });
  for (const Particle& p : particles_) {
    const float t = std::max(0.0f, t0 - p.born);
    const float u = t / p.life;
    Vec3 offset = p.offset * (1.0f + p.widen * t);
    Vec3 offsetMotion(0.0f);
    if (p.swirl != 0.0f) {
      const float a = p.swirl * t, c = std::cos(a), s = std::sin(a);
      offset = Vec3(c * offset.x - s * offset.z, offset.y, s * offset.x + c * offset.z);
      // The velocity of the turning offset, at right angles to it; growth from `widen` is not
      // included.
      offsetMotion = Vec3(-offset.z, 0.0f, offset.x) * p.swirl;
    }
    ParticleView v;
    v.position = p.origin + p.velocity * t + p.acceleration * (0.5f * t * t) + offset;
    v.motion = p.velocity + p.acceleration * t + offsetMotion;
    v.size = p.size + (p.sizeEnd - p.size) * u;
    v.colour = p.colour + (p.colourEnd - p.colour) * u;
    // Full strength comes at a tenth of the life: at u = 0.05 the alpha is halved.
    if (p.blend == ParticleBlend::Over) v.colour.a *= std::min(1.0f, u * 10.0f);
    v.shape = p.shape;
    v.blend = p.blend;
    out.push_back(v);
  }
}

}  // namespace tv
