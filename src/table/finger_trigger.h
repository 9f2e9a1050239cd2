#pragma once
// The tap surface over the playing area: a press drops a coin from the purse
// at the point under the finger, within the tap budget. It also tells whether
// the player has stopped playing for a while (idle), for the forced ads.
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"

namespace tv {

class GameManager;
class TextManager;
class Trebbia;
class audio;
class DailyQuest;

class FingerTrigger : public Component {
 public:
  GameManager* gm = nullptr;
  TextManager* tm = nullptr;
  Trebbia* TrebbiaControl = nullptr;
  audio* Audio = nullptr;
  DailyQuest* DQ = nullptr;
  // Starts at 6 but regains units only up to 5: the first six taps may follow
  // each other at once, later at most five in a row.
  int maxclick = 6;
  float Timer = 4;
  float timeRecover = 0;
  bool IsAFK = false;
  int IsAFKTime = 5;

  const char* typeName() const override { return "FingerTrigger"; }
  void onStart() override;
  void onStep(float dt) override;
  void onPress(const PressEvent& press) override;
  void reflect(Reflector& r) override;

  int GetMaxClick() const { return maxclick; }
  void PlayerIsAFK();
  // The drop for a press at this screen point.
  void Drop(const Vec2& screen);

 private:
  Sequence idle();
};

}  // namespace tv
