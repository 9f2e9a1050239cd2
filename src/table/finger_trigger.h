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

#define TV_FINGER_TRIGGER_FIELDS(F, M)                                            \
  F(GameManager*, gm, nullptr)                                                    \
  F(TextManager*, tm, nullptr)                                                    \
  F(Trebbia*, TrebbiaControl, nullptr)                                            \
  F(audio*, Audio, nullptr)                                                       \
  F(DailyQuest*, DQ, nullptr)                                                     \
  /* Starts at 6 but regains units only up to 5: the first six taps may follow */ \
  /* each other at once, later at most five in a row. */                          \
  F(int, maxclick, 6)                                                             \
  F(float, Timer, 4)                                                              \
  F(float, timeRecover, 0)                                                        \
  F(bool, IsAFK, false)                                                           \
  F(int, IsAFKTime, 5)

class FingerTrigger : public Component {
 public:
  TV_DECLARE_FIELDS(TV_FINGER_TRIGGER_FIELDS)

  const char* typeName() const override { return "FingerTrigger"; }
  void onStart() override;
  void onStep(float dt) override;
  void onPress(const PressEvent& press) override;
  void reflect(Reflector& r) override;

  int GetMaxClick() const { return maxclick; }
  void PlayerIsAFK();
  // The drop for a press whose ray met the surface at this point.
  void Drop(const Vec3& at);

 private:
  Sequence idle();
};

}  // namespace tv
