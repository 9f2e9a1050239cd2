// Reminders when the player leaves: which are scheduled, with what delay and
// text, and that coming back cancels them; and the desktop scheduler's
// commands, with one real round trip where the user's service manager runs.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/posix_file_system.h"
#include "progression/daily_quest.h"
#include "services/desktop_reminders.h"
#include "services/tillvane_notifications.h"
#include "support/fork_check.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"

namespace tv {
namespace {

// Keeps what was asked of it.
struct RecordingScheduler : NotificationScheduler {
  bool there = true;
  // Also tells how many ids were handed out: the first is 1, and 0 means that none was asked for.
  int nextId = 0;
  std::vector<Notification> scheduled;
  int cancels = 0;
  bool available() override { return there; }
  int newId() override { return ++nextId; }
  void schedule(const Notification& n) override { scheduled.push_back(n); }
  // Empties the list, so `scheduled` holds just the reminders still pending, while `cancels` keeps
  // the history.
  void cancelAll() override {
    ++cancels;
    scheduled.clear();
  }
};

// The expected texts are spelled out here and compared byte for byte, including the line break and
// the accented letter.
const char* kCoinsEn = "You have plenty of coins!\nTap here to play now!";
const char* kReturnEn = "You haven't played for several days, why don't you come and play ?";
const char* kQuestsEn = "Don't forget to complete the Daily Quests!\nTap here and play!";
const char* kCoinsIt = "Sei pieno di gettoni!\nPremi qui per giocare!";
const char* kReturnIt = "Non giochi da qualche giorno perchè non torni ?";
const char* kQuestsIt = "Hai poco tempo per completare la missione giornaliera!\nPremi qui per giocare!";

// GameManager and DailyQuest on an inactive object: only the test changes them.
struct Leaving {
  Engine engine;
  RecordingScheduler scheduler;
  GameManager* gm;
  DailyQuest* dq;
  TillvaneNotifications* nt;

