#pragma once
// Seasonal snow: this first cut only keeps the player's choice.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class snow : public Component {
 public:
  bool SnowActive = true;
  const char* typeName() const override { return "snow"; }
  void reflect(Reflector& r) override { r.field("SnowActive", SnowActive); }
};

}  // namespace tv
