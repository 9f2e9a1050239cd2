// Levels and experience: the level-up check and the prize levels' bonuses.
#include <algorithm>

#include "engine/engine.h"
#include "table/events.h"
#include "table/exp_control.h"
#include "table/game_manager.h"
#include "table/outcalls.h"

namespace tv {

void GameManager::ExpControl() {
  // Asked on every call: the achievement service ignores repeats.
  static constexpr std::pair<int, const char*> kLevelAchievements[] = {
      {1, "Level1"}, {10, "Level10"}, {25, "Level25"}, {50, "Level50"}, {100, "Level100"}};
  for (auto [level, key] : kLevelAchievements) {
    if (Livello < level) break;
    unlockAchievement(Services, key);
  }
  if (Exp < ExpObiettivo || ExpObiettivo <= 0) return;
  if (Livello < 100) {
    // One level per step: a large gain climbs over as many steps.
    Livello += 1;
    playSound(Audio, "levelup");
    ExpObiettivo = tv::ExpControl::ExpForLevel(Livello);
    PrizeChangeForLevel = true;
    postLeaderboard(Services, "toplevel", Livello);
    saveStats(sgs);
    if (cloud) cloud->UpdateCloudSaveGame();
    countEvent(engine(), kLevelUps);
  } else {
    Livello = 100;
  }
}

void GameManager::PrizesActualLevel() {
  bool any1 = false;
  bool any6 = false;
  for (int k = 0; k < 6; ++k) {
    const int level = std::min({prizeCounter(k, 1), prizeCounter(k, 2), prizeCounter(k, 3), 6});
    prizeLevel(k) = level;
    if (k == 0) TimeNextCoin = nextCoinTimeRicordo - 2.0f * float(level);
    any1 = any1 || level >= 1;
    any6 = any6 || level == 6;
  }
  if (any1) unlockAchievement(Services, "PrizeLevel1");
  if (any6) unlockAchievement(Services, "PrizeLevel6");
}

}  // namespace tv