  explicit Leaving(const char* clock, const char* language = "English") {
    engine.log().setStderr(false);
    // The string must be a valid local time, because the parsed result is dereferenced without a
    // check. The clock and language are set before any component is created.
    engine.platform().setClock(*parseLocalTime(clock));
    engine.platform().setSystemLanguage(language);
    GameObject& state = engine.create("State");
    state.setActive(false);
    gm = &state.add<GameManager>();
    dq = &state.add<DailyQuest>();
    nt = &engine.create("Services").add<TillvaneNotifications>();
    // The references are wired by hand and must be in place before the start handlers run.
    nt->gm = gm;
    nt->DQ = dq;
    nt->scheduler = &scheduler;
    // 40 of 50 coins is more than half the purse, so no coin reminder appears unless a test lowers
    // Coin.
    gm->MaxCoin = 50;
    gm->Coin = 40;
    engine.finishCreation();
    engine.runStartHandlers();
  }
  void leave() { engine.applicationPause(true); }
  void back() { engine.applicationPause(false); }
  // Keeps the order of scheduling, which the tests compare along with the texts and delays.
  std::vector<std::pair<std::string, int>> sent() const {
    std::vector<std::pair<std::string, int>> out;
    for (const Notification& n : scheduler.scheduled) out.emplace_back(n.message, n.delaySeconds);
    return out;
  }
};

// The return reminder comes after 259200 s, three days, whatever the hour. Today's quest reminder
// is still sent at 20:59, with 61 minutes left until 22:00, but not at 21:00 with exactly 60.
// Tomorrow's is there in every case, 86400 s after today's 22:00: from 21:00 that makes 3600 +
// 86400 = 90000.
TEST(Reminders, DelaysAtTheEdgesOfTheDay) {
  using Sent = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* clock;
    // Finished quests drop today's reminder only; tomorrow's stays, as tomorrow brings new ones to
    // complete.
    bool questsDone;
    Sent sent;
  };
  const Case cases[] = {
      // 22:00 today is 3660 s away (the seconds past the minute are not counted), 22:00 tomorrow 90060 s.
      {"2026-03-07 20:59:30", false, {{kReturnEn, 259200}, {kQuestsEn, 3660}, {kQuestsEn, 90060}}},
      {"2026-03-07 21:00:00", false, {{kReturnEn, 259200}, {kQuestsEn, 90000}}},
      // 10:30: today's at 22:00, 11 h 30 min on; tomorrow's at 22:00 tomorrow, 35 h 30 min on.
      {"2026-03-07 10:30:00", false, {{kReturnEn, 259200}, {kQuestsEn, 41400}, {kQuestsEn, 127800}}},
      {"2026-03-07 10:30:00", true, {{kReturnEn, 259200}, {kQuestsEn, 127800}}},
      {"2026-03-07 00:00:00", false, {{kReturnEn, 259200}, {kQuestsEn, 79200}, {kQuestsEn, 165600}}},
      {"2026-03-07 23:59:00", false, {{kReturnEn, 259200}, {kQuestsEn, 79260}}},
  };
  for (const Case& c : cases) {
    Leaving l(c.clock);
    // Has to be set before leave(), which is when the reminders are chosen.
    l.dq->Quests.DailyQuestFinished = c.questsDone;
    l.leave();
    EXPECT_EQ(l.sent(), c.sent) << c.clock << (c.questsDone ? ", quests done" : "");
    EXPECT_TRUE(l.gm->Paused);
  }
}

// The delay is the time until the purse is full: missing coins times minutes per coin times 60.
// With 25 of 50 coins that is 25 * 20 * 60 = 30000 s. Three combine levels bring the 20 minutes
// down to 17, so an empty purse of 50 takes 51000 s. In the baler case two levels raise the cap
// from 46 to 50; without them 25 coins would be over half, which is 23, and no reminder would be
// due.
TEST(Reminders, CoinsFullOnlyWithAtMostHalfThePurse) {
  struct Case {
    int maxCoin, balerLevel, coin, combineLevel;
    int delay;  // -1: none
  };
  const Case cases[] = {
      {50, 0, 25, 0, 20 * 25 * 60},  // cap 50: half the purse
      {50, 0, 26, 0, -1},
      {46, 2, 25, 0, 20 * 25 * 60},  // the baler's level widens the cap: 50
      {50, 0, 0, 3, 17 * 50 * 60},   // the combine's level shortens the refill
  };
  for (const Case& c : cases) {
    Leaving l("2026-03-07 12:00:00");
    l.gm->MaxCoin = c.maxCoin;
    l.gm->prizeLevel(prize::Imballatrice) = c.balerLevel;
    l.gm->prizeLevel(prize::Mietitrebbia) = c.combineLevel;
    l.gm->Coin = c.coin;
    l.leave();
    const auto sent = l.sent();
    // Guards the sent[0] below. The return reminder is expected even when the coin reminder is
    // not.
    ASSERT_FALSE(sent.empty());
    if (c.delay < 0) {
      // Looking at the first entry is enough, because the coin reminder is scheduled ahead of the
      // others.
      EXPECT_NE(sent[0].first, kCoinsEn) << c.coin;
    } else {
      EXPECT_EQ(sent[0], std::make_pair(std::string(kCoinsEn), c.delay)) << c.coin;
    }
  }
}

// At 09:00 with no coins the full set is due: coins, return, and the quest text twice, for today
// and for tomorrow. French stands for the languages without texts of their own, which get English.
TEST(Reminders, ItalianOnAnItalianDeviceEnglishOtherwise) {
  struct Case {
    const char* language;
    std::vector<std::string> texts;
  };
  const Case cases[] = {{"Italian", {kCoinsIt, kReturnIt, kQuestsIt, kQuestsIt}},
                        {"English", {kCoinsEn, kReturnEn, kQuestsEn, kQuestsEn}},
                        {"French", {kCoinsEn, kReturnEn, kQuestsEn, kQuestsEn}}};
  for (const Case& c : cases) {
    Leaving l("2026-03-07 09:00:00", c.language);
    l.gm->Coin = 0;
    l.leave();
    std::vector<std::string> texts;
    for (const Notification& n : l.scheduler.scheduled) {
      texts.push_back(n.message);
      EXPECT_EQ(n.title, "Tillvane");
      EXPECT_EQ(n.ticker, n.message);
      EXPECT_TRUE(n.multiLine);
    }
    EXPECT_EQ(texts, c.texts) << c.language;
  }
}

TEST(Reminders, ComingBackCancelsThemAndLeavingAgainSchedulesANewSet) {
  Leaving l("2026-03-07 10:30:00");
  // A resume without a pause before it must leave the scheduler alone.
  l.back();
  EXPECT_EQ(l.scheduler.cancels, 0) << "nothing was scheduled";
  l.leave();
  // At 10:30 with 40 coins: the return reminder and two quest reminders.
  ASSERT_EQ(l.scheduler.scheduled.size(), 3u);
  // The last id of the first set. cancelAll() does not turn the counter back, so a larger id later
  // proves that the reminder took a new one.
  const int firstIds = l.scheduler.nextId;
  l.back();
  EXPECT_EQ(l.scheduler.cancels, 1);
  EXPECT_FALSE(l.gm->Paused);
  EXPECT_TRUE(l.scheduler.scheduled.empty());
  l.leave();
  ASSERT_EQ(l.scheduler.scheduled.size(), 3u);
  EXPECT_GT(l.scheduler.scheduled[0].id, firstIds) << "every notification takes a new id";
}

TEST(Reminders, NoneAfterTheSaveWasDeletedOrWithoutAScheduler) {
  Leaving deleted("2026-03-07 10:30:00");
  // With this flag set, leaving does nothing that the test can see: no reminder is scheduled and
  // even Paused stays false.
  deleted.gm->StopSave = true;
  deleted.leave();
  EXPECT_TRUE(deleted.scheduler.scheduled.empty());
  EXPECT_FALSE(deleted.gm->Paused);

  Leaving absent("2026-03-07 10:30:00");
  absent.scheduler.there = false;
  absent.leave();
  EXPECT_TRUE(absent.scheduler.scheduled.empty());
  EXPECT_EQ(absent.scheduler.nextId, 0) << "not even an id is asked for";
}

// Answers as scripted and keeps the commands.
struct RecordingRunner : CommandRunner {
  std::vector<std::vector<std::string>> commands;
  bool programs = true;
  int managerStatus = 0;
  int run(const std::vector<std::string>& argv) override {
    commands.push_back(argv);
    // Only the question whether the manager runs gets the scripted status; other commands succeed
    // with 0. The size is checked first because argv may have fewer than three entries.
    return argv.size() > 2 && argv[2] == "show-environment" ? managerStatus : 0;
  }
  bool found(const std::string&) override { return programs; }
};

TEST(DesktopReminders, OneTimerPerReminderRunningNotifySendWithTheTextAsOneArgument) {
  test::TempDir dir;
  PosixFileSystem files;
  Log log;
  log.setStderr(false);
  RecordingRunner runner;
  DesktopReminders d(files, dir.path.string(), &log, runner);
  ASSERT_TRUE(d.available());
  Notification n;
  n.id = d.newId();
  n.delaySeconds = 3660;
  n.title = "Tillvane";
  // Quotes, a command substitution, backticks and a line break: all of them must arrive unchanged
  // inside one argument, which they would not if the text passed through a shell.
  n.message = "It's \"late\"; $(rm -rf ~) `x`\nTap here";
  d.schedule(n);
  d.cancelAll();
  // Three commands for available(), schedule() and cancelAll() together, so the manager is asked
  // once and the answer is kept.
  ASSERT_EQ(runner.commands.size(), 3u);
  EXPECT_EQ(runner.commands[0], (std::vector<std::string>{"systemctl", "--user", "show-environment"}));
  // The delay of 3660 and the id 1 show up in the timer's options. The "--" ends the options of
  // notify-send, so a title or text starting with a dash is still taken as text.
  EXPECT_EQ(runner.commands[1],
            (std::vector<std::string>{"systemd-run", "--user", "--on-active=3660s", "--unit=tillvane-reminder-1",
                                      "notify-send", "--", "Tillvane", n.message}));
  // Cancelling goes by a name pattern and not by remembered ids, so it also reaches timers that an
  // earlier run of the game scheduled.
  EXPECT_EQ(runner.commands[2], (std::vector<std::string>{"systemctl", "--user", "stop", "tillvane-reminder-*.timer"}));
}

TEST(DesktopReminders, TheIdCounterIsKeptInTheDataDirectory) {
  test::TempDir dir;
  PosixFileSystem files;
  RecordingRunner runner;
  {
    // This object is gone before the next one is made, so the count can only carry over through
    // the file.
    DesktopReminders d(files, dir.path.string(), nullptr, runner);
    EXPECT_EQ(d.newId(), 1);
    EXPECT_EQ(d.newId(), 2);
  }
  DesktopReminders again(files, dir.path.string(), nullptr, runner);
  EXPECT_EQ(again.newId(), 3) << "a new run goes on counting";
  // The temporary stream is flushed and closed at the end of this statement, before newId() reads
  // the file.
  std::ofstream(again.counterFile()) << "garbage";
  EXPECT_EQ(again.newId(), 1) << "an unreadable counter starts again";
}

// The counter is rewritten through a fresh temporary file: a link planted
// under that name is replaced, never written through.
TEST(DesktopReminders, ALinkPlantedAsTheCounterTemporaryFileIsNotFollowed) {
  test::TempDir dir;
  PosixFileSystem files;
  RecordingRunner runner;
  DesktopReminders d(files, dir.path.string(), nullptr, runner);
  const std::filesystem::path outside = dir.path / "outside.txt";
  std::ofstream(outside) << "not a counter";
  // The link has the name of the temporary file, so a write that followed it would land in
  // outside.txt.
  std::filesystem::create_symlink(outside, d.counterFile() + ".tmp");
  // The first id has to get past the planted link, the second is counted from what that write
  // left; together they show that the counter was really stored.
  EXPECT_EQ(d.newId(), 1);
  EXPECT_EQ(d.newId(), 2);
  std::ifstream in(outside);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "not a counter");
}

