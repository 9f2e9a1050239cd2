/*
 * Keeps the run's state in one field list and declares the rules that advance it each fixed step.
 * The list both declares the members and shows them to the reflector, so a field added there
 * reaches both. MainTick rescans the table and then applies the timed rules. Fallen pieces enter
 * through WinTrigger and LostTrigger, which pay into the same fields, start events, or set flags
 * and timers that later ticks work from. Nothing guards a field, so a written value holds until a
 * rule recomputes or bounds it.
 */
#pragma once
// The game's central state and its per-step rules. One instance for the whole
// run; other components read and write its fields directly.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/version.h"
#include "progression/daily_quest_state.h"
#include "table/piece_kinds.h"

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

// The scan's lists, in kPieceKinds' order; in the console each reads under
// its own name ("coins", "tcoins", ... "aratro3").
using PieceScan = std::array<std::vector<ObjectRef>, kPieceKinds.size()>;
// The field's own name is ignored, because each list is exposed under its separate name.
void reflectField(Reflector& r, const char*, PieceScan& scan);

// A prize kind's level and its three tier counters, read and saved as
// "Prize<Stem>Livello" and "Prize<Stem>Q1" ... "Q3".
struct PrizeProgress {
  // Derived from the counters: PrizesActualLevel overwrites it with the lowest of the three,
  // capped at 6. Counters of 7, 4 and 9 give level 4, so further prizes of one tier alone stop
  // helping.
  int Livello = 0;
  // Index 0 holds tier 1. Collecting a prize adds one to its tier's counter.
  std::array<int, 3> Q{};
};
using PrizeTable = std::array<PrizeProgress, kPrizeStems.size()>;  // by prize kind
// The stem at index k names the entry at index k, so kPrizeStems must keep the order of the prize
// kinds or a counter would be read under another kind's name.
void reflectField(Reflector& r, const char*, PrizeTable& prizes);

