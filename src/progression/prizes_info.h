#pragma once
// The prize collection panels. Until they are built this keeps the
// first-prize tutorial the HUD reads and records what the prizes menu opens.
#include <string>

#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/ui.h"
#include "presentation/text_manager.h"

namespace tv {

class GameManager;

class PrizesInfo : public Component {
 public:
  std::string lang = "ITA";
  TextManager* tm = nullptr;
  GameManager* gm = nullptr;
  UiObject TutPrizes;

  const char* typeName() const override { return "PrizesInfo"; }
  void CarInfoOpen() { callLog.record("CarInfoOpen()"); }
  void BarnInfoOpen() { callLog.record("BarnInfoOpen()"); }
  void BalerInfoOpen() { callLog.record("BalerInfoOpen()"); }
  void CombineInfoOpen() { callLog.record("CombineInfoOpen()"); }
  void TractorInfoOpen() { callLog.record("TractorInfoOpen()"); }
  void AratroInfoOpen() { callLog.record("AratroInfoOpen()"); }
  void MoreInfoOpen() { callLog.record("MoreInfoOpen()"); }
  void CloseAllInfo() { callLog.record("CloseAllInfo()"); }
  void CloseTutorialsPrizes();
  void reflect(Reflector& r) override {
    r.field("lang", lang);
    reflectUi(r, "TutPrizes", TutPrizes);
    r.op("CarInfoOpen", [this] { CarInfoOpen(); });
    r.op("BarnInfoOpen", [this] { BarnInfoOpen(); });
    r.op("BalerInfoOpen", [this] { BalerInfoOpen(); });
    r.op("CombineInfoOpen", [this] { CombineInfoOpen(); });
    r.op("TractorInfoOpen", [this] { TractorInfoOpen(); });
    r.op("AratroInfoOpen", [this] { AratroInfoOpen(); });
    r.op("MoreInfoOpen", [this] { MoreInfoOpen(); });
    r.op("CloseAllInfo", [this] { CloseAllInfo(); });
    r.op("CloseTutorialsPrizes", [this] { CloseTutorialsPrizes(); });
  }

  CallLog callLog;
};

inline void PrizesInfo::CloseTutorialsPrizes() {
  TutPrizes.hide();
  if (tm) tm->StopControl = false;
}

}  // namespace tv
