#pragma once
// Particles: short-lived points of light, dust and snow for effects. Game code
// only emits them, through `Engine::particles()`; the window's renderer draws
// every live particle in one instanced draw with real blending (additive for
// light, "over" blending, sorted back to front, for dust and snow).
//
//   ParticleSpec s;
//   s.count = 30;
//   s.origin = where;
//   s.burstSpeed = 4.0f;               // out in every direction
//   s.acceleration = Vec3(0, -9, 0);
//   s.life = 0.8f;
//   s.colour = {1.0f, 0.85f, 0.3f, 1.0f};
//   engine.particles().emit(s);
//
// A particle follows a closed-form path from its birth, so nothing steps it:
//   axis(t)     = origin + velocity t + acceleration t^2 / 2
//   position(t) = axis(t) + rotate about the vertical by swirl t ( offset (1 + widen t) )
// Its size goes from `size` to `sizeEnd` and its colour from `colour` to
// `colourEnd` over its life; dust and snow fade in over its first tenth.
//
// Particles never touch the rules: their randomness comes from a generator of
// their own, never the game's seeded one, and they live on game time (they
// pause with the game). A headless run keeps none: it only records what was
// emitted (`emitted`, `recent`), so tests can tell an effect fired.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/math.h"

namespace tv {

struct Time;

enum class ParticleBlend : std::uint8_t {
  Additive,  // light: sparkles, flashes, glows; order does not matter
  Over,      // matter: dust, smoke, snow; drawn far to near
};

enum class ParticleShape : std::uint8_t {
  Soft,        // a round soft dot facing the camera
  Ring,        // a thin ring facing the camera
  GroundRing,  // a thin ring lying flat on the ground (a shock wave)
  Streak,      // a soft line along the particle's motion (wind, sparks)
  Star,        // a four-pointed glint
};

struct ParticleSpec {
  int count = 1;
  Vec3 origin{0.0f};
  Vec3 originJitter{0.0f};  // uniform within +- this on each axis
  Vec3 velocity{0.0f};
  Vec3 velocityJitter{0.0f};  // uniform within +- this on each axis
  float burstSpeed = 0.0f;    // extra speed out from the origin in a random direction
  float upBias = 0.0f;        // -1 .. 1: tilts the burst's directions down or up
  Vec3 acceleration{0.0f};
  // Offsets about the (moving) axis: on a ring of this radius at a random
  // angle, within +- ringJitter of it, and rising up to ringHeight above it.
  float ringRadius = 0.0f, ringJitter = 0.0f, ringHeight = 0.0f;
  float swirl = 0.0f;  // radians a second about the vertical through the axis
  float widen = 0.0f;  // the offset's growth, fraction a second
  float life = 1.0f;
  float lifeJitter = 0.0f;  // fraction of life, +-
  float size = 0.2f;        // world units across
  float sizeEnd = -1.0f;    // negative: as `size`
  glm::vec4 colour{1.0f};
  glm::vec4 colourEnd{-1.0f};  // negative alpha: `colour` with alpha 0
  ParticleShape shape = ParticleShape::Soft;
  ParticleBlend blend = ParticleBlend::Additive;
};

// One particle where it is now, for the renderer.
struct ParticleView {
  Vec3 position;
  float size;
  glm::vec4 colour;  // not premultiplied
  Vec3 motion;       // world units a second, for streaks
  ParticleShape shape;
  ParticleBlend blend;
};

class Particles {
 public:
  static constexpr std::size_t kMaxLive = 12000;
  static constexpr std::size_t kRecent = 32;

  explicit Particles(const Time& clock) : clock_(clock) {}

  // Emits spec.count particles now. Headless (not live): recorded only.
  void emit(const ParticleSpec& spec);

  // The window turns this on; a run without one keeps no particles.
  void setLive(bool on);
  bool live() const { return live_; }

  // Particles alive at game time `now` (seconds), appended to `out`; the dead
  // are forgotten.
  void evaluate(double now, std::vector<ParticleView>& out);
  std::size_t liveCount() const { return particles_.size(); }
  void clear() { particles_.clear(); }

  // What was emitted, live or not: particles in all, and the last few specs.
  std::uint64_t emitted = 0;
  std::deque<ParticleSpec> recent;

 private:
  struct Particle {
    Vec3 origin, velocity, acceleration, offset;
    float born, life, swirl, widen, size, sizeEnd;
    glm::vec4 colour, colourEnd;
    ParticleShape shape;
    ParticleBlend blend;
  };
  float uniform();  // 0 .. 1
  float signedUniform() { return uniform() * 2.0f - 1.0f; }

  const Time& clock_;
  bool live_ = false;
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;  // the particles' own generator
  std::vector<Particle> particles_;
};

}  // namespace tv
