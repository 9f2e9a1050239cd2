#pragma once
// A zone that pieces falling over the front edge pass: a falling prize may
// raise the ad controller's get-all offer request.
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class Ads;

#define TV_TRIGGER_COSA_CADE_FIELDS(F, M) F(Ads*, ADS, nullptr)

class TriggerCosaCade : public Component {
 public:
  TV_DECLARE_FIELDS(TV_TRIGGER_COSA_CADE_FIELDS)

  const char* typeName() const override { return "TriggerCosaCade"; }
  void onTriggerEnter(GameObject& other) override;
  void reflect(Reflector& r) override;

  static bool IsAPrizes(const std::string& tag);
};

}  // namespace tv
