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
  bool AdsIsReady = false;  // no ad network here: never ready unless set by hand


  const char* typeName() const override { return "Ads"; }
  // The offer panel's accept and decline controls.
  void StartAdButton() { callLog.record("StartAdButton()"); }
  void NoAds() { callLog.record("NoAds()"); }
  void reflect(Reflector& r) override {
    r.field("GetAll", GetAll);
    r.field("AdsIsReady", AdsIsReady);
    r.op("StartAdButton", [this] { StartAdButton(); });
    r.op("NoAds", [this] { NoAds(); });
  }

  CallLog callLog;
};

}  // namespace tv
