#pragma once
// The daily quests: two or three small goals drawn each calendar day, counted
// from the events the table reports through SetGoal, and one reward paid once
// when all are reached. The state lives in `Quests`; GameManager mirrors it on
// every step for the save system and hands a loaded copy back through SetLoad.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/ui.h"
#include "progression/daily_quest_state.h"

namespace tv {

class GameManager;
class TextManager;
class Game_Services;

#define TV_DAILY_QUEST_FIELDS(F, M)                                                          \
  F(GameManager*, gm, nullptr) /* found on the same object when the scene leaves it empty */ \
  F(TextManager*, tm, nullptr)                                                               \
  F(Game_Services*, Services, nullptr)                                                       \
  F(UiObject, DqParticle, ) /* the attention effect over the Quests button */                \
  F(float, ParticleTime, 0)                                                                  \
  F(bool, ParticleStart, false)                                                              \
  F(bool, pq1, false)                                                                        \
  F(bool, pq2, false)                                                                        \
  F(bool, pq3, false)                                                                        \
  F(DailyQuestState, Quests, )                                                               \
  F(int, ActualDay, 0)                                                                       \
  F(std::string, Lang, )                                                                     \
  F(UiObject, DQ_Obj, )                                                                      \
  F(UiObject, Type3, )                                                                       \
  F(Image, DQ_Image, )                                                                       \
  F(Image, DQ_Reward, )                                                                      \
  M(Sprite, DQ_ITA, "DQ_ITA")                                                                \
  M(Sprite, DQ_ENG, "DQ_ENG")                                                                \
  F(TextLabel, Q1Text, )                                                                     \
  F(TextLabel, Q2Text, )                                                                     \
  F(TextLabel, Q3Text, )                                                                     \
  F(TextLabel, A1Text, )                                                                     \
  F(TextLabel, A2Text, )                                                                     \
  F(TextLabel, A3Text, )                                                                     \
  F(Image, Q1I, )                                                                            \
  F(Image, Q2I, )                                                                            \
  F(Image, Q3I, )                                                                            \
  M(Sprite, Coins100ITA, "Coins100ITA")                                                      \
  M(Sprite, Coins100ENG, "Coins100ENG")                                                      \
  M(Sprite, RareITA, "RareITA")                                                              \
  M(Sprite, RareENG, "RareENG")                                                              \
  M(Sprite, LegITA, "LegITA")                                                                \
  M(Sprite, LegENG, "LegENG")                                                                \
  M(Sprite, Min3ITA, "Min3ITA")                                                              \
  M(Sprite, Min3ENG, "Min3ENG")                                                              \
  M(Sprite, CShower, "CShower")                                                              \
  M(Sprite, CGift, "CGift")                                                                  \
  M(Sprite, CCombine, "CCombine")                                                            \
  M(Sprite, CWall, "CWall")                                                                  \
  M(Sprite, CTornado, "CTornado")                                                            \
  M(Sprite, CGiantCoin, "CGiantCoin")                                                        \
  F(Image, Button, )                                                                         \
  M(Sprite, ButtonITA, "ButtonITA")                                                          \
  M(Sprite, ButtonENG, "ButtonENG")                                                          \
  F(Image, Finished, )                                                                       \
  M(Sprite, FinishedITA, "FinishedITA")                                                      \
  M(Sprite, FinishedENG, "FinishedENG")                                                      \
  F(UiObject, StatsDailyQuestsCompleted, )                                                   \
  F(TextLabel, StatsDailyQuestsCompletedText, )

class DailyQuest : public Component {
 public:
  TV_DECLARE_FIELDS(TV_DAILY_QUEST_FIELDS)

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
