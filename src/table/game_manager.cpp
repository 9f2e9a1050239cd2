/*
 * Runs the table's rules one fixed step at a time over state that other components also write.
 * Startup loads the save, then derives the prize levels and the first coin countdown, and only a
 * started instance ticks. The tick bounds the purse and rescans the tagged pieces before the
 * walls, levels, refill, spawners and quests run, so those rules find lists made in the same step.
 */
#include "table/game_manager.h"

#include "engine/engine.h"
#include "persistence/cloud_save_game.h"
#include "persistence/save_game_system.h"
#include "presentation/audio.h"
#include "presentation/screen_effects.h"
#include "presentation/text_manager.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"
#include "services/tillvane_notifications.h"
#include "table/exp_control.h"
#include "table/piece_kinds.h"
#include "table/spawn_tables.h"
#include "table/trebbia.h"
#include "world/snow.h"

namespace tv {

GameManager* GameManager::gm = nullptr;

GameManager::~GameManager() {
  if (gm == this) gm = nullptr;
}

float GameManager::dt() const {
  return engine().time().fixedDeltaTime;
}

void GameManager::onCreate() {
  if (!gm) {
    gameObject().keepAcrossLoads();
    gm = this;
  } else if (gm != this) {
    engine().destroy(gameObject());
  }
  expcontrol = gameObject().get<tv::ExpControl>();
  cloud = gameObject().get<CloudSaveGame>();
}

void GameManager::onStart() {
  // A duplicate manager returns here with startupDone_ still false, so its onStep never ticks. A
  // second call on the real instance returns too and does not load the save over running state.
  if (startupDone_ || gm != this) return;
  startupDone_ = true;
  if (NT) NT->CancelAllNotifications();
  SystemLanguage = engine().platform().systemLanguage() == "Italian" ? "ITA" : "ENG";
  GetAudio();
  PrizeTypeForLevel = NextRewardLevel();
  if (StartCoin) StartCoin->setActive(false);
  // Keeps the unreduced coin interval before PrizesActualLevel first runs, because that method
  // rebuilds TimeNextCoin from this copy. Left at its default of 0, the copy would make the
  // interval zero or negative.
  nextCoinTimeRicordo = TimeNextCoin;
  SpecialCoinChangeTimeRef = SpecialCoinChangeTime;
  PrizesSpawnTime2 = PrizesSpawnTime;
  LoadGame();
  PrizesActualLevel();
  nextCoinTime = TimeNextCoin - 2.0f * static_cast<float>(prizeLevel(prize::Trattore));
}

void GameManager::onStep(float) {
  if (startupDone_) MainTick();
}

void GameManager::MainTick() {
  inMainTick_ = true;
  // AddCoin, RemoveCoin and the payouts do not bound the purse, so it is bounded here before the
  // rules below read it. Between ticks it may lie outside: 99998 plus a coin paying 3 stands at
  // 100001 until the next tick.
  if (Coin > 99999) Coin = 99999;
  if (Coin < 0) Coin = 0;
  GetAudio();
  TCoin();
  WallControl();
  ExpControl();
  CoinGiver();
  CoinShower();
  NormalCoinToSpecialCoin();
  SpawnCasualPrizes();
  PrizesActualLevel();
  LevelUpReward();
  StartGetAll();
  UpdateDailyQuest();
  inMainTick_ = false;
}

void GameManager::GetAudio() {
  if (!Audio) return;
  bgVolume = Audio->bgVolume;
  effectsVolume = Audio->effectsVolume;
  backgroundActive = Audio->backgroundActive;
  effectsActive = Audio->effectsActive;
}

// Limits the timed refill, not the payouts, which may carry the purse past it. With MaxCoin at 30
// and the prize at level 3 the refill stops at 36.
int GameManager::PurseCap() const {
  return MaxCoin + 2 * prizeLevel(prize::Imballatrice);
}

void GameManager::CoinGiver() {
  if (Coin < PurseCap()) {
    nextCoinTime -= dt();
    if (nextCoinTime <= 0) {
      Coin += 1;
      nextCoinTime = TimeNextCoin;
    }
  } else {
    // At or above the cap the countdown is held at full, so spending below the cap starts a whole
    // interval.
    nextCoinTime = TimeNextCoin;
  }
}

// Minutes per coin, less one per prize level, times the missing coins, times 60, gives seconds. At
// 20 minutes, prize level 2, a cap of 30 and 25 coins held, that is 18 * 5 * 60 = 5400. A purse
// above the cap makes the result negative while the minutes are positive.
int GameManager::TimeForRefullCoins() const {
  // 32-bit arithmetic as the reminders expect; wraps like the original on absurd inputs.
  const std::int64_t v = std::int64_t(MinutiCoinOffline - prizeLevel(prize::Mietitrebbia)) * (PurseCap() - Coin) * 60;
  return static_cast<int>(static_cast<std::uint32_t>(v));
}

// Of the values 1 to 16, five map to type 3, five to type 4 and two each to types 1 and 2, while
// 15 alone gives 0 and 16 alone gives 5.
int rewardTypeFor(int r) {
  if (r <= 5) return 3;
  if (r <= 10) return 4;
  if (r <= 12) return 1;
  if (r <= 14) return 2;
  if (r == 15) return 0;
  return 5;
}

int GameManager::NextRewardLevel() {
  return rewardTypeFor(engine().random().range(1, 16));
}

// GetAllTime is the source and GetAll is derived from it, so a flag set by hand without any time
// is cleared at the next call.
void GameManager::StartGetAll() {
  GetAllTime -= dt();
  if (GetAllTime <= 0) {
    GetAll = false;
    GetAllTime = 0;
  } else {
    GetAll = true;
  }
}

namespace {
// Must follow kPieceKinds' order, since names and lists are paired by index. Too many names would
// not compile, but a missing one would leave a null name at the end.
constexpr std::array<const char*, kPieceKinds.size()> kScanNames{
    "coins", "tcoins", "gcoins", "gscoins", "combinecoin", "cwall",     "cgift",     "ctornado",
    "c5xp",  "c10xp",  "c20xp",  "c50xp",   "c100xp",      "trattore1", "trattore2", "trattore3",
    "car1",  "car2",   "car3",   "imb1",    "imb2",        "imb3",      "mie1",      "mie2",
    "mie3",  "fie1",   "fie2",   "fie3",    "aratro1",     "aratro2",   "aratro3"};
}  // namespace

void reflectField(Reflector& r, const char*, PieceScan& scan) {
  for (std::size_t i = 0; i < scan.size(); ++i) r.field(kScanNames[i], scan[i]);
}

void reflectField(Reflector& r, const char*, PrizeTable& prizes) {
  for (std::size_t k = 0; k < prizes.size(); ++k) {
    const std::string stem = "Prize" + std::string(kPrizeStems[k]);
    r.field((stem + "Livello").c_str(), prizes[k].Livello);
    for (std::size_t t = 0; t < 3; ++t) r.field((stem + "Q" + std::to_string(t + 1)).c_str(), prizes[k].Q[t]);
  }
}

void GameManager::TCoin() {
  Engine& e = engine();
  // The save system's table list is rebuilt in the same pass, in place: the
  // records' storage is reused from step to step.
  std::vector<GameObjectsList>* list = sgs ? &sgs->coinList : nullptr;
  // Counts records written across the kinds. The list grows only when this reaches its end, and
  // the resize below drops leftovers: after 40 records, a step with 38 pieces overwrites 38 and
  // removes two.
  std::size_t k = 0;
  int special = 0;
  for (std::size_t i = 0; i < kPieceKinds.size(); ++i) {
    auto& field = scanField(i);
    field.clear();
    e.forEachWithTag(kPieceKinds[i].tag, [&](GameObject& o) {
      field.push_back(&o);
      if (!list) return;
      if (k == list->size()) list->emplace_back();
      const Vec3 p = o.position();
      const Vec3 r = quatToEuler(o.rotation());
      GameObjectsList& rec = (*list)[k++];
      rec.tipo = kPieceKinds[i].templateName;
      rec.pX = p.x, rec.pY = p.y, rec.pZ = p.z;
      rec.rX = r.x, rec.rY = r.y, rec.rZ = r.z;
    });
  }
  if (list) list->resize(k);
  for (std::size_t i = 0; i < kPieceKinds.size(); ++i)
    if (kPieceKinds[i].special) special += static_cast<int>(scanField(i).size());
  // Kinds without the special flag, other than the plain coin, enter neither total.
  SpecialCoinInTable = special;
  CoinsOnTable = special + static_cast<int>(plainCoins().size());
}

bool GameManager::IsAPrize(const std::string& t) {
  const PieceKind* k = pieceKindByTag(t);
  return k && k->prizeKind >= 0;
}

void GameManager::UpdateDailyQuest() {
  // Until the game is loaded the quests hold nothing of it: a mirror would
  // replace the copy being loaded with an empty one.
  if (!GameLoaded || !DQ) return;
  DailyQuests = DQ->Quests;
}

void GameManager::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_GAME_MANAGER_FIELDS);

  r.op("TCoin", [this] { TCoin(); });
  r.op("IsAPrize", [](std::string t) { return IsAPrize(t); });
  r.op("CoinGiver", [this] { CoinGiver(); });
  r.op("TimeForRefullCoins", [this] { return TimeForRefullCoins(); });
  // From the console a sum past the integer range is refused, not wrapped.
  r.op("AddCoin", [this](int q) -> Refusal {
    if (int sum = 0; __builtin_add_overflow(Coin, q, &sum)) return {"the purse would overflow"};
    AddCoin(q);
    return {};
  });
  r.op("RemoveCoin", [this](int q) -> Refusal {
    if (int rest = 0; __builtin_sub_overflow(Coin, q, &rest)) return {"the purse would overflow"};
    RemoveCoin(q);
    return {};
  });
  r.op("NextRewardLevel", [this] { return NextRewardLevel(); });
  r.op("GetAudio", [this] { GetAudio(); });
  r.op("ExpControl", [this] { ExpControl(); });
  r.op("PrizesActualLevel", [this] { PrizesActualLevel(); });
  r.op("CoinShower", [this] { CoinShower(); });
  r.op("NormalCoinToSpecialCoin", [this] { NormalCoinToSpecialCoin(); });
  r.op("SpawnCasualPrizes", [this] { SpawnCasualPrizes(); });
  r.op("LevelUpReward", [this] { LevelUpReward(); });
  r.op("GiantCoinSpawn", [this] { GiantCoinSpawn(); });
  r.op("PrizeSpawn", [this] { PrizeSpawn(); });
  r.op("DailyPrizeSpawn", [this](bool legendary) { DailyPrizeSpawn(legendary); });
  r.op("WallControl", [this] { WallControl(); });
  r.op("GoTornado", [this] { GoTornado(); });
  r.op("UpdateDailyQuest", [this] { UpdateDailyQuest(); });
  r.op("LoadGame", [this] { LoadGame(); });
  r.op("DeleteSave", [this] { DeleteSave(); });
}

}  // namespace tv
