#include "persistence/save_game_system.h"

#include "engine/game_object.h"
#include "table/game_manager.h"

namespace tv {

void SaveGameSystem::onCreate() { gm = gameObject().get<GameManager>(); }

void SaveGameSystem::LoadAll() {
  callLog.record("LoadAll()");
  // No saved table: the new game's pile comes back.
  if (gm && gm->StartCoin) gm->StartCoin->setActive(true);
  if (gm) gm->GameLoaded = true;
}

}  // namespace tv
