// Loading and deleting the game from GameManager's side.
#include "persistence/save_game_system.h"
#include "table/game_manager.h"

namespace tv {

void GameManager::LoadGame() {
  if (sgs) sgs->LoadAll();
}

void GameManager::DeleteSave() {}

}  // namespace tv
