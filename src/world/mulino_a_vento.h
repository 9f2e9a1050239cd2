#pragma once
// The windmill on the farm: its blades turn with a wind that changes every
// minute, and its head swings left and right while there is wind.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

#define TV_MULINOAVENTO_FIELDS(F, M)                                         \
  F(ObjectRef, Asta, )       /* the head, turning about its vertical axis */ \
  F(ObjectRef, Pale, )       /* the blades, turning about their own z */     \
  F(float, WindMaxSpeed, 25) /* degrees per second */                        \
  F(bool, Wind, false)                                                       \
  F(float, WindSpeed, 2) /* degrees per second, the blades' speed */         \
  F(float, SpeedChangeTime, 60)                                              \
  F(float, SpeedChangeTime2, 0)                                              \
  F(bool, AstaDirection, false)                                              \
  F(float, AstaF, 0)                                                         \
  F(float, AstaDirectionChangeTime, 15)

class MulinoAVento : public Component {
 public:
  TV_DECLARE_FIELDS(TV_MULINOAVENTO_FIELDS)

  const char* typeName() const override { return "MulinoAVento"; }
  void onStart() override { SpeedChangeTime2 = SpeedChangeTime; }
  void onStep(float dt) override;
  void reflect(Reflector& r) override { TV_REFLECT_FIELDS(r, TV_MULINOAVENTO_FIELDS); }

  void SpeedChange(float dt);
  void DirectionChange(float dt);

 private:
  void swingHead(float dt);
};

}  // namespace tv
