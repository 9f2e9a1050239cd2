#pragma once
// The cloud copy of the progress. No game-services client on this machine:
// update requests are recorded and otherwise ignored.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class CloudSaveGame : public Component {
 public:
  const char* typeName() const override { return "CloudSaveGame"; }
  void UpdateCloudSaveGame() { callLog.record("UpdateCloudSaveGame()"); }
  void reflect(Reflector& r) override { r.op("UpdateCloudSaveGame", [this] { UpdateCloudSaveGame(); }); }

  CallLog callLog;
};

}  // namespace tv
