#pragma once
// The zone in which a landing giant coin is armed.
#include "engine/component.h"

namespace tv {

class TriggerGC : public Component {
 public:
  const char* typeName() const override { return "TriggerGC"; }
  void onTriggerEnter(GameObject& other) override;
};

}  // namespace tv
