/*
 * Gives dynamic bodies an explosion force on entering and again at each stay callback.
 */
#include "world/fulmine_trigger.h"

#include "engine/engine.h"

namespace tv {

void FulmineTrigger::push(GameObject& other) {
  Body* b = other.body();
  // Returns before the draw, so skipped bodies leave the random sequence unchanged.
  if (!b || b->type() != BodyType::Dynamic) return;
  const float up = engine().random().rangeFloat(60000.0f, 90000.0f);
  b->addExplosionForce(20.0f, gameObject().position(), 50.0f, up);
}

}  // namespace tv
