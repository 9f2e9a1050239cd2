#pragma once
// Short banners over the table when something notable happens, and the coin
// combo count. The Add… operations only arm a timer or bump the count; the
// per-step handler shows and hides the banners from those values.
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/ui.h"

namespace tv {

#define TV_SCREEN_EFFECTS_FIELDS(F, M) \
  F(UiObject, Coin, )                  \
  F(UiObject, Combo, )                 \
  F(UiObject, Triple, )                \
  F(UiObject, Wow, )                   \
  F(UiObject, CoinShower, )            \
  F(UiObject, Harvesting, )            \
  F(UiObject, GiantCoin, )             \
  F(UiObject, PrizeCollect, )          \
  F(UiObject, PrizeSpawn, )            \
  F(UiObject, WallUp, )                \
  F(int, NCombo, 0)                    \
  F(float, TimerCombo, 2)              \
  F(float, Tref, 2)                    \
  F(float, TimerCoinShower, 0)         \
  F(float, TimerGiantCoin, 0)          \
  F(float, TimerPrizeCollect, 0)       \
  F(float, TimerPrizeSpawn, 0)         \
  F(float, TimerWallUp, 0)             \
  F(float, TimerHarvesting, 0)

class ScreenEffects : public Component {
 public:
  TV_DECLARE_FIELDS(TV_SCREEN_EFFECTS_FIELDS)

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
};

}  // namespace tv
