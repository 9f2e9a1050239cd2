#pragma once
// Local reminders. No notification scheduler on this machine: requests are recorded.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class TillvaneNotifications : public Component {
 public:
  const char* typeName() const override { return "TillvaneNotifications"; }
  void CancelAllNotifications() { callLog.record("CancelAllNotifications()"); }
  void reflect(Reflector& r) override {}

  CallLog callLog;
};

}  // namespace tv
