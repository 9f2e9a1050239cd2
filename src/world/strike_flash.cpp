#include "world/strike_flash.h"

#include "engine/game_object.h"

namespace tv {

void StrikeFlash::onStep(float dt) {
  // Steps reach this only while the object is active, so the first step
  // after being switched on again begins the new strike.
  if (ended_) {
    left_ = duration;
    ended_ = false;
  }
  left_ -= dt;
  if (left_ <= 0) {
    ended_ = true;
    gameObject().setActive(false);
  }
}

void StrikeFlash::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_STRIKE_FLASH_FIELDS);
}

}  // namespace tv
