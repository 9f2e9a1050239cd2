#pragma once
// HUD and menus. This first cut holds the modal flag the table reads.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class TextManager : public Component {
 public:
  static TextManager* tm;  // the one live instance
  bool StopControl = false;

  ~TextManager() override {
    if (tm == this) tm = nullptr;
  }
  const char* typeName() const override { return "TextManager"; }
  void onCreate() override {
    if (!tm) tm = this;
  }
  bool GetStopControl() const { return StopControl; }
  void StopTutorials() { callLog.record("StopTutorials()"); }
  void reflect(Reflector& r) override {
    r.field("StopControl", StopControl);
    r.op("GetStopControl", [this] { return GetStopControl(); });
  }

  CallLog callLog;
};

}  // namespace tv
