#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tv {

// One item of the daily-quest state. `tipo` names the item ("ptfl", "dqf", "dqd",
// "dqr", "dqc", "dqqr", "q", "a", "t"); only that item's fields carry values, the
// rest stay at their defaults but are stored all the same.
struct DailyQuestsList {
  std::optional<std::string> tipo;
  bool DailyQuestFinished = false;
  std::int32_t DailyQuestDay = 0;
  std::int32_t DailyQuestReward = 0;
  std::int32_t DailyQuestCompleted = 0;
  std::int32_t PrizeTypeForLevel = 0;
  std::int32_t QR = 0;
  std::int32_t Q1 = 0;
  std::int32_t Q2 = 0;
  std::int32_t Q3 = 0;
  std::int32_t A1 = 0;
  std::int32_t A2 = 0;
  std::int32_t A3 = 0;
  std::int32_t T1 = 0;
  std::int32_t T2 = 0;
  std::int32_t T3 = 0;

  bool operator==(const DailyQuestsList&) const = default;
};

}  // namespace tv
