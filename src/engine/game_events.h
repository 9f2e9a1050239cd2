#pragma once
// What the game's components did that a test (or a tool) may watch: typed
// events, handed to an observer only while one is attached. A run without one
// builds nothing and keeps nothing.
#include <cstdint>
#include <string_view>

namespace tv {

enum class GameEvent : std::uint8_t {
  // The sound player (audio).
  PlaySound,  // text: the sound's name
  SetOnOff,   // number: 0 music, else effects
  FirstStart,
  // The screen effects' banners.
  AddCoinCombo,
  AddShower,
  AddGiantCoin,
  AddPrizeCollect,
  AddPrizeSpawn,
  AddWallUp,
  AddHarvesting,
  // The save system.
  LoadAll,
  LoadPreference,
  LoadGame,
  LoadTable,
  SpawnTable,
  GiveOfflineCoins,
  SaveAll,
  Save,
  SaveTable,
  SavePreference,
  DeleteSave,
  // The harvester.
  FullMove,
  // The HUD.
  StopTutorials,
  // The daily quests. SetGoal: text "type,exp,quantity" as reported.
  SetGoal,
  // Achievements and leaderboards, as requested. UnlockAchievement: text the
  // key; SetLeaderboard: text the key, number the value passed.
  UnlockAchievement,
  SetLeaderboard,
  ShowLeaderboard,
  ShowAchievement,
  // The cloud copy.
  UpdateCloudSaveGame,
  ChangeSavegame,
};

// Which component an event comes from.
enum class EventSource : std::uint8_t { Sound, ScreenEffects, SaveSystem, Harvester, Hud, Quests, Services, Cloud };

constexpr EventSource eventSource(GameEvent e) {
  if (e <= GameEvent::FirstStart) return EventSource::Sound;
  if (e <= GameEvent::AddHarvesting) return EventSource::ScreenEffects;
  if (e <= GameEvent::DeleteSave) return EventSource::SaveSystem;
  if (e == GameEvent::FullMove) return EventSource::Harvester;
  if (e == GameEvent::StopTutorials) return EventSource::Hud;
  if (e == GameEvent::SetGoal) return EventSource::Quests;
  if (e <= GameEvent::ShowAchievement) return EventSource::Services;
  return EventSource::Cloud;
}

class EventObserver {
 public:
  virtual ~EventObserver() = default;
  // `text` lives only for the call.
  virtual void onEvent(GameEvent event, std::string_view text, int number) = 0;
};

}  // namespace tv
