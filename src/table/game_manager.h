#pragma once
// The game's central state and its per-step rules. One instance for the whole
// run; other components read and write its fields directly.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/reflect.h"
#include "progression/daily_quest_state.h"

namespace tv {

class SaveGameSystem;
class Trebbia;
class audio;
class TextManager;
class ScreenEffects;
class snow;
class TillvaneNotifications;
class DailyQuest;
class Game_Services;
class ExpControl;
class CloudSaveGame;
class Ads;

class GameManager : public Component {
 public:
  static GameManager* gm;  // the one instance

  float DBVersion = 0.1f;
  float DBVersionAttuale = 0.2f;
  float VersioneAttualeGioco = 0.8f;
  std::string DataInstallazioneGioco;
  SaveGameSystem* sgs = nullptr;
  std::string SystemLanguage = "ENG";
  bool StopSave = false;
  GameObject* MurettoS = nullptr;
  GameObject* MurettoD = nullptr;
  GameObject* StartCoin = nullptr;
  Trebbia* TrebbiaControl = nullptr;
  audio* Audio = nullptr;
  TextManager* tm = nullptr;
  ScreenEffects* sceff = nullptr;
  snow* Snow = nullptr;
  TillvaneNotifications* NT = nullptr;
  DailyQuest* DQ = nullptr;
  Game_Services* Services = nullptr;
  tv::ExpControl* expcontrol = nullptr;
  CloudSaveGame* cloud = nullptr;
  bool TutPrizesInfo = false;
  std::int64_t TimeOfSave = 0;
  int MinutiCoinOffline = 20;
  int CoinEarnedOffline = 0;
  int Livello = 0;
  int PrizeTypeForLevel = 0;
  bool PrizeChangeForLevel = false;
  float PrizeChangeForLevelTime = 2;
  int Exp = 0;
  int ExpObiettivo = 10;
  int Coin = 30;
  int MaxCoin = 30;
  float TimeNextCoin = 10;
  float nextCoinTime = 10;
  float nextCoinTimeRicordo = 0;
  bool WallBool = false;
  float WallUpTime = 10;
  float TimeWallUpEffective = 0;
  float WallUp = 0;
  float WallDown = -33.59147f;
  int WallSpeed = 20;
  bool wallSound = false;
  bool GetAll = false;
  float GetAllTime = 0;
  int ShowerMaxCoinDrop = 8;
  bool CShower = false;
  float CShowerTimer = 0.2f;
  int CShowerCount = 0;
  int CoinsOnTable = 0;
  float SpecialCoinChangeTime = 180;
  float SpecialCoinChangeTimeRef = 0;
  int SpecialCoinInTable = 0;
  int MaxPrizesOnTable = 4;
  float PrizesSpawnTime = 300;
  float PrizesSpawnTime2 = 0;
  bool SnowActive = false;
  bool Paused = false;
  DailyQuestState DailyQuests;  // the quests' state as last mirrored, for saving
  int DQ_Completed = 0;
  int vCoin = 1, vCoinShower = 1, vGiantCoin = 1, vCoinCombine = 10, vCoinXp = 1, vCoinWall = 3,
      vCoinGift = 1, vCoinGS = 1, vCoinTornado = 5;
  // Coin scan fields.
  std::vector<GameObject*> coins, tcoins, gcoins, gscoins, combinecoin, cwall, cgift, ctornado, c5xp,
      c10xp, c20xp, c50xp, c100xp;
  int PrizeTrattoreLivello = 0, PrizeTrattoreQ1 = 0, PrizeTrattoreQ2 = 0, PrizeTrattoreQ3 = 0;
  int PrizeCarLivello = 0, PrizeCarQ1 = 0, PrizeCarQ2 = 0, PrizeCarQ3 = 0;
  int PrizeImballatriceLivello = 0, PrizeImballatriceQ1 = 0, PrizeImballatriceQ2 = 0,
      PrizeImballatriceQ3 = 0;
  int PrizeMietitrebbiaLivello = 0, PrizeMietitrebbiaQ1 = 0, PrizeMietitrebbiaQ2 = 0,
      PrizeMietitrebbiaQ3 = 0;
  int PrizeFienileLivello = 0, PrizeFienileQ1 = 0, PrizeFienileQ2 = 0, PrizeFienileQ3 = 0;
  int PrizeAratroLivello = 0, PrizeAratroQ1 = 0, PrizeAratroQ2 = 0, PrizeAratroQ3 = 0;
  int TotalPrizesCollected = 0;
  // Prize scan fields.
  std::vector<GameObject*> trattore1, trattore2, trattore3, car1, car2, car3, imb1, imb2, imb3, mie1,
      mie2, mie3, fie1, fie2, fie3, aratro1, aratro2, aratro3;
  float bgVolume = 0;
  float effectsVolume = 0;
  bool backgroundActive = false;
  bool effectsActive = false;
  bool GameLoaded = false;

  // Handlers.
  ~GameManager() override;
  const char* typeName() const override { return "GameManager"; }
  void onCreate() override;
  void onStart() override;
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  // Game state and main tick.
  void MainTick();
  void GetAudio();
  void CoinGiver();
  int TimeForRefullCoins() const;
  void AddCoin(int quantity) { Coin += quantity; }
  void RemoveCoin(int quantity) { Coin -= quantity; }
  int NextRewardLevel();
  void StartGetAll();
  int PurseCap() const;

  // Table pieces and scan.
  void TCoin();
  static bool IsAPrize(const std::string& t);
  std::vector<GameObject*>& scanField(std::size_t kindIndex);

  // Collection and loss.
  void WinTrigger(GameObject& obj);
  void LostTrigger(GameObject& obj);

  // Levels.
  void ExpControl();
  void PrizesActualLevel();

  // Spawners and rewards.
  void CoinShower();
  void NormalCoinToSpecialCoin();
  void SpawnCasualPrizes();
  void LevelUpReward();
  void GiantCoinSpawn();
  void PrizeSpawn();
  void DailyPrizeSpawn(bool legendary);

  // Side walls, tornado.
  void WallControl();
  void GoTornado();

  // Saves and daily quests.
  void LoadGame();
  void DeleteSave();
  void UpdateDailyQuest();

  // Prize tier counter of kind 0-5 and tier 1-3; level of kind 0-5.
  int& prizeCounter(int kind, int tier);
  int& prizeLevel(int kind);

 private:
  // The step's duration: every countdown subtracts it once per step.
  float dt() const;
  bool startupDone_ = false;
};

}  // namespace tv
