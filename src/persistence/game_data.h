#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "persistence/coin_list.h"

namespace tv {

// The whole game state of the legacy single-file save. Members are in the order the
// legacy file declares them; their names are the names stored in that file.
// The legacy format predates the plow prizes and the completed-days count.
struct GameData {
  float DBVersion = 0.0f;       // 0.1 marks the oldest installations
  std::int64_t TimeOfSave = 0;  // ticks of 100 ns since 1 January of year 1
  std::int32_t Livello = 0;
  std::int32_t PrizeTypeForLevel = 0;
  std::int32_t Exp = 0;
  std::int32_t ExpObiettivo = 0;
  std::int32_t Coin = 0;
  bool TutPrizesInfo = false;
  // Null when the file holds no list at all; an entry is null when the file's item
  // array holds a null within the list's count.
  std::optional<std::vector<std::optional<CoinList>>> coinsList;
  std::int32_t PrizeTrattoreQ1 = 0;
  std::int32_t PrizeTrattoreQ2 = 0;
  std::int32_t PrizeTrattoreQ3 = 0;
  std::int32_t PrizeCarQ1 = 0;
  std::int32_t PrizeCarQ2 = 0;
  std::int32_t PrizeCarQ3 = 0;
  std::int32_t PrizeImballatriceQ1 = 0;
  std::int32_t PrizeImballatriceQ2 = 0;
  std::int32_t PrizeImballatriceQ3 = 0;
  std::int32_t PrizeMietitrebbiaQ1 = 0;
  std::int32_t PrizeMietitrebbiaQ2 = 0;
  std::int32_t PrizeMietitrebbiaQ3 = 0;
  std::int32_t PrizeFienileQ1 = 0;
  std::int32_t PrizeFienileQ2 = 0;
  std::int32_t PrizeFienileQ3 = 0;
  float bgVolume = 0.0f;
  float effectsVolume = 0.0f;
  bool backgroundActive = false;
  bool effectsActive = false;
  bool SnowActive = false;
  bool DailyQuestFinished = false;
  std::int32_t DailyQuestDay = 0;
  std::int32_t DQ_Q1 = 0;
  std::int32_t DQ_Q2 = 0;
  std::int32_t DQ_Q3 = 0;
  std::int32_t DQ_QR = 0;
  std::int32_t DQ_A1 = 0;
  std::int32_t DQ_A2 = 0;
  std::int32_t DQ_A3 = 0;
  std::int32_t DQ_T1 = 0;
  std::int32_t DQ_T2 = 0;
  std::int32_t DQ_T3 = 0;
  std::int32_t DailyReward = 0;
  float TimeWallUpEffective = 0.0f;
  float GetAllTime = 0.0f;
  std::optional<std::string> DataInstallazioneGioco;

  bool operator==(const GameData&) const = default;
};

}  // namespace tv
