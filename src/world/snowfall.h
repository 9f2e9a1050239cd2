#pragma once
// A snowfall: while its object is active it lets flakes fall through a box
// round the table as particles. Each flake lives a few seconds, fading in and
// out, so the snow is gone moments after the effect is switched off.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace tv {

#define TV_SNOWFALL_FIELDS(F, M)                                         \
  F(float, FlakesPerSecond, 200)                                         \
  F(float, FlakeLife, 5)               /* seconds */                     \
  F(float, FlakeSize, 0.22f)           /* world units across */          \
  F(float, FallSpeed, 1.6f)            /* units per second */            \
  F(Vec3, BoxHalf, 26.0f, 9.0f, 20.0f) /* about the object's position */ \
  M(float, owed_, 0)

class Snowfall : public Component {
 public:
  TV_DECLARE_FIELDS(TV_SNOWFALL_FIELDS)

  const char* typeName() const override { return "Snowfall"; }
  void onFrame(float dt) override;
  void reflect(Reflector& r) override { TV_REFLECT_FIELDS(r, TV_SNOWFALL_FIELDS); }
};

}  // namespace tv
