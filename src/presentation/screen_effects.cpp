/*
 * Keeps screen banners in step with a few timers and a coin count. Six banners share one pattern:
 * a call sets a timer and countDown runs it off. The combo differs, as coins add time as well as
 * count, and its four labels exclude one another. onStart should run before the first coin, or
 * Tref would take in time already added.
 */
#include "presentation/screen_effects.h"

#include "engine/engine.h"

namespace tv {

namespace {
// A banner counts down its timer and shows while time is left.
void countDown(float& timer, UiObject& banner, float dt) {
  // The timer goes on falling below zero while idle; arming assigns a fresh value, so the debt
  // never counts.
  timer -= dt;
  banner.setActive(timer > 0.0f);
}
}  // namespace

void ScreenEffects::onStart() {
  Tref = TimerCombo;
}

void ScreenEffects::onStep(float dt) {
  // Expiry comes before the refresh, so a combo that runs out loses its label in the same step.
  ResetCombo(dt);
  ComboRefresh();
  Shower(dt);
  ShowGiantCoin(dt);
  ShowPrizeCollect(dt);
  ShowPrizeSpawn(dt);
  ShowWallUp(dt);
  ShowHarvesting(dt);
}

void ScreenEffects::AddCoinCombo() {
  engine().observe(GameEvent::AddCoinCombo);
  // The count stops at 4, and further coins add no time either. With the defaults, the first coin
  // lifts the timer from 2 to 4 seconds.
  if (NCombo > 3) return;
  NCombo += 1;
  TimerCombo += Tref;
}

// A call while a banner shows restarts it at full length; it never adds up.
void ScreenEffects::AddShower() {
  engine().observe(GameEvent::AddShower);
  TimerCoinShower = 4;
}
void ScreenEffects::AddGiantCoin() {
  engine().observe(GameEvent::AddGiantCoin);
  TimerGiantCoin = 4;
}
void ScreenEffects::AddPrizeCollect() {
  engine().observe(GameEvent::AddPrizeCollect);
  TimerPrizeCollect = 6;
}
void ScreenEffects::AddPrizeSpawn() {
  engine().observe(GameEvent::AddPrizeSpawn);
  TimerPrizeSpawn = 5;
}
void ScreenEffects::AddWallUp() {
  engine().observe(GameEvent::AddWallUp);
  TimerWallUp = 5;
}
void ScreenEffects::AddHarvesting() {
  engine().observe(GameEvent::AddHarvesting);
  TimerHarvesting = 8;
}

void ScreenEffects::ResetCombo(float dt) {
  // With no combo the timer stands still at its idle value.
  if (NCombo <= 0) return;
  TimerCombo -= dt;
  if (TimerCombo <= 0.0f) {
    NCombo = 0;
    TimerCombo = Tref;
  }
}

void ScreenEffects::ComboRefresh() {
  Coin.setActive(NCombo == 1);
  Combo.setActive(NCombo == 2);
  Triple.setActive(NCombo == 3);
  Wow.setActive(NCombo >= 4);
}

void ScreenEffects::Shower(float dt) {
  countDown(TimerCoinShower, CoinShower, dt);
}
// Shown while its timer runs, as the other banners are.
void ScreenEffects::ShowGiantCoin(float dt) {
  countDown(TimerGiantCoin, GiantCoin, dt);
}
void ScreenEffects::ShowPrizeCollect(float dt) {
  countDown(TimerPrizeCollect, PrizeCollect, dt);
}
void ScreenEffects::ShowPrizeSpawn(float dt) {
  countDown(TimerPrizeSpawn, PrizeSpawn, dt);
}
void ScreenEffects::ShowWallUp(float dt) {
  countDown(TimerWallUp, WallUp, dt);
}
void ScreenEffects::ShowHarvesting(float dt) {
  countDown(TimerHarvesting, Harvesting, dt);
}

void ScreenEffects::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_SCREEN_EFFECTS_FIELDS);
  r.op("AddCoinCombo", [this] { AddCoinCombo(); });
  r.op("AddShower", [this] { AddShower(); });
  r.op("AddGiantCoin", [this] { AddGiantCoin(); });
  r.op("AddPrizeCollect", [this] { AddPrizeCollect(); });
  r.op("AddPrizeSpawn", [this] { AddPrizeSpawn(); });
  r.op("AddWallUp", [this] { AddWallUp(); });
  r.op("AddHarvesting", [this] { AddHarvesting(); });
}

}  // namespace tv
