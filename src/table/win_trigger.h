#pragma once
// The collection zone at the front edge: pays out every body that enters and
// destroys it.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class GameManager;

#define TV_WIN_TRIGGER_FIELDS(F, M) F(GameManager*, gm, nullptr)

class WinTrigger : public Component {
 public:
  TV_DECLARE_FIELDS(TV_WIN_TRIGGER_FIELDS)

  const char* typeName() const override { return "WinTrigger"; }
  void onTriggerEnter(GameObject& other) override;
  void reflect(Reflector& r) override;
};

}  // namespace tv
