/*
 * Passes achievement requests and scores on to the platform's client, and drops them while the
 * player is signed out. Achievements go through a table that links the game's key to the client's
 * name and to a flag set once sent. Scores are chosen by key, and the daily-quest key also
 * advances the saved count held by GameManager. A sequence begun in onStart keeps trying to report
 * the level until one report goes out, while onFrame drives the client.
 */
#include "progression/game_services.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "services/game_services_client.h"
#include "table/game_manager.h"

namespace tv {

namespace {

struct AchievementRow {
  const char* key;
  const char* platformName;
  // A pointer to member, so a single loop can test and set the flag of whichever row matches.
  bool Game_Services::*flag;
};

const AchievementRow kAchievements[] = {
    {"Level1", "Level 1", &Game_Services::ALevel1},
    {"Level10", "Level 10", &Game_Services::ALevel10},
    {"Level25", "Level 25", &Game_Services::ALevel25},
    {"Level50", "Level 50", &Game_Services::ALevel50},
    {"Level100", "Level 100", &Game_Services::ALevel100},
    {"Tornado", "Tornado", &Game_Services::ATornado},
    {"Combine", "Combine Harvesting", &Game_Services::ACombine},
    {"DailyQuests", "Daily Quests", &Game_Services::ADailyQuests},
    {"DailyQuestsX10", "Daily Quests x10", &Game_Services::ADailyQuestsX10},
    {"FirstPrize", "First Prize", &Game_Services::AFirstPrize},
    {"PrizeLevel1", "Prize Level 1", &Game_Services::APrizeLevel1},
    {"PrizeLevel6", "Prize Level 6", &Game_Services::APrizeLevel6},
    {"WallUp", "Wall Up", &Game_Services::AWallUp},
    {"RarePrize", "Rare Prize", &Game_Services::ARarePrize},
    {"LegendaryPrize", "Legendary Prize", &Game_Services::ALegendaryPrize},
};

// Day-month-year without leading zeros, the form of the installation date.
std::string dateText(const LocalTime& t) {
  // The fifth of March gives 5-3 and the year. The result is compared as text with the stored
  // installation date, so both must keep this form.
  return fmt::format("{}-{}-{}", t.day, t.month, t.year);
}

}  // namespace

void Game_Services::onStart() {
  engine().startSequence(*this, CheckLevel());
}

void Game_Services::onFrame(float dt) {
  if (client) client->update(dt);
}

bool Game_Services::signedIn() const {
  return client && client->isInitialized();
}

void Game_Services::UnlockAchievement(const std::string& type) {
  // Observed before the sign-in test, so the request is seen even when nothing is sent.
  engine().observe(GameEvent::UnlockAchievement, type);
  // Signed out nothing is remembered: a request made on every step goes out
  // once the player signs in, one made at an event is lost with it.
  if (!signedIn()) return;
  for (const AchievementRow& row : kAchievements) {
    if (type != row.key) continue;
    // Callers may ask on every step; after the first send the request ends here. A key found in no
    // row does nothing.
    if (this->*row.flag) return;
    client->unlockAchievement(row.platformName);
    this->*row.flag = true;
    return;
  }
}

void Game_Services::SetLeaderboard(const std::string& type, int number) {
  // `number` is the score for the first two keys and is ignored for "topdailyquester".
  engine().observe(GameEvent::SetLeaderboard, type, number);
  if (!signedIn()) return;
  if (type == "toplevel") {
    client->reportScore("TopLevel", number);
  } else if (type == "topprizescollector") {
    client->reportScore("TopPrizesCollector", number);
  } else if (type == "topdailyquester") {
    if (!gm) return;
    DateOfToday = dateText(engine().platform().now());
    // Quests completed on the day of installation count for nothing.
    if (gm->DataInstallazioneGioco == DateOfToday) return;
    gm->DQ_Completed += 1;
    // With 9 days stored, the next one makes 10 and asks for the achievement. Using >= asks again
    // on later days, and the flag drops the repeats.
    if (gm->DQ_Completed >= 10) UnlockAchievement("DailyQuestsX10");
    client->reportScore("TopDailyQuests", gm->DQ_Completed);
  }
}

Sequence Game_Services::CheckLevel() {
  while (!startLevelReported_) {
    // The wait comes before each try, so the first report goes out no sooner than 20 seconds after
    // the start, and a failed try is repeated 20 seconds later.
    co_await waitSeconds(kCheckLevelSeconds);
    SetStartLeaderboardLevel();
  }
}

void Game_Services::SetStartLeaderboardLevel() {
  // Before loading ends, Livello isn't yet the saved level. Returning early leaves the flag unset,
  // which keeps CheckLevel going.
  if (!signedIn() || !gm || !gm->GameLoaded) return;
  client->reportScore("TopLevel", gm->Livello);
  startLevelReported_ = true;
}

void Game_Services::ShowLeaderboard() {
  engine().observe(GameEvent::ShowLeaderboard);
  if (!client) return;
  if (client->isInitialized())
    client->showLeaderboards();
  else
    client->initialize();
}

void Game_Services::ShowAchievement() {
  engine().observe(GameEvent::ShowAchievement);
  if (!client) return;
  if (client->isInitialized())
    client->showAchievements();
  else
    client->initialize();
}

void Game_Services::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_GAME_SERVICES_FIELDS);
  r.op("ShowLeaderboard", [this] { ShowLeaderboard(); });
  r.op("ShowAchievement", [this] { ShowAchievement(); });
  r.op("UnlockAchievement", [this](std::string t) { UnlockAchievement(t); });
  r.op("SetLeaderboard", [this](std::string t, int n) { SetLeaderboard(t, n); });
  r.op("SetStartLeaderboardLevel", [this] { SetStartLeaderboardLevel(); });
}

}  // namespace tv