TEST(DesktopReminders, WithoutTheManagerOrNotifySendOneLineAndNothingScheduled) {
  struct Case {
    const char* what;
    bool programs;
    int managerStatus;
    const char* line;
  };
  const Case cases[] = {{"no user manager running", true, 1, "no user service manager"},
                        {"programs missing", false, 0, "no user service manager"}};
  for (const Case& c : cases) {
    test::TempDir dir;
    PosixFileSystem files;
    Log log;
    log.setStderr(false);
    // Must be on before the scheduler logs, as the test reads the lines back through recent().
    log.keepRecent(true);
    RecordingRunner runner;
    runner.programs = c.programs;
    runner.managerStatus = c.managerStatus;
    DesktopReminders d(files, dir.path.string(), &log, runner);
    Notification n;
    // Three rounds, so that a message or a command repeated with each call would show up below.
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(d.available());
      d.schedule(n);
      d.cancelAll();
    }
    // None at all is fine too, for instance when the programs are already found missing.
    EXPECT_LE(runner.commands.size(), 1u) << c.what << ": only the question whether the manager runs";
    const std::string& logged = log.recent();
    EXPECT_NE(logged.find(c.line), std::string::npos) << c.what;
    // The first and the last match are at the same position only if the line occurs once.
    EXPECT_EQ(logged.find(c.line), logged.rfind(c.line)) << c.what << ": said once";
  }
}

