/*
 * Draws two or three goals for the calendar day, adds reported events to their counters and pays
 * one reward when all are reached. SetLoad and SetGoal only change the stored state; onFrame acts
 * on it, first redrawing an outdated or impossible day, then testing for completion, capping the
 * counters and refreshing the labels. Until GameManager reports the save as loaded, onFrame draws
 * nothing and SetGoal counts nothing. The panel has its own open and close calls, which share the
 * StopControl flag with the rest of the interface.
 */
#include "progression/daily_quest.h"

#include "engine/engine.h"
#include "presentation/text_manager.h"
#include "progression/game_services.h"
#include "table/game_manager.h"

namespace tv {

namespace {

constexpr Colour kReached{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Colour kOpen{0.0f, 0.0f, 0.0f, 1.0f};

// A stored day that no draw could have made: its reward would be paid for
// goals of nothing, or a quest could never be counted (experience is only
// ever reported to the first quest, and one event type to one quest).
bool drawable(const DailyQuestState& s) {
  // Day 0 never equals a calendar day, so onFrame will draw anew and the empty goals need no
  // check.
  if (s.DailyQuestDay == 0) return true;  // never drawn: the day's rule draws anyway
  if (s.DQ_QR != 2 && s.DQ_QR != 3) return false;
  // A goal below 1 would count as reached with no progress at all. Two equal types would both
  // advance on a single event, and a second quest of type 0 would never receive its experience.
  if (s.DQ_Q1 < 1 || s.DQ_Q2 < 1 || s.DQ_T2 == 0 || s.DQ_T2 == s.DQ_T1) return false;
  if (s.DQ_QR == 2) return true;
  return s.DQ_Q3 >= 1 && s.DQ_T3 != 0 && s.DQ_T3 != s.DQ_T1 && s.DQ_T3 != s.DQ_T2;
}

}  // namespace

// ---------------------------------------------------------------- handlers

void DailyQuest::onCreate() {
  if (!gm) gm = gameObject().get<GameManager>();
}

void DailyQuest::onStart() {
  Lang = engine().platform().systemLanguage();
  Button.setSprite(italian() ? ButtonITA : ButtonENG);
}

void DailyQuest::onFrame(float dt) {
  const Date now = today();
  ActualDay = now.day;
  // Comparing day numbers catches midnight; stale() catches the same number in another month, such
  // as quests saved on the 5th and loaded on the 5th a month later. Drawing comes before
  // QuestStatus so that an old day's progress can't earn a reward now.
  if (loaded() && (ActualDay != Quests.DailyQuestDay || stale(now))) SetQuest();
  // QuestStatus doesn't look at the finished flag itself, so this test is what keeps the reward to
  // one payment per draw.
  if (loaded() && Quests.DailyQuestDay == ActualDay && !Quests.DailyQuestFinished) QuestStatus();
  NotOver();
  RefreshUI();
  ParticleTime -= dt;
  if (ParticleTime <= 0) {
    ParticleTime = 0;
    DqParticle.hide();
  }
}

DailyQuest::Date DailyQuest::today() const {
  const LocalTime t = engine().platform().now();
  return Date{t.year, t.month, t.day};
}

bool DailyQuest::loaded() const {
  return gm && gm->GameLoaded;
}

bool DailyQuest::stale(const Date& now) const {
  return unusable_ || (drawnOn_ && *drawnOn_ != now);
}

// ---------------------------------------------------------------- reports and load

void DailyQuest::SetGoal(int type, int exp, int quantity) {
  // The text is formatted only when events are being observed, which spares the work on ordinary
  // reports.
  if (engine().eventsObserved()) engine().observe(GameEvent::SetGoal, fmt::format("{},{},{}", type, exp, quantity));
  if (!loaded()) return;
  DailyQuestState& q = Quests;
  // Experience arrives in `exp` and other events in `quantity`; only the first quest adds both, as
  // type 0 is drawn for it alone.
  if (type == q.DQ_T1) q.DQ_A1 += exp + quantity;
  if (type == q.DQ_T2) q.DQ_A2 += quantity;
  // With two quests DQ_T3 may still hold a type from an earlier day, so it must not be matched.
  if (threeQuests() && type == q.DQ_T3) q.DQ_A3 += quantity;
}

// Replaces the whole state but draws nothing; a date or content that doesn't fit makes the next
// onFrame redraw. Without a time of save, drawnOn_ stays empty and only the day number is
// compared.
void DailyQuest::SetLoad(const DailyQuestState& saved, std::int64_t savedAtTicks) {
  Quests = saved;
  unusable_ = !drawable(saved);
  drawnOn_.reset();
  if (savedAtTicks > 0) {
    const LocalTime t = localTimeFromTicks(savedAtTicks);
    drawnOn_ = Date{t.year, t.month, t.day};
  }
}

// ---------------------------------------------------------------- the draw

void DailyQuest::SetQuest() {
  Random& rnd = engine().random();
  DailyQuestState& q = Quests;
  // ActualDay must already be current, as onFrame makes it. Together with drawnOn_ and unusable_
  // below, it stops the next frame from drawing again.
  q.DailyQuestDay = ActualDay;
  q.DailyQuestFinished = false;
  q.DQ_A1 = q.DQ_A2 = q.DQ_A3 = 0;
  ParticleStart = pq1 = pq2 = pq3 = false;
  drawnOn_ = today();
  unusable_ = false;

  // The roll is 1 to 100, and 70 to 100 are 31 of those values, so about 31% of days have three
  // quests. This has to be set first because threeQuests() reads it below.
  q.DQ_QR = rnd.rangeHalfOpen(1, 101) >= 70 ? 3 : 2;
  const int t1 = rnd.rangeHalfOpen(0, 10);
  int t2 = rnd.rangeHalfOpen(1, 10);
  int t3 = threeQuests() ? rnd.rangeHalfOpen(1, 10) : 0;
  q.DQ_T1 = t1;
  // Experience goals run from 100 to 1000 in hundreds. They are rolled here because
  // SetQuantity(false, 0) returns 0, which would be a goal already reached.
  q.DQ_Q1 = t1 == 0 ? rnd.rangeHalfOpen(1, 11) * 100 : SetQuantity(false, t1);
  while (t2 == t1) t2 = rnd.rangeHalfOpen(1, 10);
  // The loop above has rerolled until the types differ: a 4 against a first type of 4 is thrown
  // again, while a first type of 0 can't collide with a roll of 1 to 9.
  q.DQ_T2 = t2;
  q.DQ_Q2 = SetQuantity(false, t2);
  // With two quests the third keeps its old values; nothing reads them.
  if (threeQuests()) {
    while (t3 == t1 || t3 == t2) t3 = rnd.rangeHalfOpen(1, 10);
    q.DQ_T3 = t3;
    q.DQ_Q3 = SetQuantity(false, t3);
  }
  q.DailyReward = Ricompensa(q.DQ_QR);
}

// The upper bound is excluded: type 1 gives 20 to 100 in tens, type 3 gives 10 or 20, and types 4
// and 9 give 1 or 2. An unknown type gives 0.
int DailyQuest::SetQuantity(bool exp, int type) {
  Random& rnd = engine().random();
  switch (type) {
    case 0: return exp ? rnd.rangeHalfOpen(1, 11) * 100 : 0;
    case 1: return rnd.rangeHalfOpen(2, 11) * 10;
    case 2: return rnd.rangeHalfOpen(1, 4);
    case 3: return rnd.rangeHalfOpen(1, 3) * 10;
    case 4:
    case 9: return rnd.rangeHalfOpen(1, 3);
    case 5:
    case 6: return 1;
    case 7:
    case 8: return rnd.rangeHalfOpen(1, 5);
    default: return 0;
  }
}

// Two quests yield reward 0 or 1, three yield 2 or 3, with an even chance within each pair.
int DailyQuest::Ricompensa(int dqr) {
  const int h = engine().random().rangeHalfOpen(0, 2);
  return dqr == 2 ? h : 2 + h;
}

// ---------------------------------------------------------------- progress

void DailyQuest::QuestStatus() {
  const DailyQuestState& q = Quests;
  const bool done1 = q.DQ_A1 >= q.DQ_Q1, done2 = q.DQ_A2 >= q.DQ_Q2, done3 = q.DQ_A3 >= q.DQ_Q3;
  if (done1 && done2 && (!threeQuests() || done3)) {
    // Set before paying, so the next frame no longer gets here.
    Quests.DailyQuestFinished = true;
    DareRicompensa();
    StartParticle();
    if (Services) Services->UnlockAchievement("DailyQuests");
    SetDailyQuestsCompleted();
  }
  // Each flag lets its quest restart the effect once per draw; without it the effect would restart
  // on every frame after the goal is met.
  auto reached = [this](bool done, bool& started) {
    if (!done || started) return;
    StartParticle();
    started = true;
  };
  reached(done1, pq1);
  reached(done2, pq2);
  if (threeQuests()) reached(done3, pq3);
  // SetQuest clears ParticleStart, so the first check after a draw also calls attention to the new
  // quests.
  if (!ParticleStart) {
    ParticleStart = true;
    StartParticle();
  }
}

void DailyQuest::DareRicompensa() {
  if (!gm) return;
  switch (Quests.DailyReward) {
    case 0: gm->AddCoin(100); break;
    case 1: gm->DailyPrizeSpawn(false); break;
    case 2: gm->DailyPrizeSpawn(true); break;
    // Added to the time still running, so 40 seconds left become 220.
    case 3: gm->GetAllTime += float(kGetAllSeconds); break;
    default: break;
  }
}

// Caps what the labels show, so 7 of 5 reads as 5. A capped counter still passes the >= tests in
// QuestStatus.
void DailyQuest::NotOver() {
  DailyQuestState& q = Quests;
  if (q.DQ_A1 > q.DQ_Q1) q.DQ_A1 = q.DQ_Q1;
  if (q.DQ_A2 > q.DQ_Q2) q.DQ_A2 = q.DQ_Q2;
  if (q.DQ_A3 > q.DQ_Q3) q.DQ_A3 = q.DQ_Q3;
}

void DailyQuest::StartParticle() {
  // The time is reset, not added up: a second start after 10 seconds gives 30 more, not 50.
  DqParticle.show();
  ParticleTime = kParticleSeconds;
}

void DailyQuest::SetDailyQuestsCompleted() {
  // The 0 is a placeholder; for this key Game_Services keeps the count itself.
  if (Services) Services->SetLeaderboard("topdailyquester", 0);
}

// ---------------------------------------------------------------- the panel

std::string DailyQuest::ReturnText(int type, int quantity) const {
  const std::string n = std::to_string(quantity);
  const bool it = italian();
  switch (type) {
    case 0: return (it ? "Accumula " : "Collect ") + n + " XP";
    case 1: return it ? "Accumula " + n + " Gettoni" : "Collect " + n + " Coins";
    case 2: return it ? "Raccogli " + n + " Prize" : "Collect " + n + " Prizes";
    case 3: return it ? "Spendi " + n + " Gettoni" : "Use " + n + " Coins";
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    // Types 4 to 9 state only the amount, because the icon beside them shows what to collect.
    case 9: return (it ? "Accumula " : "Collect ") + n;
    default: return "";
  }
}

Sprite DailyQuest::ReturnSprite(int type) const {
  switch (type) {
    case 4: return CShower;
    case 5: return CCombine;
    case 6: return CTornado;
    case 7: return CGift;
    case 8: return CWall;
    case 9: return CGiantCoin;
    default: return Sprite{};
  }
}

void DailyQuest::RefreshUI() {
  if (!loaded()) return;
  const DailyQuestState& q = Quests;
  const bool three = threeQuests();
  auto progress = [](TextLabel& label, int done, int goal) {
    label.text = std::to_string(done);
    label.colour = done >= goal ? kReached : kOpen;
  };
  progress(A1Text, q.DQ_A1, q.DQ_Q1);
  progress(A2Text, q.DQ_A2, q.DQ_Q2);
  progress(A3Text, q.DQ_A3, q.DQ_Q3);
  Type3.setActive(three);
  Q1Text.text = ReturnText(q.DQ_T1, q.DQ_Q1);
  Q2Text.text = ReturnText(q.DQ_T2, q.DQ_Q2);
  if (three) Q3Text.text = ReturnText(q.DQ_T3, q.DQ_Q3);
  auto icon = [this](Image& image, int type, bool used) {
    image.setActive(used && type >= 4);
    if (image.showing()) image.setSprite(ReturnSprite(type));
  };
  icon(Q1I, q.DQ_T1, true);
  icon(Q2I, q.DQ_T2, true);
  icon(Q3I, q.DQ_T3, three);
  const Sprite* art[4][2] = {
      {&Coins100ITA, &Coins100ENG}, {&RareITA, &RareENG}, {&LegITA, &LegENG}, {&Min3ITA, &Min3ENG}};
  // drawable() doesn't check the reward, so a loaded value outside 0 to 3 is stopped here before
  // it indexes the table.
  const bool known = q.DailyReward >= 0 && q.DailyReward < 4;
  DQ_Reward.setActive(known);
  if (known) DQ_Reward.setSprite(*art[q.DailyReward][italian() ? 0 : 1]);
  // An open panel follows the day: a day finished, or a new day drawn at
  // midnight, shows without closing it first.
  if (DQ_Obj.showing()) refreshStamp();
}

void DailyQuest::refreshStamp() {
  Finished.setActive(Quests.DailyQuestFinished);
  if (Quests.DailyQuestFinished) Finished.setSprite(italian() ? FinishedITA : FinishedENG);
  const int completed = gm ? gm->DQ_Completed : 0;
  StatsDailyQuestsCompletedText.text =
      (italian() ? "Missioni Giornaliere Completate " : "Daily Quests Completed ") + std::to_string(completed);
}

void DailyQuest::OpenUI() {
  // Something else already holds the controls, so the panel doesn't open over it.
  if (tm && tm->StopControl) return;
  if (tm) tm->StopControl = true;
  DQ_Image.setSprite(italian() ? DQ_ITA : DQ_ENG);
  refreshStamp();
  DQ_Obj.show();
  StatsDailyQuestsCompleted.show();
}

void DailyQuest::CloseUI() {
  // Closing a panel that isn't open must not release StopControl while another window holds it.
  if (!DQ_Obj.showing()) return;
  if (tm) tm->StopControl = false;
  StatsDailyQuestsCompleted.hide();
  DQ_Obj.hide();
}

// ---------------------------------------------------------------- console

void DailyQuest::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_DAILY_QUEST_FIELDS);

  r.op("SetGoal", [this](int t, int e, int q) { SetGoal(t, e, q); });
  r.op("OpenUI", [this] { OpenUI(); });
  r.op("CloseUI", [this] { CloseUI(); });
  r.op("SetQuest", [this] { SetQuest(); });
  r.op("SetQuantity", [this](bool e, int t) { return SetQuantity(e, t); });
  r.op("Ricompensa", [this](int dqr) { return Ricompensa(dqr); });
  r.op("ReturnText", [this](int t, int q) { return ReturnText(t, q); });
  r.op("NotOver", [this] { NotOver(); });
  r.op("StartParticle", [this] { StartParticle(); });
}

}  // namespace tv
