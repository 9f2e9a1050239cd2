/*
 * Carries out game-services requests against a local database and a cloud folder without holding
 * up the frame. A request checks its preconditions on the game's thread, then submit() pairs the
 * slow part with an answer and puts the pair in pending_. The worker takes the slow parts from
 * queue_ in order, and update() later runs the answers on the game's thread. The two halves share
 * a small heap block that the work fills and the answer reads, and records_, open_ and the screen
 * state change on the game's thread alone. Most requests need signedIn_, which the answer to
 * initialize() sets.
 */
#include "services/desktop_game_services.h"

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/platform.h"

namespace tv {

// folder_ reads settings_, not the moved-from parameter, which works because settings_ is declared
// before it in the class.
DesktopGameServices::DesktopGameServices(FileSystem& files, DesktopGameServicesSettings settings, Log* log)
    : settings_(std::move(settings)), log_(log), folder_(files, settings_.cloudDir, settings_.rank) {
  // Starts before initialize(): submit() looks for a joinable worker and would otherwise open the
  // database on the calling thread.
  if (!settings_.waitForAnswers) worker_ = std::thread([this] { workerLoop(); });
  if (settings_.signInAtStart) initialize();
}

// Jobs still queued are run, but their answers are not: nobody calls update() any more, so
// callbacks left in pending_ are dropped.
DesktopGameServices::~DesktopGameServices() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The worker runs every job still queued first: an unlock asked for just
  // before quitting still reaches the disk.
  if (worker_.joinable()) worker_.join();
}

void DesktopGameServices::info(const std::string& line) const {
  if (log_) log_->info("{}", line);
}
void DesktopGameServices::warn(const std::string& line) const {
  if (log_) log_->warning("{}", line);
}

// Fixed-width, zero-padded fields: 5 March 2024, 07:08:09 gives "20240305-070809", so stamps sort
// by time as plain text. With no clock set the tick count is 0.
std::string DesktopGameServices::stamp() const {
  const LocalTime t = localTimeFromTicks(settings_.clock ? settings_.clock() : 0);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// ---- the worker and the answers ----------------------------------------------

void DesktopGameServices::submit(std::function<void()> work, std::function<void()> deliver) {
  auto job = std::make_shared<Job>();
  job->deliver = std::move(deliver);
  // clock_ moves only in update(), so requests made between two updates fall due together and
  // pending_ stays ordered by due time.
  job->dueAt = clock_ + settings_.answerSeconds;
  pending_.push_back(job);
  // An answer with no work is ready at once but still takes its place in pending_, so it cannot
  // overtake earlier requests.
  if (!work) {
    job->done = true;
    return;
  }
  // Without a worker the job runs here, before submit() returns. Its answer still waits for
  // update(), so callers see the same order of events in both modes.
  if (!worker_.joinable()) {
    work();
    job->done = true;
    return;
  }
  job->work = std::move(work);
  {
    // The job is complete before it enters queue_; from then on the worker may run it, and `done`
    // needs the mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job);
  }
  wake_.notify_one();
}

void DesktopGameServices::workerLoop() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate covers a wake-up that came before the wait began as well as a spurious one.
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // An empty queue here means stopping_ is set. Testing the queue and not the flag is what
      // drains the remaining jobs before the thread ends.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the mutex, so a slow disk does not block submit() or jobDone() on the game's
    // thread.
    job->work();
    {
      // Setting `done` under the mutex also publishes what the work wrote: once jobDone() has seen
      // true, the answer can read the shared results without a lock.
      std::lock_guard<std::mutex> lock(mutex_);
      job->done = true;
    }
    finished_.notify_all();
  }
}

bool DesktopGameServices::jobDone(Job& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  return job.done;
}