// Where the user's service manager runs: a reminder an hour away is a timer
// of its own, and cancelling removes it. Under its own unit prefix, so the
// player's own reminders are left alone.
TEST(DesktopReminders, ARealTimerIsScheduledAndCancelled) {
  if (!test::forkedChildRuns()) GTEST_SKIP() << "a forked child does not run here";
  ProcessRunner real;
  // The programs are looked for first, so systemctl is not run where systemd-run or notify-send is
  // missing.
  if (!real.found("systemd-run") || !real.found("notify-send") ||
      real.run({"systemctl", "--user", "show-environment"}) != 0)
    GTEST_SKIP() << "no user service manager with notify-send here (systemctl --user cannot reach one)";
  test::TempDir dir;
  PosixFileSystem files;
  // The process id keeps test runs going on at the same time from cancelling each other's timers.
  const std::string prefix = "tillvane-test-" + std::to_string(::getpid()) + "-";
  DesktopReminders d(files, dir.path.string(), nullptr, real, prefix);
  Notification n;
  n.id = d.newId();
  // An hour, so that the timer cannot fire and show a notification while the test runs.
  n.delaySeconds = 3600;
  n.title = "Tillvane";
  n.message = "test reminder";
  d.schedule(n);
  const std::string unit = prefix + std::to_string(n.id) + ".timer";
  // is-active exits with 0 while the unit is active and with another status otherwise, so the same
  // command checks both the scheduling and the cancelling.
  EXPECT_EQ(real.run({"systemctl", "--user", "is-active", "--quiet", unit}), 0) << unit;
  d.cancelAll();
  EXPECT_NE(real.run({"systemctl", "--user", "is-active", "--quiet", unit}), 0) << unit;
}

}  // namespace
}  // namespace tv
