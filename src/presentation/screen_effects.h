#pragma once
// Screen-effect banners: timers armed by the table's events.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class ScreenEffects : public Component {
 public:
  int NCombo = 0;
  float TimerCombo = 2;
  float Tref = 2;
  float TimerCoinShower = 0;
  float TimerGiantCoin = 0;
  float TimerPrizeCollect = 0;
  float TimerPrizeSpawn = 0;
  float TimerWallUp = 0;
  float TimerHarvesting = 0;

  const char* typeName() const override { return "ScreenEffects"; }
  void AddCoinCombo() {
    callLog.record("AddCoinCombo()");
    if (NCombo > 3) return;
    NCombo += 1;
    TimerCombo += Tref;
  }
  void AddShower() { callLog.record("AddShower()"); TimerCoinShower = 4; }
  void AddGiantCoin() { callLog.record("AddGiantCoin()"); TimerGiantCoin = 4; }
  void AddPrizeCollect() { callLog.record("AddPrizeCollect()"); TimerPrizeCollect = 6; }
  void AddPrizeSpawn() { callLog.record("AddPrizeSpawn()"); TimerPrizeSpawn = 5; }
  void AddWallUp() { callLog.record("AddWallUp()"); TimerWallUp = 5; }
  void AddHarvesting() { callLog.record("AddHarvesting()"); TimerHarvesting = 8; }
  void reflect(Reflector& r) override {
    r.field("NCombo", NCombo);
    r.field("TimerCombo", TimerCombo);
    r.field("Tref", Tref);
    r.field("TimerCoinShower", TimerCoinShower);
    r.field("TimerGiantCoin", TimerGiantCoin);
    r.field("TimerPrizeCollect", TimerPrizeCollect);
    r.field("TimerPrizeSpawn", TimerPrizeSpawn);
    r.field("TimerWallUp", TimerWallUp);
    r.field("TimerHarvesting", TimerHarvesting);
  }

  CallLog callLog;
};

}  // namespace tv