void DesktopGameServices::update(double seconds) {
  clock_ += seconds;
  while (!pending_.empty()) {
    std::shared_ptr<Job> job = pending_.front();
    // The tolerance absorbs rounding in the summed frame times: ten steps of 0.1 add up to
    // slightly less than 1.0. Jobs behind this one are due no earlier, so the loop can stop.
    if (job->dueAt > clock_ + 1e-9) break;
    // A due but unfinished job also holds back those behind it, which keeps answers in the order
    // of the requests.
    if (!jobDone(*job)) {
      if (!settings_.waitForAnswers) break;
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [&] { return job->done; });
    }
    // Removed before its answer runs, since the answer may call submit() and change pending_. The
    // local pointer keeps the job alive meanwhile.
    pending_.pop_front();
    // An answer may ask for more; it queues behind the ones already there.
    if (job->deliver) job->deliver();
  }
}

// ---- sign-in, achievements, leaderboards --------------------------------------

void DesktopGameServices::initialize() {
  // signingIn_ covers the time between request and answer, so a second call cannot queue another
  // open. Each outcome clears it, and after a failed sign-in initialize() may be called again.
  if (signedIn_ || signingIn_) return;
  signingIn_ = true;
  struct Out {
    GameServicesDb::OpenResult opened;
    GameServicesRecords records;
    std::string error;
  };
  auto out = std::make_shared<Out>();
  // Taken here and copied into the job, so the stamp shows when sign-in was asked for, not when
  // the worker got to it.
  const std::string when = stamp();
  submit(
      [this, out, when] {
        out->opened = db_.open(settings_.database, when);
        if (out->opened.state == GameServicesDb::Opened::Ok) out->records = db_.load(out->error);
      },
      [this, out] {
        signingIn_ = false;
        const std::string file = settings_.database.filename().string();
        switch (out->opened.state) {
          case GameServicesDb::Opened::Ok:
            signedIn_ = true;
            records_ = std::move(out->records);
            info(fmt::format("game services: signed in ({} achievements, {} leaderboards kept in {})",
                             records_.unlocked.size(), records_.best.size(), file));
            break;
          case GameServicesDb::Opened::Damaged:
            warn(fmt::format("game services: {} is damaged ({}); moved to {}; playing signed out", file,
                             out->opened.detail, out->opened.movedTo));
            break;
          case GameServicesDb::Opened::Newer:
            warn(fmt::format("game services: {} comes from a later game ({}); left alone, playing signed out", file,
                             out->opened.detail));
            break;
          case GameServicesDb::Opened::Failed:
            warn(fmt::format("game services: cannot open {} ({}); playing signed out", file, out->opened.detail));
            break;
        }
      });
}

void DesktopGameServices::unlockAchievement(const std::string& name) {
  if (!signedIn_) return;
  const CatalogEntry* entry = settings_.catalog.achievement(name);
  if (!entry) {
    warn("game services: no achievement called \"" + name + "\"");
    return;
  }
  // records_ changes only when the answer arrives, so a repeat before then still queues a job;
  // emplace() in the answer then leaves the time already recorded.
  if (records_.unlocked.count(entry->id)) return;
  const std::int64_t at = settings_.clock ? settings_.clock() : 0;
  auto error = std::make_shared<std::string>();
  auto ok = std::make_shared<bool>(false);
  const std::string id = entry->id;
  submit([this, id, at, error, ok] { *ok = db_.unlock(id, at, *error); },
         [this, id, name, at, error, ok] {
           if (!*ok) return warn("game services: achievement \"" + name + "\" not kept: " + *error);
           records_.unlocked.emplace(id, at);
           info("game services: achievement unlocked: " + name);
         });
}

