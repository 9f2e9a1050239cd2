#pragma once
// The one place that builds the game scene and wires its components.
//
// The table's geometry is in table/layout.h.
#include "engine/math.h"
#include "table/layout.h"

namespace tv {

class Engine;
class GameObject;
class GameManager;
class SaveGameSystem;
class CloudSaveGame;
class ExpControl;
class audio;
class snow;
class DailyQuest;
class TextManager;
class ScreenEffects;
class Game_Services;
class Ads;
class TillvaneNotifications;
class Trebbia;
class PrizesInfo;

struct Scene {
  GameObject* main = nullptr;
  GameManager* gm = nullptr;
  SaveGameSystem* sgs = nullptr;
  CloudSaveGame* cloud = nullptr;
  ExpControl* expControl = nullptr;
  audio* sound = nullptr;
  snow* snowFx = nullptr;
  DailyQuest* dq = nullptr;
  TextManager* tm = nullptr;
  ScreenEffects* sceff = nullptr;
  Game_Services* services = nullptr;
  Ads* ads = nullptr;
  TillvaneNotifications* nt = nullptr;
  Trebbia* trebbia = nullptr;
  PrizesInfo* pi = nullptr;

  GameObject* table = nullptr;
  GameObject* tapSurface = nullptr;
  GameObject* harvester = nullptr;
  GameObject* wallLeft = nullptr;
  GameObject* wallRight = nullptr;
  GameObject* startCoin = nullptr;
  GameObject* winZone = nullptr;
  GameObject* lostZoneLeft = nullptr;
  GameObject* lostZoneRight = nullptr;
  GameObject* fallZone = nullptr;
};

// Registers the templates and builds the scene; runs the creation handlers.
Scene buildScene(Engine& engine);

}  // namespace tv
