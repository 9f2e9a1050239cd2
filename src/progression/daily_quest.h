#pragma once
// The daily quests: two or three small goals drawn each calendar day, counted
// from the events the table reports through SetGoal, and one reward paid once
// when all are reached. The state lives in `Quests`; GameManager mirrors it on
// every step for the save system and hands a loaded copy back through SetLoad.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/ui.h"
#include "progression/daily_quest_state.h"

namespace tv {

class GameManager;
class TextManager;
class Game_Services;

class DailyQuest : public Component {
 public:
  GameManager* gm = nullptr;  // found on the same object when the scene leaves it empty
  TextManager* tm = nullptr;
  Game_Services* Services = nullptr;
  UiObject DqParticle;  // the attention effect over the Quests button
  float ParticleTime = 0;
  bool ParticleStart = false;
  bool pq1 = false, pq2 = false, pq3 = false;
  DailyQuestState Quests;
  int ActualDay = 0;
  std::string Lang;
  UiObject DQ_Obj;
  UiObject Type3;
  Image DQ_Image;
  Image DQ_Reward;
  Sprite DQ_ITA{"DQ_ITA"}, DQ_ENG{"DQ_ENG"};
  TextLabel Q1Text, Q2Text, Q3Text;
  TextLabel A1Text, A2Text, A3Text;
  Image Q1I, Q2I, Q3I;
  Sprite Coins100ITA{"Coins100ITA"}, Coins100ENG{"Coins100ENG"}, RareITA{"RareITA"}, RareENG{"RareENG"},
      LegITA{"LegITA"}, LegENG{"LegENG"}, Min3ITA{"Min3ITA"}, Min3ENG{"Min3ENG"};
  Sprite CShower{"CShower"}, CGift{"CGift"}, CCombine{"CCombine"}, CWall{"CWall"}, CTornado{"CTornado"},
      CGiantCoin{"CGiantCoin"};
  Image Button;
  Sprite ButtonITA{"ButtonITA"}, ButtonENG{"ButtonENG"};
  Image Finished;
  Sprite FinishedITA{"FinishedITA"}, FinishedENG{"FinishedENG"};
  UiObject StatsDailyQuestsCompleted;
  TextLabel StatsDailyQuestsCompletedText;

  static constexpr float kParticleSeconds = 30.0f;
  static constexpr int kGetAllSeconds = 180;

  // Handlers.
  const char* typeName() const override { return "DailyQuest"; }
  void onCreate() override;
  void onStart() override;
  void onFrame(float dt) override;
  void reflect(Reflector& r) override;

  // Operations.
  void SetGoal(int type, int exp, int quantity);
  // `savedAtTicks` is the loaded file's time of save (0 when unknown): quests
  // saved on another calendar date are stale even when the day number matches.
  void SetLoad(const DailyQuestState& saved, std::int64_t savedAtTicks);
  void OpenUI();
  void CloseUI();
  void SetQuest();
  int SetQuantity(bool exp, int type);
  int Ricompensa(int dqr);
  std::string ReturnText(int type, int quantity) const;
  Sprite ReturnSprite(int type) const;
  void QuestStatus();
  void DareRicompensa();
  void NotOver();
  void RefreshUI();
  void StartParticle();
  void SetDailyQuestsCompleted();

  bool italian() const { return Lang == "Italian"; }
  bool threeQuests() const { return Quests.DQ_QR == 3; }

  // The goal reports, for tests.
  CallLog callLog;

 private:
  struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
  };
  Date today() const;
  bool loaded() const;
  // The stored quests cannot be today's: drawn on another date, or no draw
  // could have made them.
  bool stale(const Date& now) const;
  void refreshStamp();

  std::optional<Date> drawnOn_;  // unknown for a file without its time of save
  bool unusable_ = false;
};

}  // namespace tv
