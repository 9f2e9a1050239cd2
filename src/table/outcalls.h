#pragma once
// The table's calls out to the other subsystems. Each only starts or notifies
// something there; a reference the scene left unset makes the call a no-op, so
// the rules run the same in a bare test fixture.
#include <string>

#include "persistence/cloud_save_game.h"
#include "persistence/save_game_system.h"
#include "presentation/audio.h"
#include "presentation/screen_effects.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"

namespace tv {

inline void playSound(audio* a, const char* name) {
  if (a) a->PlaySound(name);
}
inline void reportGoal(DailyQuest* dq, int type, int exp, int quantity) {
  if (dq) dq->SetGoal(type, exp, quantity);
}
inline void unlockAchievement(Game_Services* s, const char* key) {
  if (s) s->UnlockAchievement(key);
}
inline void postLeaderboard(Game_Services* s, const char* key, int number) {
  if (s) s->SetLeaderboard(key, number);
}
inline void saveStats(SaveGameSystem* sgs) {
  if (sgs) sgs->Save();
}

}  // namespace tv
