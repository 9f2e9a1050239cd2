#pragma once
// The one place that builds the game scene and wires its components.
//
// The table's geometry is in table/layout.h.
#include <string>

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
class FingerTrigger;
class PrizesInfo;
class RateRequest;
class CarAI;
class MulinoAVento;
class Payoff;
class TableEffects;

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
  RateRequest* rate = nullptr;
  CarAI* car = nullptr;
  MulinoAVento* windmill = nullptr;
  Payoff* payoff = nullptr;
  FingerTrigger* finger = nullptr;  // on the tap surface
  TableEffects* effects = nullptr;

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
  GameObject* farm = nullptr;
};

// The platform's services the scene's components use; null: none on this machine.
class AdNetwork;
class NotificationScheduler;
class GameServicesClient;
class StoreReview;
struct SceneServices {
  AdNetwork* ads = nullptr;
  NotificationScheduler* reminders = nullptr;
  GameServicesClient* gameServices = nullptr;
  StoreReview* review = nullptr;
  std::string adGameId;  // empty: the component's own
};

// Registers the templates and builds the scene; runs the creation handlers.
Scene buildScene(Engine& engine, const SceneServices& services = {});

// The plain references among the scene's components, set here and nowhere
// else: buildScene and every test fixture call it on whatever part of the
// scene they hold, and what a scene lacks stays null.
void wireScene(Engine& engine, Scene& scene, const SceneServices& services = {});

}  // namespace tv
