/*
 * Turns presses into dropped coins, paid for from the manager's purse and from a tap budget that
 * refills with step time. A drop passes its guards one after another before it changes anything.
 * Beside that, a sequence looping once a second counts down to the idle flag, and a drop winds the
 * count back.
 */
#include "table/finger_trigger.h"

#include "engine/engine.h"
#include "presentation/text_manager.h"
#include "table/game_manager.h"
#include "table/outcalls.h"
#include "table/trebbia.h"

namespace tv {

void FingerTrigger::onStart() {
  timeRecover = Timer;
  PlayerIsAFK();
}

void FingerTrigger::PlayerIsAFK() {
  engine().startSequence(*this, idle());
}

Sequence FingerTrigger::idle() {
  for (;;) {
    const bool held = tm && tm->GetStopControl();
    IsAFKTime -= 1;
    // The count is lowered before this test, so from 5 it takes six passes to go below zero: 4, 3,
    // 2, 1, 0, -1.
    if (IsAFKTime < 0 && !held) {
      IsAFK = true;
    } else {
      if (held) IsAFKTime = 5;
      IsAFK = false;
    }
    co_await waitSeconds(1.0);
  }
}

void FingerTrigger::onStep(float) {
  if (maxclick < 5) {
    timeRecover -= engine().time().fixedDeltaTime;
    if (timeRecover <= 0) {
      timeRecover = Timer;
      maxclick += 1;
    }
  } else {
    timeRecover = Timer;
  }
}

void FingerTrigger::onPress(const PressEvent& press) {
  Drop(press.point);
}

void FingerTrigger::Drop(const Vec3& at) {
  Engine& e = engine();
  if (!gm) return;
  if (gm->Coin <= 0) return;
  if (TrebbiaControl && TrebbiaControl->fullMove) return;
  if (tm && tm->GetStopControl()) return;
  if (maxclick <= 0) return;
  if (tm) tm->StopTutorials();
  const int r = e.random().range(30, 49);
  e.instantiate("Prefabs/Coin", at, Vec3(180, 0, float(r)));
  gm->Coin -= 1;
  playSound(Audio, "coindrop");
  maxclick -= 1;
  reportGoal(DQ, 3, 0, 1);
  IsAFKTime = 5;
}

void FingerTrigger::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_FINGER_TRIGGER_FIELDS);
  r.op("GetMaxClick", [this] { return GetMaxClick(); });
}

}  // namespace tv
