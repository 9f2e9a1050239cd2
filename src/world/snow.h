#pragma once
// Seasonal snow: this first cut only keeps the player's choice.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

#define TV_SNOW_FIELDS(F, M) \
  F(bool, SnowActive, true)

class snow : public Component {
 public:
  TV_DECLARE_FIELDS(TV_SNOW_FIELDS)
  const char* typeName() const override { return "snow"; }
  void reflect(Reflector& r) override { TV_REFLECT_FIELDS(r, TV_SNOW_FIELDS); }
};

}  // namespace tv
