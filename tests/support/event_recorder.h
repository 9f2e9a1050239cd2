/*
 * Puts itself in place as the engine's event observer for as long as it lives and appends each
 * event to one list, which the queries then filter or count without changing it. The engine must
 * outlive the recorder, because the destructor calls it to unregister. A test can clear the list
 * midway to look only at what follows.
 */
#pragma once
// Records the typed events an engine's components report, for tests.
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/game_events.h"

namespace tv::test {

class EventRecorder : public EventObserver {
 public:
  struct Entry {
    GameEvent event;
    std::string text;
    int number;
  };

  explicit EventRecorder(Engine& e) : engine_(e) { e.setEventObserver(this); }
  ~EventRecorder() override { engine_.setEventObserver(nullptr); }
  // The engine holds this object's address. A copy would not be registered, yet its destructor
  // would take the observer away.
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  void onEvent(GameEvent event, std::string_view text, int number) override {
    // The text is copied, since a string_view may point to characters that are gone once the call
    // returns.
    entries.push_back({event, std::string(text), number});
  }

  // The events of one component, in order.
  std::vector<GameEvent> from(EventSource source) const {
    std::vector<GameEvent> out;
    for (const Entry& e : entries)
      if (eventSource(e.event) == source) out.push_back(e.event);
    return out;
  }
  // The names of the sounds asked for, in order.
  std::vector<std::string> sounds() const {
    std::vector<std::string> out;
    for (const Entry& e : entries)
      if (e.event == GameEvent::PlaySound) out.push_back(e.text);
    return out;
  }
  std::size_t count(GameEvent event) const {
    std::size_t n = 0;
    for (const Entry& e : entries) n += e.event == event;
    return n;
  }
  std::size_t count(GameEvent event, std::string_view text) const {
    std::size_t n = 0;
    for (const Entry& e : entries) n += e.event == event && e.text == text;
    return n;
  }
  // The requests to the game services and the cloud copy, in order, written
  // as calls: "UnlockAchievement(Tornado)", "SetLeaderboard(toplevel,3)",
  // "ShowLeaderboard()", "UpdateCloudSaveGame()".
  std::vector<std::string> calls(EventSource source) const {
    std::vector<std::string> out;
    for (const Entry& e : entries) {
      // Events of other components are passed over before the switch, so the result holds one
      // source's requests.
      if (eventSource(e.event) != source) continue;
      switch (e.event) {
        case GameEvent::UnlockAchievement: out.push_back("UnlockAchievement(" + e.text + ")"); break;
        case GameEvent::SetLeaderboard:
          out.push_back("SetLeaderboard(" + e.text + "," + std::to_string(e.number) + ")");
          break;
        case GameEvent::ShowLeaderboard: out.push_back("ShowLeaderboard()"); break;
        case GameEvent::ShowAchievement: out.push_back("ShowAchievement()"); break;
        case GameEvent::UpdateCloudSaveGame: out.push_back("UpdateCloudSaveGame()"); break;
        case GameEvent::ChangeSavegame: out.push_back("ChangeSavegame()"); break;
        // Other events of the same source leave no line; an empty result therefore doesn't mean
        // that the source reported nothing.
        default: break;
      }
    }
    return out;
  }
  void clear() { entries.clear(); }

  std::vector<Entry> entries;

 private:
  Engine& engine_;
};

}  // namespace tv::test
