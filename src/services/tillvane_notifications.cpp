/*
 * Schedules reminders when the game is paused and cancels them on resume, with gm->Paused linking
 * the two. Each reminder puts its text in message and passes it with a delay in seconds to
 * SendNotification(), the one place that schedules. The evening delays are worked out from the
 * platform's local clock.
 */
#include "services/tillvane_notifications.h"

#include "engine/engine.h"
#include "progression/daily_quest.h"
#include "services/notification_scheduler.h"
#include "table/game_manager.h"

namespace tv {

void TillvaneNotifications::onStart() {
  Lang = engine().platform().systemLanguage();
}

bool TillvaneNotifications::questsFinished() const {
  // Without a DQ the quests count as unfinished, so today's reminder is still considered.
  return DQ && DQ->Quests.DailyQuestFinished;
}

void TillvaneNotifications::onPause(bool pause) {
  if (!gm) return;
  if (pause) {
    // Leaves Paused as it was, so a resume after this pause does not cancel on its account.
    if (gm->StopSave) return;
    const int cap = gm->MaxCoin + 2 * gm->prizeLevel(prize::Imballatrice);
    // Only a purse at half or less gets this reminder: MaxCoin 40 and prize level 5 give a cap of
    // 50, so 25 coins qualify and 26 do not.
    if (gm->Coin <= cap / 2) CoinsFull(gm->TimeForRefullCoins());
    ReturnPlay();
    if (!questsFinished()) TodayDailyQuests();
    TomorrowDailyQuests();
    gm->Paused = true;
  } else if (gm->Paused) {
    CancelAllNotifications();
    gm->Paused = false;
  }
}

void TillvaneNotifications::SendNotification(const std::string& msg, int sec) {
  if (!scheduler || !scheduler->available()) return;
  Notification n;
  n.id = scheduler->newId();
  n.delaySeconds = sec;
  n.title = GameTitle;
  n.message = msg;
  n.ticker = msg;
  n.multiLine = true;
  scheduler->schedule(n);
}

void TillvaneNotifications::CoinsFull(int seconds) {
  message =
      italian() ? "Sei pieno di gettoni!\nPremi qui per giocare!" : "You have plenty of coins!\nTap here to play now!";
  SendNotification(message, seconds);
}

void TillvaneNotifications::ReturnPlay() {
  message = italian() ? "Non giochi da qualche giorno perchè non torni ?"
                      : "You haven't played for several days, why don't you come and play ?";
  // 259200 seconds is 3 days of 86400.
  SendNotification(message, 259200);
}

namespace {
std::string questsText(bool italian) {
  return italian ? "Hai poco tempo per completare la missione giornaliera!\nPremi qui per giocare!"
                 : "Don't forget to complete the Daily Quests!\nTap here and play!";
}
}  // namespace

void TillvaneNotifications::TodayDailyQuests() {
  const int delay = ReturnHour22();
  // Zero means it is too late today, and scheduling it would fire at once.
  if (delay <= 0) return;
  message = questsText(italian());
  SendNotification(message, delay);
}

void TillvaneNotifications::TomorrowDailyQuests() {
  message = questsText(italian());
  SendNotification(message, TomorrowHour22());
}

int TillvaneNotifications::secondsTo22Today(int h, int m) {
  // 79200 is 22 hours in seconds. 20:59 gives 79200 - 72000 - 3540 = 3660, while 21:00 gives 0, so
  // the reminder always leaves over an hour.
  return h <= 20 ? 79200 - 3600 * h - 60 * m : 0;
}

// 22:00 tomorrow, as the reminder's text means: the quests of tomorrow expire
// at its midnight, so a reminder at that midnight would come too late.
int TillvaneNotifications::secondsTo22Tomorrow(int h, int m) {
  // 165600 is 46 hours, 24 + 22. At 21:30 the result is 165600 - 75600 - 1800 = 88200, or 24.5
  // hours. Seconds of the current minute are not counted, so it can fire up to a minute late.
  return 165600 - 3600 * h - 60 * m;
}

int TillvaneNotifications::ReturnHour22() const {
  const LocalTime t = engine().platform().now();
  return secondsTo22Today(t.hour, t.minute);
}

int TillvaneNotifications::TomorrowHour22() const {
  const LocalTime t = engine().platform().now();
  return secondsTo22Tomorrow(t.hour, t.minute);
}

void TillvaneNotifications::CancelAllNotifications() {
  if (scheduler && scheduler->available()) scheduler->cancelAll();
}

// The operation names are strings of their own, and "OnApplicationPause" runs onPause(); renaming
// a method does not rename its operation.
void TillvaneNotifications::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_TILLVANE_NOTIFICATIONS_FIELDS);
  r.op("SendNotification", [this](std::string msg, int sec) { SendNotification(msg, sec); });
  r.op("CoinsFull", [this](int s) { CoinsFull(s); });
  r.op("ReturnPlay", [this] { ReturnPlay(); });
  r.op("TodayDailyQuests", [this] { TodayDailyQuests(); });
  r.op("TomorrowDailyQuests", [this] { TomorrowDailyQuests(); });
  r.op("ReturnHour22", [this] { return ReturnHour22(); });
  r.op("TomorrowHour22", [this] { return TomorrowHour22(); });
  r.op("CancNotifications", [this] { CancNotifications(); });
  r.op("OnApplicationPause", [this](bool p) { onPause(p); });
}

}  // namespace tv
