#pragma once
// The day's quests as they are saved: the quests component owns the live copy,
// GameManager keeps the one the save system writes, and the two pass it whole.
#include "engine/reflect.h"

namespace tv {

#define TV_DAILY_QUEST_STATE_FIELDS(F, M)                                        \
  F(bool, DailyQuestFinished, false) /* all done, reward paid */                 \
  F(int, DailyQuestDay, 0)           /* day of the month drawn for; 0 = never */ \
  F(int, DQ_Q1, 0)                   /* goal amounts */                          \
  F(int, DQ_Q2, 0)                                                               \
  F(int, DQ_Q3, 0)                                                               \
  F(int, DQ_QR, 0) /* 2 or 3 quests */                                           \
  F(int, DQ_A1, 0) /* progress */                                                \
  F(int, DQ_A2, 0)                                                               \
  F(int, DQ_A3, 0)                                                               \
  F(int, DQ_T1, 0) /* goal types 0-9 */                                          \
  F(int, DQ_T2, 0)                                                               \
  F(int, DQ_T3, 0)                                                               \
  F(int, DailyReward, 0) /* 0-3 */

struct DailyQuestState {
  TV_DECLARE_FIELDS(TV_DAILY_QUEST_STATE_FIELDS)

  bool operator==(const DailyQuestState&) const = default;
  void reflect(Reflector& r) { TV_REFLECT_FIELDS(r, TV_DAILY_QUEST_STATE_FIELDS); }
};

// In an owner's field list the state reads as the owner's own fields, under
// their own names.
inline void reflectField(Reflector& r, const char*, DailyQuestState& s) {
  s.reflect(r);
}

}  // namespace tv
