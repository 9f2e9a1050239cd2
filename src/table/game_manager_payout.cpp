// Collection and loss: what a piece pays when it falls into a zone.
#include <array>
#include <string_view>

#include "engine/engine.h"
#include "table/game_manager.h"
#include "table/outcalls.h"
#include "table/piece_kinds.h"
#include "table/trebbia.h"

namespace tv {

namespace {

// Holds what one coin tag pays. The amount is a member pointer because the manager's fields can
// change during a run, and payCoin must read the current value.
struct CoinRow {
  std::string_view tag;
  int GameManager::*coins;
  int exp;
  int questType;  // the row's own daily-quest report (type, 0, 1); -1 for none
  void (*effect)(GameManager&);
  // The tornado coin starts its event after the sound and the combo.
  bool effectLast;
};

void dropPrize(GameManager& gm) {
  gm.PrizeSpawn();
}
// Adds to the time left instead of resetting it, so coins stack: with WallUpTime 10 and the prize
// at level 3, each adds 16 seconds.
void grantWallTime(GameManager& gm) {
  gm.TimeWallUpEffective += gm.WallUpTime + 2.0f * float(gm.prizeLevel(prize::Car));
}
void startShower(GameManager& gm) {
  gm.CShower = true;
}
void dropGiantCoin(GameManager& gm) {
  gm.GiantCoinSpawn();
}
void startSweep(GameManager& gm) {
  if (gm.TrebbiaControl) gm.TrebbiaControl->FullMove();
}
void startTornado(GameManager& gm) {
  gm.GoTornado();
}

// Tags are distinct, so row order does not affect the lookup. The size in the type must grow with
// a new row.
const std::array<CoinRow, 13> kCoinRows{{
    {"Coin", &GameManager::vCoin, 1, -1, nullptr, false},
    {"CoinGift", &GameManager::vCoinGift, 10, 7, dropPrize, false},
    {"CoinWall", &GameManager::vCoinWall, 5, 8, grantWallTime, false},
    {"CoinShower", &GameManager::vCoinShower, 3, 4, startShower, false},
    {"CoinGiant", &GameManager::vGiantCoin, 4, -1, nullptr, false},
    {"CoinGS", &GameManager::vCoinGS, 4, 9, dropGiantCoin, false},
    {"CoinCombine", &GameManager::vCoinCombine, 20, 5, startSweep, false},
    {"5xp", &GameManager::vCoinXp, 5, -1, nullptr, false},
    {"10xp", &GameManager::vCoinXp, 10, -1, nullptr, false},
    {"20xp", &GameManager::vCoinXp, 20, -1, nullptr, false},
    {"50xp", &GameManager::vCoinXp, 50, -1, nullptr, false},
    {"100xp", &GameManager::vCoinXp, 100, -1, nullptr, false},
    {"CoinTornado", &GameManager::vCoinTornado, 10, 6, startTornado, true},
}};

// Indexed by tier minus one, so tier 3 pays 500.
constexpr std::array<int, 3> kPrizeExp{100, 200, 500};

const CoinRow* coinRow(std::string_view tag) {
  for (const CoinRow& row : kCoinRows)
    if (row.tag == tag) return &row;
  return nullptr;
}

// With the default fields a CoinWall adds 3 coins and 5 experience and extends the wall time, then
// reports 5 to quest type 0, one to type 8 and 3 to type 1.
void payCoin(GameManager& gm, const CoinRow& row) {
  // Read once, so the purse and the quest report use the same amount even if an effect changes the
  // field.
  const int coins = gm.*row.coins;
  gm.Coin += coins;
  gm.Exp += row.exp;
  if (row.effect && !row.effectLast) row.effect(gm);
  playSound(gm.Audio, "collect");
  if (gm.sceff) gm.sceff->AddCoinCombo();
  if (row.effect && row.effectLast) row.effect(gm);
  reportGoal(gm.DQ, 0, row.exp, 0);
  if (row.questType >= 0) reportGoal(gm.DQ, row.questType, 0, 1);
  reportGoal(gm.DQ, 1, 0, coins);
}

// Needs a tier from 1 to 3. Experience and counter change before saveStats is called; the prize
// level follows when PrizesActualLevel next runs.
void payPrize(GameManager& gm, const PieceKind& kind) {
  const int exp = kPrizeExp[std::size_t(kind.prizeTier - 1)];
  gm.Exp += exp;
  gm.prizeCounter(kind.prizeKind, kind.prizeTier) += 1;
  saveStats(gm.sgs);
  playSound(gm.Audio, "prizecollect");
  if (gm.sceff) gm.sceff->AddPrizeCollect();
  reportGoal(gm.DQ, 0, exp, 0);
  reportGoal(gm.DQ, 2, 0, 1);
  if (kind.prizeTier == 2) unlockAchievement(gm.Services, "RarePrize");
  if (kind.prizeTier == 3) unlockAchievement(gm.Services, "LegendaryPrize");
  unlockAchievement(gm.Services, "FirstPrize");
}

}  // namespace

void GameManager::WinTrigger(GameObject& obj) {
  const std::string& tag = obj.tag();
  // A tag that is neither a coin row nor a prize pays nothing, though the total below is still
  // refreshed.
  if (const CoinRow* row = coinRow(tag)) {
    payCoin(*this, *row);
  } else if (const PieceKind* kind = pieceKindByTag(tag); kind && kind->prizeKind >= 0) {
    payPrize(*this, *kind);
  }
  // Recounted from all 18 counters instead of incremented, so counters changed by other means are
  // included.
  int total = 0;
  for (int k = 0; k < 6; ++k)
    for (int t = 1; t <= 3; ++t) total += prizeCounter(k, t);
  TotalPrizesCollected = total;
  if (IsAPrize(tag)) postLeaderboard(Services, "topprizescollector", TotalPrizesCollected);
}

void GameManager::LostTrigger(GameObject& obj) {
  if (GetAll) {
    WinTrigger(obj);
    return;
  }
  playSound(Audio, IsAPrize(obj.tag()) ? "prizelost" : "destroy");
}

}  // namespace tv
