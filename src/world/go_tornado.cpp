// The tornado event: a tornado drops onto the table and lightning strikes.
#include "engine/engine.h"
#include "table/events.h"
#include "table/game_manager.h"
#include "table/layout.h"
#include "table/outcalls.h"

namespace tv {

void GameManager::GoTornado() {
  Engine& e = engine();
  e.instantiate("Tornado", layout::tornadoPoint(0, 26, 0), Vec3(-90, 0, 0));
  e.instantiate("EffettoFulmine", Vec3(0, 0, 0), identityQuat());
  playSound(Audio, "fulmine");
  playSound(Audio, "tornado");
  unlockAchievement(Services, "Tornado");
  countEvent(e, kTornadoes);
}

}  // namespace tv
