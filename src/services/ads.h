#pragma once
// The ad controller. No ad network on this machine: this keeps the fields the
// table writes and records requests.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class Ads : public Component {
 public:
  bool GetAll = false;  // a get-all offer was requested by a falling prize

  const char* typeName() const override { return "Ads"; }
  void reflect(Reflector& r) override { r.field("GetAll", GetAll); }

  CallLog callLog;
};

}  // namespace tv
