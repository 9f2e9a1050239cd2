// Side walls: raised by wall-up time, sunk again just before it runs out.
#include "engine/engine.h"
#include "table/events.h"
#include "table/game_manager.h"
#include "table/outcalls.h"

namespace tv {

void GameManager::WallControl() {
  if (!MurettoS) return;
  // The reference wall's height is read anew at each use: a step that moves
  // the walls sees the new height in its later tests.
  auto y = [this] { return MurettoS->position().y; };
  auto move = [this](float dy) {
    MurettoS->translate(Vec3(0, dy, 0), Space::Self);
    if (MurettoD) MurettoD->translate(Vec3(0, dy, 0), Space::Self);
  };
  const float step = dt();
  if (TimeWallUpEffective > 0) {
    // The time runs only while the walls are fully up, or on their way down.
    if (WallBool) TimeWallUpEffective -= step;
  } else {
    TimeWallUpEffective = 0;
    WallBool = false;
    if (wallSound && y() <= WallDown) wallSound = false;
  }
  if (TimeWallUpEffective > 1 && y() < WallUp) {
    if (!wallSound) {
      playSound(Audio, "wallup");
      wallSound = true;
      if (sceff) sceff->AddWallUp();
      countEvent(engine(), kWallRaises);
    }
    move(float(WallSpeed) * step);
    unlockAchievement(Services, "WallUp");
  }
  if (TimeWallUpEffective <= 0.2f && y() > WallDown) {
    if (!wallSound) {
      playSound(Audio, "walldown");
      wallSound = true;
    }
    move(-2.0f * float(WallSpeed) * step);
  }
  if (y() >= WallUp) {
    WallBool = true;
    wallSound = false;
  }
}

}  // namespace tv
