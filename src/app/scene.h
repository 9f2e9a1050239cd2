#pragma once
// The one place that builds the game scene and wires its components.
//
// Layout (world units, y up, front edge towards +x):
//   table top y = 0, x from -18 to +3 (front edge), z from -5.5 to +5.5;
//   harvester stroke x -15 .. -6 (its blade reaches 2.5 ahead), full sweep to 14;
//   side rails along the harvester's channel (x up to -3.5); beyond it the pile
//   can spill over the sides;
//   drops at x = -5.5, z -3.36 .. 3.48, from y 11 (coins, prizes) or 14 (giant coin);
//   tap surface y = 2.5 over x -7.2 .. -2 (ahead of the deck scraper);
//   collection zone below and beyond the front edge (reaching 1 under it),
//   loss zones below and beyond both sides and the back, each from y -1
//   down to -9, wide enough to catch pieces thrown by the tornado (whose path
//   runs x 0 .. 20, z -8 .. 8).
#include "engine/math.h"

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

struct TableLayout {
  static constexpr float kTopY = 0.0f;
  static constexpr float kBackX = -18.0f;
  static constexpr float kFrontX = 3.0f;
  static constexpr float kHalfWidth = 5.5f;
  static constexpr float kTapY = 2.5f;
  static constexpr float kTapMinX = -7.2f;
  static constexpr float kTapMaxX = -2.0f;
  static constexpr float kHarvesterStartX = -15.0f;
  static constexpr float kBladeReach = 2.5f;  // blade front ahead of the harvester's origin
};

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
