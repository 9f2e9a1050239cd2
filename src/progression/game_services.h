#pragma once
// Achievements and leaderboards. No game-services client on this machine:
// requests are recorded and otherwise ignored, as when the player is signed out.
#include <string>

#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class Game_Services : public Component {
 public:
  const char* typeName() const override { return "Game_Services"; }
  void UnlockAchievement(const std::string& type) { callLog.record("UnlockAchievement(" + type + ")"); }
  void SetLeaderboard(const std::string& type, int number) {
    callLog.record("SetLeaderboard(" + type + "," + std::to_string(number) + ")");
  }
  // The menu's buttons for the services' own screens.
  void ShowLeaderboard() { callLog.record("ShowLeaderboard()"); }
  void ShowAchievement() { callLog.record("ShowAchievement()"); }
  void reflect(Reflector& r) override {
    r.op("ShowLeaderboard", [this] { ShowLeaderboard(); });
    r.op("ShowAchievement", [this] { ShowAchievement(); });
    r.op("UnlockAchievement", [this](std::string t) { UnlockAchievement(t); });
    r.op("SetLeaderboard", [this](std::string t, int n) { SetLeaderboard(t, n); });
  }

  CallLog callLog;
};

}  // namespace tv
