#pragma once
// The day's quests as they are saved: the quests component owns the live copy,
// GameManager keeps the one the save system writes, and the two pass it whole.
#include "engine/reflect.h"

namespace tv {

struct DailyQuestState {
  bool DailyQuestFinished = false;  // all done and the reward paid
  int DailyQuestDay = 0;            // day of the month the quests were drawn for; 0 = never drawn
  int DQ_Q1 = 0, DQ_Q2 = 0, DQ_Q3 = 0;  // goal amounts
  int DQ_QR = 0;                        // 2 or 3 quests
  int DQ_A1 = 0, DQ_A2 = 0, DQ_A3 = 0;  // progress
  int DQ_T1 = 0, DQ_T2 = 0, DQ_T3 = 0;  // goal types 0-9
  int DailyReward = 0;                  // 0-3

  bool operator==(const DailyQuestState&) const = default;
};

// The members under their own names, in order; `S` may be const.
template <class S, class F>
void forEachDailyQuestField(S& s, F&& f) {
  f("DailyQuestFinished", s.DailyQuestFinished);
  f("DailyQuestDay", s.DailyQuestDay);
  f("DQ_Q1", s.DQ_Q1);
  f("DQ_Q2", s.DQ_Q2);
  f("DQ_Q3", s.DQ_Q3);
  f("DQ_QR", s.DQ_QR);
  f("DQ_A1", s.DQ_A1);
  f("DQ_A2", s.DQ_A2);
  f("DQ_A3", s.DQ_A3);
  f("DQ_T1", s.DQ_T1);
  f("DQ_T2", s.DQ_T2);
  f("DQ_T3", s.DQ_T3);
  f("DailyReward", s.DailyReward);
}

// Console names: the members read and write as fields of the owner.
inline void reflectDailyQuestState(Reflector& r, DailyQuestState& s) {
  forEachDailyQuestField(s, [&r](const char* name, auto& v) { r.field(name, v); });
}

}  // namespace tv
