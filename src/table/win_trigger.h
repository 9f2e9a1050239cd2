#pragma once
// The collection zone at the front edge: pays out every body that enters and
// destroys it.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class GameManager;

class WinTrigger : public Component {
 public:
  GameManager* gm = nullptr;

  const char* typeName() const override { return "WinTrigger"; }
  void onTriggerEnter(GameObject& other) override;
  void reflect(Reflector& r) override;
};

}  // namespace tv
