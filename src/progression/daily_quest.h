#pragma once
// Daily quests. Until the quests themselves are built this keeps their saved
// state and records the goals the table reports.
#include <string>

#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class DailyQuest : public Component {
 public:
  bool DailyQuestFinished = false;
  int DailyQuestDay = 0;
  int DQ_Q1 = 0, DQ_Q2 = 0, DQ_Q3 = 0;
  int DQ_QR = 0;
  int DQ_A1 = 0, DQ_A2 = 0, DQ_A3 = 0;
  int DQ_T1 = 0, DQ_T2 = 0, DQ_T3 = 0;
  int DailyReward = 0;

  const char* typeName() const override { return "DailyQuest"; }
  void SetGoal(int type, int exp, int quantity) {
    callLog.record("SetGoal(" + std::to_string(type) + "," + std::to_string(exp) + "," +
                   std::to_string(quantity) + ")");
  }
  void SetLoad(bool questFinished, int dqDay, int q1, int q2, int q3, int qr, int a1, int a2, int a3,
               int t1, int t2, int t3, int dailyreward) {
    DailyQuestFinished = questFinished;
    DailyQuestDay = dqDay;
    DQ_Q1 = q1, DQ_Q2 = q2, DQ_Q3 = q3, DQ_QR = qr;
    DQ_A1 = a1, DQ_A2 = a2, DQ_A3 = a3;
    DQ_T1 = t1, DQ_T2 = t2, DQ_T3 = t3;
    DailyReward = dailyreward;
  }
  // The HUD button that opens the quests panel, and its close control.
  void OpenUI() { callLog.record("OpenUI()"); }
  void CloseUI() { callLog.record("CloseUI()"); }
  void reflect(Reflector& r) override {
    r.op("OpenUI", [this] { OpenUI(); });
    r.op("CloseUI", [this] { CloseUI(); });
    r.field("DailyQuestFinished", DailyQuestFinished);
    r.field("DailyQuestDay", DailyQuestDay);
    r.field("DQ_Q1", DQ_Q1);
    r.field("DQ_Q2", DQ_Q2);
    r.field("DQ_Q3", DQ_Q3);
    r.field("DQ_QR", DQ_QR);
    r.field("DQ_A1", DQ_A1);
    r.field("DQ_A2", DQ_A2);
    r.field("DQ_A3", DQ_A3);
    r.field("DQ_T1", DQ_T1);
    r.field("DQ_T2", DQ_T2);
    r.field("DQ_T3", DQ_T3);
    r.field("DailyReward", DailyReward);
    r.op("SetGoal", [this](int t, int e, int q) { SetGoal(t, e, q); });
  }

  CallLog callLog;
};

}  // namespace tv