void DesktopGameServices::reportScore(const std::string& leaderboard, std::int64_t score) {
  if (!signedIn_) return;
  const CatalogEntry* entry = settings_.catalog.leaderboard(leaderboard);
  if (!entry) {
    warn("game services: no leaderboard called \"" + leaderboard + "\"");
    return;
  }
  // The time is that of the report, not of the write. The answer only ever raises the best held
  // here: after 120, a 90 changes nothing, another 120 keeps the earlier date, and 150 replaces
  // it.
  const std::int64_t at = settings_.clock ? settings_.clock() : 0;
  auto error = std::make_shared<std::string>();
  auto ok = std::make_shared<bool>(false);
  const std::string id = entry->id;
  submit([this, id, score, at, error, ok] { *ok = db_.reportScore(id, score, at, *error); },
         [this, id, leaderboard, score, at, error, ok] {
           if (!*ok) return warn("game services: score for \"" + leaderboard + "\" not kept: " + *error);
           // The first score a board gets is the player's first entry on it
           // (a new player's level 0 too), not a best beaten.
           auto it = records_.best.find(id);
           if (it == records_.best.end()) {
             records_.best[id] = ScoreRecord{score, at};
             info(fmt::format("game services: first score on {}: {}", leaderboard, score));
           } else if (score > it->second.score) {
             // Logged before the assignment below, which overwrites the old score it prints.
             info(fmt::format("game services: new best on {}: {} (was {})", leaderboard, score, it->second.score));
             it->second = ScoreRecord{score, at};
           }
         });
}

void DesktopGameServices::showAchievements() {
  if (signedIn_) screen_ = Screen::Achievements;
}

void DesktopGameServices::showLeaderboards() {
  if (signedIn_) screen_ = Screen::Leaderboards;
}

std::vector<DesktopGameServices::AchievementRow> DesktopGameServices::achievements() const {
  std::vector<AchievementRow> rows;
  // Rows follow the catalog, so locked achievements are listed too; signed out, records_ is empty
  // and all of them show as locked.
  for (const CatalogEntry& e : settings_.catalog.achievements) {
    AchievementRow r{e.name, false, 0};
    if (auto it = records_.unlocked.find(e.id); it != records_.unlocked.end()) r.unlocked = true, r.at = it->second;
    rows.push_back(r);
  }
  return rows;
}

std::vector<DesktopGameServices::LeaderboardRow> DesktopGameServices::leaderboards() const {
  std::vector<LeaderboardRow> rows;
  for (const CatalogEntry& e : settings_.catalog.leaderboards) {
    LeaderboardRow r{e.name, std::nullopt};
    if (auto it = records_.best.find(e.id); it != records_.best.end()) r.best = it->second;
    rows.push_back(r);
  }
  return rows;
}

void DesktopGameServices::closeScreen() {
  const Screen was = screen_;
  screen_ = Screen::None;
  if (was == Screen::SavedGames && pickerAnswer_) {
    // A moved-from std::function has no specified state, so the member is emptied explicitly;
    // other methods test it to see whether a picker is waiting for an answer.
    OpenAnswer answer = std::move(pickerAnswer_);
    pickerAnswer_ = {};
    // Goes through answerLater() so that the callback runs from update() and never inside
    // closeScreen().
    answerLater([answer] { answer(SavedGame{}, "closed by the player"); });
  }
}

// ---- saved games ----------------------------------------------------------------

bool DesktopGameServices::isOpen(const SavedGame& game) const {
  return signedIn_ && open_.count(game.id) != 0;
}

void DesktopGameServices::openSavedGame(const std::string& name, OpenAnswer answer) {
  if (!signedIn_) return answerLater([answer] { answer(SavedGame{}, "not signed in"); });
  struct Out {
    Status status = Status::success();
    std::vector<std::string> notes;
  };
  auto out = std::make_shared<Out>();
  const std::string when = stamp();
  // The worker only collects notes; they are logged in the answer, on the game's thread. A handle
  // is made only on success, and opening one name twice gives two handles.
  submit([this, out, name, when] { out->status = folder_.resolve(name, when, out->notes); },
         [this, out, name, answer] {
           for (const std::string& n : out->notes) info("cloud folder: " + n);
           if (!out->status) return answer(SavedGame{}, out->status.error());
           const SavedGame game{nextHandle_++, name};
           open_[game.id] = name;
           answer(game, "");
         });
}

