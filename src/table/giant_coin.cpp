#include "table/giant_coin.h"

#include "engine/engine.h"

namespace tv {

namespace {
// The table's explosion. The defaults (radius 50, power 5000) applied as a
// force over one 1/50 s step would fire a 1-unit coin off at 100 units per
// second, far out of the world; these make the pile around the coin jump and
// slide towards the front edge.
constexpr float kTableRadius = 6.0f;
constexpr float kTablePower = 400.0f;
}  // namespace

GiantCoin& GiantCoin::of(GameObject& coin) {
  if (GiantCoin* gc = coin.get<GiantCoin>()) return *gc;
  GiantCoin& gc = coin.add<GiantCoin>();
  gc.radius = kTableRadius;
  gc.power = kTablePower;
  return gc;
}

void GiantCoin::ActivateGC() {
  if (onlyOneTime) return;
  activated = true;
  onlyOneTime = true;
}

void GiantCoin::onStep(float dt) {
  if (!activated) return;
  // Never reset: a giant coin explodes at most once.
  actTime -= dt;
  if (actTime > 0) return;
  explode();
  activated = false;
}

void GiantCoin::explode() {
  Engine& e = engine();
  const Vec3 p = gameObject().position();
  for (GameObject* o : e.physics().overlapSphere(p, radius, true)) {
    Body* b = o->body();
    if (!b || b->type() != BodyType::Dynamic) continue;
    const float up = e.random().rangeFloat(60000.0f, 90000.0f);
    b->addExplosionForce(power, p, radius, up);
    b->addForce(Vec3(power * 0.25f, 0, 0));
  }
}

void GiantCoin::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_GIANT_COIN_FIELDS);
  r.op("ActivateGC", [this] { ActivateGC(); });
}

}  // namespace tv
