#pragma once
// A loss zone along a side: a body that enters is lost (paid only while
// get-all time runs) and destroyed, unless it is marked "NotDestroy".
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class GameManager;

class LostTrigger : public Component {
 public:
  GameManager* gm = nullptr;

  const char* typeName() const override { return "LostTrigger"; }
  void onTriggerEnter(GameObject& other) override;
  void reflect(Reflector& r) override;
};

}  // namespace tv
