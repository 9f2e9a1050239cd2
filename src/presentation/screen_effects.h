#pragma once
// Short banners over the table when something notable happens, and the coin
// combo count. The Add… operations only arm a timer or bump the count; the
// per-step handler shows and hides the banners from those values.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/ui.h"

namespace tv {

class ScreenEffects : public Component {
 public:
  UiObject Coin;
  UiObject Combo;
  UiObject Triple;
  UiObject Wow;
  UiObject CoinShower;
  UiObject Harvesting;
  UiObject GiantCoin;
  UiObject PrizeCollect;
  UiObject PrizeSpawn;
  UiObject WallUp;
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
  void onStart() override;
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  void AddCoinCombo();
  void AddShower();
  void AddGiantCoin();
  void AddPrizeCollect();
  void AddPrizeSpawn();
  void AddWallUp();
  void AddHarvesting();

  // The per-step parts, in their order.
  void ResetCombo(float dt);
  void ComboRefresh();
  void Shower(float dt);
  void ShowGiantCoin(float dt);
  void ShowPrizeCollect(float dt);
  void ShowPrizeSpawn(float dt);
  void ShowWallUp(float dt);
  void ShowHarvesting(float dt);

  CallLog callLog;
};

}  // namespace tv
