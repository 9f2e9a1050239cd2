#pragma once
// One of the lightning's effect objects: it shows for the length of a strike
// and then switches itself off, which is what tells the lightning to strike
// again. Switched on again, it runs a fresh strike.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

#define TV_STRIKE_FLASH_FIELDS(F, M) F(float, duration, 1.5f) /* seconds a strike's effect lasts */

class StrikeFlash : public Component {
 public:
  TV_DECLARE_FIELDS(TV_STRIKE_FLASH_FIELDS)

  const char* typeName() const override { return "StrikeFlash"; }
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

 private:
  float left_ = 0;
  bool ended_ = true;  // the next step it runs in starts a strike
};

}  // namespace tv
