#pragma once
// The lightning's hit zone: pieces under the strike jump.
#include "engine/component.h"

namespace tv {

class FulmineTrigger : public Component {
 public:
  const char* typeName() const override { return "FulmineTrigger"; }
  void onTriggerEnter(GameObject& other) override { push(other); }
  void onTriggerStay(GameObject& other) override { push(other); }

 private:
  void push(GameObject& other);
};

}  // namespace tv
