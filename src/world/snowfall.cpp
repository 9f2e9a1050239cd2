/*
 * Turns elapsed frame time into batches of soft particles that start scattered through a box about
 * the object's position and sink.
 */
#include "world/snowfall.h"

#include <cmath>

#include "engine/engine.h"

namespace tv {

void Snowfall::onFrame(float dt) {
  owed_ += FlakesPerSecond * dt;
  const float whole = std::floor(owed_);
  if (whole < 1.0f) return;
  // The fraction stays owed: at 200 a second, a 0.016 s frame owes 3.2, emits 3 and carries 0.2.
  owed_ -= whole;
  ParticleSpec s;
  s.count = int(whole);
  s.origin = gameObject().position();
  s.originJitter = BoxHalf;
  s.velocity = Vec3(0.0f, -FallSpeed, 0.0f);
  // A little drift each way, as in still air.
  s.velocityJitter = Vec3(0.35f, 0.3f * FallSpeed, 0.35f);
  s.life = FlakeLife;
  s.lifeJitter = 0.3f;
  s.size = FlakeSize;
  s.colour = glm::vec4(0.97f, 0.98f, 1.0f, 0.95f);
  s.colourEnd = glm::vec4(0.97f, 0.98f, 1.0f, 0.0f);
  s.shape = ParticleShape::Soft;
  s.blend = ParticleBlend::Over;
  engine().particles().emit(s);
}

}  // namespace tv
