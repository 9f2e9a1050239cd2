#pragma once
// A loss zone along a side: a body that enters is lost (paid only while
// get-all time runs) and destroyed, unless it is marked "NotDestroy".
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class GameManager;

#define TV_LOST_TRIGGER_FIELDS(F, M) F(GameManager*, gm, nullptr)

class LostTrigger : public Component {
 public:
  TV_DECLARE_FIELDS(TV_LOST_TRIGGER_FIELDS)

  const char* typeName() const override { return "LostTrigger"; }
  void onTriggerEnter(GameObject& other) override;
  void reflect(Reflector& r) override;
};

}  // namespace tv
