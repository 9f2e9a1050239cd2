#pragma once
// The save system. This first cut owns the table list and starts a new game;
// the files themselves come with the save format work.
#include <vector>

#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"
#include "persistence/game_objects_list.h"

namespace tv {

class GameManager;

class SaveGameSystem : public Component {
 public:
  GameManager* gm = nullptr;
  std::vector<GameObjectsList> coinList;

  const char* typeName() const override { return "SaveGameSystem"; }
  void onCreate() override;
  void LoadAll();
  void Save() { callLog.record("Save()"); }
  void SaveTable() { callLog.record("SaveTable()"); }
  void reflect(Reflector& r) override {
    r.op("Save", [this] { Save(); });
    r.op("SaveTable", [this] { SaveTable(); });
  }

  CallLog callLog;
};

}  // namespace tv
