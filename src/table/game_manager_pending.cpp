// Rules of the table still to come. Each moves to its own file when built.
#include "table/game_manager.h"

namespace tv {

void GameManager::WinTrigger(GameObject&) {}
void GameManager::LostTrigger(GameObject&) {}
void GameManager::ExpControl() {}
void GameManager::PrizesActualLevel() {}
void GameManager::CoinShower() {}
void GameManager::NormalCoinToSpecialCoin() {}
void GameManager::SpawnCasualPrizes() {}
void GameManager::LevelUpReward() {}
void GameManager::GiantCoinSpawn() {}
void GameManager::PrizeSpawn() {}
void GameManager::DailyPrizeSpawn(bool) {}
void GameManager::WallControl() {}
void GameManager::GoTornado() {}

}  // namespace tv
