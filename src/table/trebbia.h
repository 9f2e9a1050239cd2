#pragma once
// The harvester that pushes. Placeholder until its drive is built.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class Trebbia : public Component {
 public:
  bool fullMove = false;
  const char* typeName() const override { return "Trebbia"; }
  void FullMove() { callLog.record("FullMove()"); }
  void reflect(Reflector& r) override {
    r.field("fullMove", fullMove);
    r.op("FullMove", [this] { FullMove(); });
  }
  CallLog callLog;
};

}  // namespace tv
