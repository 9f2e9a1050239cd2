// Achievements and leaderboards in the game's own scene, over a client that
// records what it is sent: each key's platform name, once per run, nothing
// while signed out, the completed-days count and the start-up level report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene.h"
#include "engine/engine.h"
#include "progression/game_services.h"
#include "services/fake_game_services.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"

namespace tv {
namespace {

using test::FakeGameServices;

// Fixes the hour at local noon, so a test names only a calendar day and stays twelve hours from
// either midnight.
std::int64_t at(int year, int month, int day) {
  return ticksFromLocalTime(LocalTime{year, month, day, 12, 0, 0});
}

// The members are declared in the order they are built. build() runs in the initializer of scene
// and already uses dir, client and engine, so those three must stay above it, and gs can be bound
// only once scene exists.
struct Services {
  test::TempDir dir;
  FakeGameServices client;
  Engine engine;
  Scene scene;
  Game_Services& gs;

  explicit Services(bool signedIn = true) : scene(build(signedIn)), gs(*scene.services) {}
  Scene build(bool signedIn) {
    // The sign-in state, data directory and clock are set before buildScene() and the start
    // handlers, so nothing in the scene starts with other values. The start handlers may already
    // call the client, which is why some tests clear its calls first.
    client.signedIn = signedIn;
    engine.log().setStderr(false);
    engine.platform().setDataDir(dir.path.string());
    engine.platform().setClock(at(2025, 3, 5), true);
    SceneServices platform;
    platform.gameServices = &client;
    Scene s = buildScene(engine, platform);
    engine.runStartHandlers();
    return s;
  }
  // Returns the recorded calls that begin with prefix, in the order they were made. rfind with
  // position 0 can match only at the start, so "score" finds "score TopLevel 37" but not a call
  // with that word further in.
  std::vector<std::string> sent(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : client.calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

TEST(GameServices, EachAchievementGoesOutOnceUnderItsPlatformName) {
  const std::pair<const char*, const char*> table[] = {
      {"Level1", "Level 1"},
      {"Level10", "Level 10"},
      {"Level25", "Level 25"},
      {"Level50", "Level 50"},
      {"Level100", "Level 100"},
      {"Tornado", "Tornado"},
      {"Combine", "Combine Harvesting"},
      {"DailyQuests", "Daily Quests"},
      {"DailyQuestsX10", "Daily Quests x10"},
      {"FirstPrize", "First Prize"},
      {"PrizeLevel1", "Prize Level 1"},
      {"PrizeLevel6", "Prize Level 6"},
      {"WallUp", "Wall Up"},
      {"RarePrize", "Rare Prize"},
      {"LegendaryPrize", "Legendary Prize"},
  };
  Services s;
  // Each key is unlocked twice in a row and must still count once, so the second call has to be
  // stopped before it reaches the client.
  for (const auto& [key, name] : table) {
    s.gs.UnlockAchievement(key);
    s.gs.UnlockAchievement(key);
    EXPECT_EQ(s.client.count(std::string("unlock ") + name), 1u) << key;
  }
  // The counts by name would miss an extra call under a wrong name. The total catches it: fifteen
  // keys, fifteen unlocks.
  EXPECT_EQ(s.sent("unlock").size(), std::size(table));
  // Keys are exact: another case or an unknown key sends nothing.
  for (const char* key : {"level1", "LEVEL10", "Tornado ", "Level 1", "Nope", ""}) s.gs.UnlockAchievement(key);
  EXPECT_EQ(s.sent("unlock").size(), std::size(table));
}

TEST(GameServices, SignedOutNothingIsSentOrRemembered) {
  Services s(false);
  s.gs.UnlockAchievement("Tornado");
  s.gs.SetLeaderboard("toplevel", 4);
  s.scene.gm->DQ_Completed = 3;
  s.gs.SetLeaderboard("topdailyquester", 0);
  EXPECT_TRUE(s.sent("unlock").empty());
  EXPECT_TRUE(s.sent("score").empty());
  // The count of 3 must come through unchanged, because a day counted while signed out would be
  // stored but never reported.
  EXPECT_EQ(s.scene.gm->DQ_Completed, 3);
  // The once-per-run mark must stay unset when nothing was sent, or the unlock after signing in
  // would be swallowed as a repeat.
  EXPECT_FALSE(s.gs.ATornado);
  // Once signed in the next tornado sends it.
  s.client.signedIn = true;
  s.gs.UnlockAchievement("Tornado");
  EXPECT_EQ(s.sent("unlock"), std::vector<std::string>{"unlock Tornado"});
}

TEST(GameServices, LeaderboardsGetTheirValues) {
  struct Case {
    const char* key;
    int number;
    std::vector<std::string> sent;
  };
  // The keys are the game's lower-case ones. "TopLevel" is the name on the platform's side and
  // sends nothing when used as a key.
  const Case cases[] = {
      {"toplevel", 37, {"score TopLevel 37"}},
      {"topprizescollector", 120, {"score TopPrizesCollector 120"}},
      {"TopLevel", 5, {}},
      {"elsewhere", 5, {}},
  };
  for (const Case& c : cases) {
    Services s;
    // Drops what the start-up recorded, so only the call under test is compared.
    s.client.calls.clear();
    s.gs.SetLeaderboard(c.key, c.number);
    EXPECT_EQ(s.sent("score"), c.sent) << c.key;
  }
}

TEST(GameServices, CompletedDaysCountFromTheDayAfterInstallation) {
  struct Case {
    const char* what;
    std::string installed;
    int before;
    int after;
    std::vector<std::string> sent;
  };
  // The fixture's clock stands on 5 March 2025, written day-month-year without zeros as
  // "5-3-2025". An installation date equal to that leaves the count alone, and another text adds
  // one, even "VecchiaInstallazione", which is no date. In the last case 9 becomes 10, which also
  // unlocks the achievement, ahead of the score.
  const Case cases[] = {
      {"on the day of installation", "5-3-2025", 0, 0, {}},
      {"the next day", "4-3-2025", 0, 1, {"score TopDailyQuests 1"}},
      {"a migrated game", "VecchiaInstallazione", 4, 5, {"score TopDailyQuests 5"}},
      {"the tenth", "1-1-2025", 9, 10, {"unlock Daily Quests x10", "score TopDailyQuests 10"}},
  };
  for (const Case& c : cases) {
    Services s;
    s.client.calls.clear();
    s.scene.gm->DataInstallazioneGioco = c.installed;
    s.scene.gm->DQ_Completed = c.before;
    // The number passed in is not what is reported.
    s.gs.SetLeaderboard("topdailyquester", 77);
    EXPECT_EQ(s.scene.gm->DQ_Completed, c.after) << c.what;
    std::vector<std::string> sent;
    // Unlocks and scores go into one list, so their order relative to each other is checked too,
    // which two sent() calls would lose.
    for (const auto& call : s.client.calls)
      if (call.rfind("unlock", 0) == 0 || call.rfind("score", 0) == 0) sent.push_back(call);
    EXPECT_EQ(sent, c.sent) << c.what;
    EXPECT_EQ(s.gs.DateOfToday, "5-3-2025");
  }
  // After the tenth, the achievement is not asked for again in the run.
  Services s;
  s.scene.gm->DataInstallazioneGioco = "1-1-2025";
  // Starting from 10, the two calls report 11 and 12, so every call counts, even on the same day.
  // The unlock goes out although the count is never exactly ten here, so the condition is ten or
  // more.
  s.scene.gm->DQ_Completed = 10;
  s.gs.SetLeaderboard("topdailyquester", 0);
  s.gs.SetLeaderboard("topdailyquester", 0);
  EXPECT_EQ(s.client.count("unlock Daily Quests x10"), 1u);
  EXPECT_EQ(s.sent("score TopDailyQuests"),
            (std::vector<std::string>{"score TopDailyQuests 11", "score TopDailyQuests 12"}));
}

TEST(GameServices, TheStartUpLevelGoesOutAfterTwentySecondsOnceSignedIn) {
  {
    Services s;
    // Set after the start handlers have run, so the report must read the level later and not keep
    // a copy from the start.
    s.scene.gm->Livello = 37;
    s.engine.runSeconds(19.9);
    EXPECT_TRUE(s.sent("score TopLevel").empty());
    s.engine.runSeconds(0.2);
    EXPECT_EQ(s.sent("score TopLevel"), std::vector<std::string>{"score TopLevel 37"});
    // Three more periods of twenty seconds pass, and a report already sent must not be repeated.
    s.engine.runSeconds(60);
    EXPECT_EQ(s.sent("score TopLevel").size(), 1u);
  }
  // One game at a time: a second GameManager gives way to the first.
  // Signed out it is tried every 20 s, and goes out at the first try after signing in.
  Services out(false);
  // The tries at 20 s and 40 s fail while signed out. Signing in at 45 s sends nothing by itself:
  // at 59.9 s there is still no score, and the try at 60 s delivers it.
  out.engine.runSeconds(45);
  out.client.signedIn = true;
  out.engine.runSeconds(14.9);
  EXPECT_TRUE(out.sent("score TopLevel").empty());
  out.engine.runSeconds(0.2);
  EXPECT_EQ(out.sent("score TopLevel").size(), 1u);
  EXPECT_TRUE(out.gs.startLevelReported());
}

TEST(GameServices, TheScreenButtonsSignInWhenSignedOut) {
  Services s(false);
  // The first press only signs in. The achievements screen needs a second press, which is why
  // showAchievements is counted once after two.
  s.gs.ShowAchievement();
  EXPECT_EQ(s.client.calls.back(), "initialize");
  EXPECT_TRUE(s.client.signedIn);
  s.gs.ShowAchievement();
  s.gs.ShowLeaderboard();
  EXPECT_EQ(s.client.count("showAchievements"), 1u);
  EXPECT_EQ(s.client.count("showLeaderboards"), 1u);
}

}  // namespace
}  // namespace tv