void DesktopGameServices::readSavedGame(const SavedGame& game, ReadAnswer answer) {
  if (!isOpen(game)) return answerLater([answer, game] { answer(game, "", "the saved game is not open"); });
  auto out = std::make_shared<Result<std::string>>(Result<std::string>::failure("not read"));
  // The name is copied now, so a queued read does not depend on the handle still being open when
  // the worker reaches it. The isOpen() check means this lookup adds no entry.
  const std::string name = open_[game.id];
  // Success passes the bytes with an empty error, failure passes empty bytes with the reason.
  submit([this, out, name] { *out = folder_.read(name); },
         [out, game, answer] { answer(game, *out ? **out : std::string(), *out ? std::string() : out->error()); });
}

void DesktopGameServices::writeSavedGame(const SavedGame& game, const std::string& bytes, WriteAnswer answer) {
  if (!isOpen(game)) return answerLater([answer, game] { answer(game, "the saved game is not open"); });
  auto out = std::make_shared<Status>(Status::success());
  const std::string name = open_[game.id];
  // The job holds its own copy of the bytes, so the caller may change its buffer at once. With
  // jobs run in order, a read asked for after this write runs after it.
  submit([this, out, name, bytes] { *out = folder_.write(name, bytes); },
         [out, game, answer] { answer(game, out->error()); });
}

void DesktopGameServices::deleteSavedGame(const SavedGame& game) {
  if (!isOpen(game)) return;
  // Copied before the loop below erases the entry. The handles close at once, ahead of the file's
  // removal, so later reads and writes get the "not open" answer, while requests already queued
  // still run first.
  const std::string name = open_[game.id];
  // Every handle on it goes with it.
  for (auto it = open_.begin(); it != open_.end();) it = it->second == name ? open_.erase(it) : std::next(it);
  auto out = std::make_shared<Status>(Status::success());
  submit([this, out, name] { *out = folder_.remove(name); },
         [this, out, name] {
           if (*out)
             info("cloud folder: deleted the saved game " + name);
           else
             warn("cloud folder: " + out->error());
         });
}

void DesktopGameServices::showSavedGamePicker(const SavedGamePicker& picker, OpenAnswer answer) {
  if (!signedIn_) return answerLater([answer] { answer(SavedGame{}, "not signed in"); });
  picker_ = picker;
  pickerAnswer_ = std::move(answer);
  // Clears the last picker's rows, so the screen is empty until the new listing arrives.
  pickerRows_.clear();
  screen_ = Screen::SavedGames;
  refreshPicker();
}

void DesktopGameServices::refreshPicker() {
  auto names = std::make_shared<std::vector<std::string>>();
  // The limit is applied when the answer arrives: with maxShown at 3 and five names listed, the
  // first three are kept in the folder's order.
  submit([this, names] { *names = folder_.list(); },
         [this, names] {
           pickerRows_.clear();
           for (const std::string& n : *names)
             if (int(pickerRows_.size()) < picker_.maxShown) pickerRows_.push_back(PickerRow{n});
         });
}

void DesktopGameServices::pickSavedGame(const std::string& name) {
  if (screen_ != Screen::SavedGames || !pickerAnswer_) return;
  // Taken out before the screen closes, so a second pick or a closeScreen() cannot answer the same
  // request again. openSavedGame() then delivers the result.
  OpenAnswer answer = std::move(pickerAnswer_);
  pickerAnswer_ = {};
  screen_ = Screen::None;
  openSavedGame(name, answer);
}

void DesktopGameServices::deleteFromPicker(const std::string& name) {
  if (screen_ != Screen::SavedGames || !picker_.allowDelete) return;
  for (auto it = open_.begin(); it != open_.end();) it = it->second == name ? open_.erase(it) : std::next(it);
  auto out = std::make_shared<Status>(Status::success());
  submit([this, out, name] { *out = folder_.remove(name); },
         [this, out, name] {
           if (*out)
             info("cloud folder: deleted the saved game " + name + " from the picker");
           else
             warn("cloud folder: " + out->error());
           // Listing again from the answer puts the new listing after the removal. It happens on
           // failure too, so the rows show what the folder really holds.
           refreshPicker();
         });
}

}  // namespace tv