// Each F entry gives a type, a name and a starting value. nextCoinTimeRicordo,
// SpecialCoinChangeTimeRef and PrizesSpawnTime2 start at 0 here but receive copies of their base
// times in onStart. ExpObiettivo is a total to reach, not an amount still missing. The fields from
// vCoin to vCoinTornado are the coins paid by the coin rows; the five experience coins share
// vCoinXp, so changing it changes them all.
#define TV_GAME_MANAGER_FIELDS(F, M)                                                     \
  F(float, DBVersion, 0.1f)                                                              \
  F(float, DBVersionAttuale, 0.2f)                                                       \
  F(float, VersioneAttualeGioco, kGameVersionNumber)                                     \
  F(std::string, DataInstallazioneGioco, )                                               \
  F(SaveGameSystem*, sgs, nullptr)                                                       \
  F(std::string, SystemLanguage, "ENG")                                                  \
  F(bool, StopSave, false)                                                               \
  F(ObjectRef, MurettoS, )                                                               \
  F(ObjectRef, MurettoD, )                                                               \
  F(ObjectRef, StartCoin, )                                                              \
  F(Trebbia*, TrebbiaControl, nullptr)                                                   \
  F(audio*, Audio, nullptr)                                                              \
  F(TextManager*, tm, nullptr)                                                           \
  F(ScreenEffects*, sceff, nullptr)                                                      \
  F(snow*, Snow, nullptr)                                                                \
  F(TillvaneNotifications*, NT, nullptr)                                                 \
  F(DailyQuest*, DQ, nullptr)                                                            \
  F(Game_Services*, Services, nullptr)                                                   \
  F(tv::ExpControl*, expcontrol, nullptr)                                                \
  F(CloudSaveGame*, cloud, nullptr)                                                      \
  F(bool, TutPrizesInfo, false)                                                          \
  F(std::int64_t, TimeOfSave, 0)                                                         \
  F(int, MinutiCoinOffline, 20)                                                          \
  F(int, CoinEarnedOffline, 0)                                                           \
  F(int, Livello, 0)                                                                     \
  F(int, PrizeTypeForLevel, 0)                                                           \
  F(bool, PrizeChangeForLevel, false)                                                    \
  F(float, PrizeChangeForLevelTime, 2)                                                   \
  F(int, Exp, 0)                                                                         \
  F(int, ExpObiettivo, 10)                                                               \
  F(int, Coin, 30)                                                                       \
  F(int, MaxCoin, 30)                                                                    \
  F(float, TimeNextCoin, 10)                                                             \
  F(float, nextCoinTime, 10)                                                             \
  F(float, nextCoinTimeRicordo, 0)                                                       \
  F(bool, WallBool, false)                                                               \
  F(float, WallUpTime, 10)                                                               \
  F(float, TimeWallUpEffective, 0)                                                       \
  F(float, WallUp, 0)                                                                    \
  F(float, WallDown, -33.59147f)                                                         \
  F(int, WallSpeed, 20)                                                                  \
  F(bool, wallSound, false)                                                              \
  F(bool, GetAll, false)                                                                 \
  F(float, GetAllTime, 0)                                                                \
  F(int, ShowerMaxCoinDrop, 8)                                                           \
  F(bool, CShower, false)                                                                \
  F(float, CShowerTimer, 0.2f)                                                           \
  F(int, CShowerCount, 0)                                                                \
  F(int, CoinsOnTable, 0)                                                                \
  F(float, SpecialCoinChangeTime, 180)                                                   \
  F(float, SpecialCoinChangeTimeRef, 0)                                                  \
  F(int, SpecialCoinInTable, 0)                                                          \
  F(int, MaxPrizesOnTable, 4)                                                            \
  F(float, PrizesSpawnTime, 300)                                                         \
  F(float, PrizesSpawnTime2, 0)                                                          \
  F(bool, SnowActive, false)                                                             \
  F(bool, Paused, false)                                                                 \
  F(DailyQuestState, DailyQuests, ) /* the quests' state as last mirrored, for saving */ \
  F(int, DQ_Completed, 0)                                                                \
  F(int, vCoin, 1)                                                                       \
  F(int, vCoinShower, 1)                                                                 \
  F(int, vGiantCoin, 1)                                                                  \
  F(int, vCoinCombine, 10)                                                               \
  F(int, vCoinXp, 1)                                                                     \
  F(int, vCoinWall, 3)                                                                   \
  F(int, vCoinGift, 1)                                                                   \
  F(int, vCoinGS, 1)                                                                     \
  F(int, vCoinTornado, 5)                                                                \
  /* What the last scan found, one list per piece kind. */                               \
  F(PieceScan, scan, )                                                                   \
  F(PrizeTable, prizes, )                                                                \
  F(int, TotalPrizesCollected, 0)                                                        \
  F(float, bgVolume, 0)                                                                  \
  F(float, effectsVolume, 0)                                                             \
  F(bool, backgroundActive, false)                                                       \
  F(bool, effectsActive, false)                                                          \
  F(bool, GameLoaded, false)

// Most rules are also console operations, which can run between steps. A rule called that way must
// not assume that the tick's earlier rules have just run.
class GameManager : public Component {
 public:
  // Null until the first onCreate claims it and again after that instance's destructor, so code
  // running outside that span must check it.
  static GameManager* gm;  // the one instance

  TV_DECLARE_FIELDS(TV_GAME_MANAGER_FIELDS)

