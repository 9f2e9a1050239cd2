// Spawners and rewards: what comes onto the table besides the player's coins.
#include <algorithm>
#include <array>
#include <string>

#include "engine/engine.h"
#include "table/events.h"
#include "table/game_manager.h"
#include "table/layout.h"
#include "table/outcalls.h"
#include "table/piece.h"
#include "table/piece_kinds.h"
#include "table/spawn_tables.h"
#include "table/trebbia.h"

namespace tv {

namespace {

using layout::kDropMaxZ;
using layout::kDropMinZ;
using layout::kDropX;
using layout::kDropY;
using layout::kGiantDropY;
using layout::kGiantMarkY;

struct ConversionRow {
  int upTo;  // last value of f for this row
  const char* templateName;
};

constexpr std::array<ConversionRow, 11> kConversionRows{{
    {7, "Coin5xp"},
    {14, "Coin10xp"},
    {19, "Coin20xp"},
    {22, "Coin50xp"},
    {24, "Coin100xp"},
    {30, "CoinWall"},
    {35, "CoinGift"},
    {37, "CoinCombine"},
    {39, "CoinTornado"},
    {43, "CoinGS"},
    {49, "CoinShower"},
}};

Vec3 dropRotation(Engine& e) {
  return Vec3(180, 0, float(e.random().range(30, 89)));
}

std::string prizeTemplate(int kind, int tier) {
  return "Prefabs/" + std::string(kPrizeStems[std::size_t(kind)]) + std::to_string(tier);
}

}  // namespace

const char* conversionTemplate(int f) {
  for (const ConversionRow& row : kConversionRows)
    if (f <= row.upTo) return row.templateName;
  return kConversionRows.back().templateName;
}

int prizeTierFor(int a, int plowLevel) {
  if (a < 70 - 4 * plowLevel) return 1;
  if (a > 95 - 2 * plowLevel) return 3;
  return 2;
}

void GameManager::CoinShower() {
  // Runs down on every step, shower or not, so a new shower's first coin
  // usually falls at once.
  CShowerTimer -= dt();
  if (CShowerTimer > 0 || !CShower) return;
  Engine& e = engine();
  if (CShowerCount == 0) {
    playSound(Audio, "coinshower");
    if (sceff) sceff->AddShower();
    countEvent(e, kShowers);
  }
  const float z = e.random().rangeFloat(kDropMinZ, kDropMaxZ);
  e.instantiate("Prefabs/Coin", Vec3(kDropX, kDropY, z), dropRotation(e));
  CShowerTimer = 0.4f;
  CShowerCount += 1;
  if (CShowerCount == ShowerMaxCoinDrop) {
    CShower = false;
    CShowerCount = 0;
  }
}

void GameManager::NormalCoinToSpecialCoin() {
  std::vector<ObjectRef>& coins = plainCoins();
  const int normal = int(coins.size());
  if (normal == 0 || 3 * SpecialCoinInTable >= normal) {
    SpecialCoinChangeTime = SpecialCoinChangeTimeRef;
    return;
  }
  SpecialCoinChangeTime -= dt();
  if (SpecialCoinChangeTime > 0) return;
  SpecialCoinChangeTime = SpecialCoinChangeTimeRef;
  Engine& e = engine();
  // Within the main tick the scan is this step's, and a coin the shower made
  // a moment ago is not in it, so it cannot be converted before it has lain
  // on the table. Called from the console between steps coins may have come
  // or gone since: then it is taken afresh.
  if (!inMainTick_) {
    const bool stale = e.countWithTag("Coin") != coins.size() ||
                       std::any_of(coins.begin(), coins.end(), [](const ObjectRef& c) { return !c; });
    if (stale) {
      coins.clear();
      e.forEachWithTag("Coin", [&](GameObject& o) { coins.push_back(&o); });
    }
  }
  if (coins.empty()) return;
  const int i = e.random().range(0, int(coins.size()) - 1);
  GameObject* coin = coins[std::size_t(i)].get();
  if (!coin) return;  // destroyed since the scan, earlier in this step
  const Vec3 p = coin->position();
  const Quat q = coin->rotation();
  e.destroy(*coin);
  ++e.counters[kRemoved];
  const char* name = conversionTemplate(e.random().range(0, 49));
  const Vec3 at(p.x, p.y + 5.0f, p.z);
  e.instantiate(std::string("Prefabs/") + name, at, q);
  e.instantiate("CoinChange", at, identityQuat());
  playSound(Audio, "sostituzionecoin");
  countEvent(e, kConversions);
}

void GameManager::SpawnCasualPrizes() {
  Engine& e = engine();
  int prizes = 0;
  for (const PieceKind& k : kPieceKinds)
    if (k.prizeKind >= 0) prizes += int(e.countWithTag(k.tag));
  if (prizes < MaxPrizesOnTable) {
    PrizesSpawnTime -= dt();
    if (PrizesSpawnTime - 5.0f * float(prizeLevel(prize::Fienile)) <= 0) {
      PrizesSpawnTime = PrizesSpawnTime2;
      PrizeSpawn();
    }
  } else {
    PrizesSpawnTime = PrizesSpawnTime2;
  }
}

void GameManager::LevelUpReward() {
  if (!PrizeChangeForLevel) return;
  PrizeChangeForLevelTime -= dt();
  if (PrizeChangeForLevelTime > 0) return;
  switch (PrizeTypeForLevel) {
    case 0:
      if (TrebbiaControl) TrebbiaControl->FullMove();
      break;
    case 1: GiantCoinSpawn(); break;
    case 2: PrizeSpawn(); break;
    case 3: CShower = true; break;
    case 4: TimeWallUpEffective += WallUpTime + 2.0f * float(prizeLevel(prize::Car)); break;
    case 5: GoTornado(); break;
    default: break;
  }
  PrizeChangeForLevel = false;
  PrizeTypeForLevel = NextRewardLevel();
  PrizeChangeForLevelTime = 2;
}

void GameManager::GiantCoinSpawn() {
  Engine& e = engine();
  const float z = e.random().rangeFloat(kDropMinZ, kDropMaxZ);
  e.instantiate("Prefabs/CoinGiant", Vec3(kDropX, kGiantDropY, z), dropRotation(e));
  // The mark at table height holds the zone that arms the coin as it lands.
  e.instantiate("GiantCoin", Vec3(kDropX, kGiantMarkY, z), identityQuat());
  playSound(Audio, "coingiant");
  if (sceff) sceff->AddGiantCoin();
  countEvent(e, kGiantCoins);
}

namespace {

void dropPrizeOf(GameManager& gm, int kind, int tier) {
  Engine& e = gm.engine();
  const Vec3 at(kDropX, kDropY, 0.0f);
  e.instantiate(prizeTemplate(kind, tier), at, dropRotation(e));
  e.instantiate("Firework", at, identityQuat());
  playSound(gm.Audio, "prizedrop");
  if (gm.sceff) gm.sceff->AddPrizeSpawn();
  countEvent(e, kPrizesDropped);
}

}  // namespace

void GameManager::PrizeSpawn() {
  Engine& e = engine();
  const int a = e.random().range(0, 100);
  const int kind = e.random().range(0, 5);
  dropPrizeOf(*this, kind, prizeTierFor(a, prizeLevel(prize::Aratro)));
}

void GameManager::DailyPrizeSpawn(bool legendary) {
  const int kind = engine().random().range(0, 5);
  dropPrizeOf(*this, kind, legendary ? 3 : 2);
}

}  // namespace tv
