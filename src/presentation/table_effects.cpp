#include "presentation/table_effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "table/giant_coin.h"
#include "table/layout.h"
#include "world/tornado.h"

namespace tv {

namespace {

// The funnel as drawn: at most this tall, at least this tall however far back
// it stands.
constexpr float kFunnelHeight = 7.0f, kFunnelMinHeight = 1.0f;
// How far its streaks rise and spread out beyond the funnel in their life.
constexpr float kFunnelRise = 0.9f, kFunnelSpread = 1.25f;

}  // namespace

float TableEffects::funnelRadius(float h) {
  return 0.28f + 0.42f * std::pow(h, 1.15f);
}

// As tall as the funnel may stand at `base` and still be seen whole: its top
// (with the rise of its last streaks) below the HUD's top bar, its widest
// whirl inside the window's sides.
float TableEffects::fitHeight(const Vec3& base) const {
  const Camera& cam = engine().camera();
  const float limit = topInset + 12.0f, width = float(cam.viewportWidth);
  auto inView = [&](const Vec3& p) {
    const Vec3 s = cam.worldToScreen(p);
    return s.z > 0 && s.y >= limit && s.x >= 0 && s.x <= width;
  };
  float h = kFunnelHeight;
  for (; h > kFunnelMinHeight; h -= 0.25f) {
    const float r = kFunnelSpread * funnelRadius(h);
    const Vec3 top = base + Vec3(0.0f, h + kFunnelRise, 0.0f);
    if (inView(top) && inView(top + Vec3(0.0f, 0.0f, r)) && inView(top - Vec3(0.0f, 0.0f, r))) break;
  }
  return h;
}

void TableEffects::tornado(GameObject& o, float dt) {
  Particles& fx = engine().particles();
  const Vec3 base = o.position();
  // The particles travel with the funnel: each leaves with its speed.
  const Vec3 move = hadTornado_ && dt > 0 ? (base - lastTornado_) / dt : Vec3(0.0f);
  const Vec3 carry = glm::length(move) < 30.0f ? move : Vec3(0.0f);
  lastTornado_ = base;
  hadTornado_ = true;
  // The old blob funnel gives way to the wind.
  o.visual.mesh.clear();
  // Coming down out of the sky, its tip first.
  const float top = fitHeight(base);
  funnelHeight_ = top;
  if (top <= kFunnelMinHeight && engine().camera().worldToScreen(base).y < topInset) return;  // not in view yet

  // The funnel's wall: streaks whirling round it, rising and opening out.
  const int slices = 12;
  for (int i = 0; i < slices; ++i) {
    const float h = top * (float(i) + 0.5f) / float(slices);
    ParticleSpec s;
    s.count = 5;
    s.origin = base + Vec3(0.0f, h, 0.0f);
    s.originJitter = Vec3(0.0f, top / float(slices) * 0.5f, 0.0f);
    s.velocity = carry + Vec3(0.0f, 1.2f, 0.0f);
    s.ringRadius = funnelRadius(h);
    s.ringJitter = 0.12f * s.ringRadius;
    s.swirl = 7.0f / (0.6f + 0.25f * h);  // faster near the ground
    s.widen = 0.12f;
    s.life = 0.55f;
    s.lifeJitter = 0.3f;
    s.size = 0.16f + 0.03f * h;
    s.colour = glm::vec4(0.86f, 0.87f, 0.9f, 0.8f);
    s.colourEnd = glm::vec4(0.7f, 0.72f, 0.76f, 0.0f);
    s.shape = ParticleShape::Streak;
    s.blend = ParticleBlend::Over;
    fx.emit(s);
  }
  // A haze inside the funnel, so it reads as a body of air and not a wire cage.
  ParticleSpec haze;
  haze.count = 3;
  haze.origin = base + Vec3(0.0f, top * 0.45f, 0.0f);
  haze.originJitter = Vec3(0.0f, top * 0.45f, 0.0f);
  haze.velocity = carry;
  haze.ringRadius = 0.4f;
  haze.ringJitter = 0.3f;
  haze.swirl = 3.0f;
  haze.life = 0.8f;
  haze.size = 1.4f;
  haze.sizeEnd = 2.2f;
  haze.colour = glm::vec4(0.62f, 0.6f, 0.58f, 0.22f);
  haze.blend = ParticleBlend::Over;
  fx.emit(haze);
  if (base.y > 0.5f) return;
  // Dust kicked up where it touches the table.
  ParticleSpec dust;
  dust.count = 3;
  dust.origin = base + Vec3(0.0f, 0.15f, 0.0f);
  dust.velocity = carry + Vec3(0.0f, 0.6f, 0.0f);
  dust.ringRadius = 0.9f;
  dust.ringJitter = 0.6f;
  dust.swirl = 4.0f;
  dust.widen = 0.8f;
  dust.life = 1.0f;
  dust.lifeJitter = 0.3f;
  dust.size = 0.7f;
  dust.sizeEnd = 1.6f;
  dust.colour = glm::vec4(0.62f, 0.52f, 0.38f, 0.45f);
  dust.blend = ParticleBlend::Over;
  fx.emit(dust);
  // Straw caught in the whirl.
  ParticleSpec straw;
  straw.count = 2;
  straw.origin = base + Vec3(0.0f, top * 0.4f, 0.0f);
  straw.originJitter = Vec3(0.0f, top * 0.35f, 0.0f);
  straw.velocity = carry + Vec3(0.0f, 0.8f, 0.0f);
  straw.ringRadius = 1.2f;
  straw.ringJitter = 0.5f;
  straw.swirl = 5.0f;
  straw.life = 1.0f;
  straw.size = 0.14f;
  straw.colour = glm::vec4(0.88f, 0.74f, 0.36f, 1.0f);
  straw.shape = ParticleShape::Streak;
  straw.blend = ParticleBlend::Over;
  fx.emit(straw);
}

void TableEffects::explosion(const Vec3& at) {
  Particles& fx = engine().particles();
  const Vec3 ground(at.x, layout::kTopY + 0.3f, at.z);
  // The shock: a flash and two rings running out over the table.
  ParticleSpec flash;
  flash.origin = at + Vec3(0.0f, 0.5f, 0.0f);
  flash.life = 0.25f;
  flash.size = 5.0f;
  flash.sizeEnd = 8.0f;
  flash.colour = glm::vec4(1.0f, 0.95f, 0.8f, 0.9f);
  fx.emit(flash);
  for (int k = 0; k < 2; ++k) {
    ParticleSpec ring;
    ring.origin = ground + Vec3(0.0f, 0.05f * float(k), 0.0f);
    ring.life = 0.55f + 0.3f * float(k);
    ring.size = 1.0f;
    ring.sizeEnd = 16.0f - 4.0f * float(k);
    ring.colour = k == 0 ? glm::vec4(1.0f, 0.97f, 0.85f, 0.85f) : glm::vec4(1.0f, 0.7f, 0.3f, 0.6f);
    ring.shape = ParticleShape::GroundRing;
    fx.emit(ring);
  }
  // Dust thrown up and out, settling slowly.
  ParticleSpec dust;
  dust.count = 70;
  dust.origin = ground;
  dust.originJitter = Vec3(0.8f, 0.1f, 0.8f);
  dust.burstSpeed = 6.0f;
  dust.upBias = 0.1f;
  dust.acceleration = Vec3(0.0f, -3.0f, 0.0f);
  dust.life = 1.5f;
  dust.lifeJitter = 0.35f;
  dust.size = 0.8f;
  dust.sizeEnd = 2.4f;
  dust.colour = glm::vec4(0.62f, 0.52f, 0.38f, 0.75f);
  dust.blend = ParticleBlend::Over;
  fx.emit(dust);
  // Sparks of gold.
  ParticleSpec sparks;
  sparks.count = 50;
  sparks.origin = at;
  sparks.burstSpeed = 11.0f;
  sparks.upBias = 0.5f;
  sparks.acceleration = Vec3(0.0f, -12.0f, 0.0f);
  sparks.life = 0.7f;
  sparks.lifeJitter = 0.3f;
  sparks.size = 0.2f;
  sparks.colour = glm::vec4(1.0f, 0.8f, 0.3f, 1.0f);
  sparks.shape = ParticleShape::Streak;
  fx.emit(sparks);
}

void TableEffects::glint(GameObject& prize, int tier) {
  ParticleSpec s;
  s.count = tier == 3 ? 3 : 2;
  s.origin = prize.position() + Vec3(0.0f, 0.5f, 0.0f);
  s.originJitter = Vec3(0.7f, 0.4f, 0.7f);
  s.life = 0.5f;
  s.lifeJitter = 0.3f;
  s.size = tier == 3 ? 0.7f : 0.5f;
  s.sizeEnd = 0.05f;
  s.colour = tier == 3 ? glm::vec4(1.0f, 0.85f, 0.3f, 1.0f) : glm::vec4(0.85f, 0.92f, 1.0f, 1.0f);
  s.shape = ParticleShape::Star;
  engine().particles().emit(s);
}

void TableEffects::onFrame(float dt) {
  Engine& e = engine();
  if (!e.particles().live()) return;
  bool tornado = false;
  const double now = e.time().seconds();
  const bool glints = now >= nextGlint_;
  if (glints) nextGlint_ = now + 0.6;
  for (const auto& ptr : e.objects()) {
    GameObject& o = *ptr;
    if (o.destroyed() || !o.activeInHierarchy()) continue;
    if (o.get<Tornado>()) {
      this->tornado(o, dt);
      tornado = true;
    } else if (GiantCoin* gc = o.get<GiantCoin>()) {
      bool& was = armed_[o.id()];
      // The fuse goes out as the coin explodes; it is never lit again.
      if (was && !gc->activated && gc->onlyOneTime) explosion(o.position());
      was = gc->activated;
    } else if (glints && o.visual.param >= 2.0f && o.visual.mesh.rfind("prize", 0) == 0) {
      glint(o, int(o.visual.param));
    }
  }
  if (!tornado) hadTornado_ = false;
  if (tornado && !tornadoActive_) tornadoSince_ = now;
  tornadoActive_ = tornado;
  if (armed_.size() > 64) armed_.clear();
}

}  // namespace tv
