#pragma once
// Reminders when the player leaves: when the application is paused it
// schedules up to four local notifications (the purse is full again, come
// back after three days, today's daily quests are about to expire, and
// tomorrow's), and when it resumes it cancels them. Texts are Italian on an
// Italian device and English otherwise.
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class GameManager;
class DailyQuest;
class NotificationScheduler;

#define TV_TILLVANE_NOTIFICATIONS_FIELDS(F, M)                           \
  F(GameManager*, gm, nullptr)                                           \
  F(DailyQuest*, DQ, nullptr)                                            \
  F(std::string, GameTitle, "Tillvane")                                  \
  F(std::string, Lang, )                                                 \
  F(std::string, message, )                                              \
  /* The device's scheduler; none: nothing is scheduled or cancelled. */ \
  M(NotificationScheduler*, scheduler, nullptr)

class TillvaneNotifications : public Component {
 public:
  TV_DECLARE_FIELDS(TV_TILLVANE_NOTIFICATIONS_FIELDS)

  const char* typeName() const override { return "TillvaneNotifications"; }
  void onStart() override;
  void onPause(bool pause) override;
  void reflect(Reflector& r) override;

  void SendNotification(const std::string& msg, int sec);
  void CoinsFull(int seconds);
  void ReturnPlay();
  void TodayDailyQuests();
  void TomorrowDailyQuests();
  // Seconds from the local clock to 22:00 today (0 from 21:00 on) and to 22:00 tomorrow.
  int ReturnHour22() const;
  int TomorrowHour22() const;
  // The scene control's cancel; the game's start cancels through CancelAllNotifications.
  void CancNotifications() { CancelAllNotifications(); }
  void CancelAllNotifications();

  static int secondsTo22Today(int hour, int minute);
  static int secondsTo22Tomorrow(int hour, int minute);

 private:
  bool italian() const { return Lang == "Italian"; }
  bool questsFinished() const;
};

}  // namespace tv