  // Handlers.
  ~GameManager() override;
  const char* typeName() const override { return "GameManager"; }
  // Finds the experience curve and the cloud save on this same object. The cloud one may be
  // absent, and ExpControl checks it before use.
  void onCreate() override;
  // Loading comes before PrizesActualLevel because the prize levels are computed from the tier
  // counters.
  void onStart() override;
  // Ignores its argument; the countdowns read the engine's fixed step through dt().
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  // Game state and main tick.
  void MainTick();
  // Copies one way, from the audio component to this object. While that component is set, a value
  // written to the copies is lost at the next tick.
  void GetAudio();
  // Gives at most one coin per call and restarts the countdown at a full interval, dropping any
  // overshoot.
  void CoinGiver();
  int TimeForRefullCoins() const;
  // Unchecked: the console operation tests for integer overflow before calling, and other callers
  // must keep the sum in range themselves.
  void AddCoin(int quantity) { Coin += quantity; }
  // Does not refuse an overdraft: taking 5 from a purse of 3 leaves -2, which the next tick raises
  // to 0.
  void RemoveCoin(int quantity) { Coin -= quantity; }
  // Takes one draw from the engine's shared generator, so adding or removing a call shifts the
  // later draws of a seeded run.
  int NextRewardLevel();
  void StartGetAll();
  int PurseCap() const;

  // Table pieces and scan.
  void TCoin();
  // An unknown tag gives false, as does a piece kind whose prizeKind is negative.
  static bool IsAPrize(const std::string& t);
  // The index is a position in kPieceKinds and is not checked. The list is as fresh as the last
  // TCoin, so pieces spawned since then are not in it.
  std::vector<ObjectRef>& scanField(std::size_t kindIndex) { return scan[kindIndex]; }
  // TCoin adds this list's size to the special total, so the kind at index 0 must not be flagged
  // special or its coins would count twice.
  std::vector<ObjectRef>& plainCoins() { return scan[0]; }  // kPieceKinds[0] is the plain coin

  // Collection and loss.
  void WinTrigger(GameObject& obj);
  // While GetAll is on, a lost piece pays exactly as a collected one. Otherwise it plays a sound
  // and the purse, experience and counters stay as they were.
  void LostTrigger(GameObject& obj);

  // Levels.
  void ExpControl();
  // Rebuilds TimeNextCoin from the remembered base, not from its last value, so calling it every
  // step does not compound the reduction: base 10 with level 3 at kind 0 gives 4 each time.
  void PrizesActualLevel();

  // Spawners and rewards.
  void CoinShower();
  void NormalCoinToSpecialCoin();
  void SpawnCasualPrizes();
  void LevelUpReward();
  void GiantCoinSpawn();
  // Called directly while a CoinGift coin is being paid, so it can run outside the main tick's
  // spawner order.
  void PrizeSpawn();
  void DailyPrizeSpawn(bool legendary);

  // Side walls, tornado.
  void WallControl();
  // A CoinTornado coin calls this once its coins, experience, sound and combo are done, but before
  // its quest reports.
  void GoTornado();

  // Saves and daily quests.
  void LoadGame();
  void DeleteSave();
  // Copies from DQ to DailyQuests as the tick's last rule, so a change made to the copy is
  // overwritten by the next mirror.
  void UpdateDailyQuest();

  // Prize tier counter of kind 0-5 and tier 1-3; level of kind 0-5.
  int& prizeCounter(int kind, int tier) { return prizes[std::size_t(kind)].Q[std::size_t(tier - 1)]; }
  // Neither index is checked. Tiers count from 1 and the array from 0, so a tier of 0 would become
  // a huge index.
  int prizeCounter(int kind, int tier) const { return prizes[std::size_t(kind)].Q[std::size_t(tier - 1)]; }
  // A level written through this reference lasts only until PrizesActualLevel next runs; to change
  // a level for good, change the counters.
  int& prizeLevel(int kind) { return prizes[std::size_t(kind)].Livello; }
  int prizeLevel(int kind) const { return prizes[std::size_t(kind)].Livello; }

 private:
  // The step's duration: every countdown subtracts it once per step.
  float dt() const;
  // Set at the top of onStart and not cleared afterwards; onStep does nothing while it is false.
  bool startupDone_ = false;
  // Inside the main tick the table's scan is this step's; outside it (the
  // console between steps) pieces may have come and gone since.
  bool inMainTick_ = false;
};

}  // namespace tv
