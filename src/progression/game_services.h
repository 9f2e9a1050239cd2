#pragma once
// Achievements and leaderboards: the only component that speaks to the
// game-services client about them. The other components report events under
// short keys; this turns each key into the name the client knows, sends each
// achievement at most once per run, counts the days whose quests were all
// completed, and reports the level once after start-up. It also drains the
// client's answers once a frame, so every answer arrives on the game's thread.
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"

namespace tv {

class GameManager;
class GameServicesClient;

#define TV_GAME_SERVICES_FIELDS(F, M) \
  F(GameManager*, gm, nullptr)        \
  F(bool, ALevel1, false)             \
  F(bool, ALevel10, false)            \
  F(bool, ALevel25, false)            \
  F(bool, ALevel50, false)            \
  F(bool, ALevel100, false)           \
  F(bool, ATornado, false)            \
  F(bool, ACombine, false)            \
  F(bool, ADailyQuests, false)        \
  F(bool, ADailyQuestsX10, false)     \
  F(bool, AFirstPrize, false)         \
  F(bool, APrizeLevel1, false)        \
  F(bool, APrizeLevel6, false)        \
  F(bool, AWallUp, false)             \
  F(bool, ARarePrize, false)          \
  F(bool, ALegendaryPrize, false)     \
  F(std::string, DateOfToday, )

class Game_Services : public Component {
 public:
  TV_DECLARE_FIELDS(TV_GAME_SERVICES_FIELDS)

  // The platform's client; none: always signed out.
  GameServicesClient* client = nullptr;

  static constexpr double kCheckLevelSeconds = 20.0;

  const char* typeName() const override { return "Game_Services"; }
  void onStart() override;
  void onFrame(float dt) override;
  void reflect(Reflector& r) override;

  void UnlockAchievement(const std::string& type);
  void SetLeaderboard(const std::string& type, int number);
  Sequence CheckLevel();
  void SetStartLeaderboardLevel();
  // The menu's buttons for the client's own screens; signed out, they start sign-in.
  void ShowLeaderboard();
  void ShowAchievement();

  bool signedIn() const;
  // The start-up level report went out.
  bool startLevelReported() const { return startLevelReported_; }

 private:
  bool startLevelReported_ = false;
};

}  // namespace tv
