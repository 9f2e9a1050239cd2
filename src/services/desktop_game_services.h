#pragma once
// The desktop's game-services client. Achievements and best scores live in a
// SQLite database in the data directory; saved games are files in a cloud
// folder that a sync tool may share between machines (cloud_folder.h). Its
// own screens (achievements, leaderboards, the saved-game picker) are state
// here that the HUD paints.
//
// Files are touched only on a worker thread. Each request becomes a job there
// and an answer due a fixed stretch of game time later; update() hands over,
// in order, the answers that are due and done. A window never waits and takes
// the answer on a later frame. With `waitForAnswers` (headless runs, which
// have no frame to keep) there is no worker: a job runs when it is asked for,
// so its answer is ready when due and a run repeats exactly.
//
// Signed in means the database is open. A database that cannot be opened or
// is damaged is moved aside and the player stays signed out for the run;
// signing in again (a screen button) starts with a fresh one.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/cloud_folder.h"
#include "services/game_services_catalog.h"
#include "services/game_services_client.h"
#include "services/game_services_db.h"

namespace tv {

class Log;

struct DesktopGameServicesSettings {
  std::filesystem::path database;  // the SQLite file
  std::filesystem::path cloudDir;  // the saved games' folder
  bool signInAtStart = true;       // false: signed out until initialize()
  double answerSeconds = 0.25;     // game time from a request to its answer
  bool waitForAnswers = false;
  GameServicesCatalog catalog = defaultGameServicesCatalog();
  std::function<std::int64_t()> clock;  // local ticks, for the dates shown and stored
  SavedGameRanker rank;                 // what conflict resolution compares
};

class DesktopGameServices : public GameServicesClient {
 public:
  enum class Screen { None, Achievements, Leaderboards, SavedGames };
  struct AchievementRow {
    std::string name;
    bool unlocked = false;
    std::int64_t at = 0;  // local ticks
  };
  struct LeaderboardRow {
    std::string name;
    std::optional<ScoreRecord> best;
  };
  struct PickerRow {
    std::string name;
  };

  // The saved games' folder is read and written through `files`; the database
  // is SQLite's own file.
  DesktopGameServices(FileSystem& files, DesktopGameServicesSettings settings, Log* log);
  ~DesktopGameServices() override;  // finishes every write asked for

  bool isInitialized() const override { return signedIn_; }
  void initialize() override;
  void unlockAchievement(const std::string& name) override;
  void reportScore(const std::string& leaderboard, std::int64_t score) override;
  void showAchievements() override;
  void showLeaderboards() override;
  void openSavedGame(const std::string& name, OpenAnswer answer) override;
  void readSavedGame(const SavedGame& game, ReadAnswer answer) override;
  void writeSavedGame(const SavedGame& game, const std::string& bytes, WriteAnswer answer) override;
  void deleteSavedGame(const SavedGame& game) override;
  void showSavedGamePicker(const SavedGamePicker& picker, OpenAnswer answer) override;
  bool isOpen(const SavedGame& game) const override;
  void update(double seconds) override;

  // The client's screens.
  Screen screen() const { return screen_; }
  void closeScreen();
  std::vector<AchievementRow> achievements() const;
  std::vector<LeaderboardRow> leaderboards() const;
  const SavedGamePicker& picker() const { return picker_; }
  const std::vector<PickerRow>& pickerRows() const { return pickerRows_; }
  void pickSavedGame(const std::string& name);
  void deleteFromPicker(const std::string& name);

  // Answers asked for and not yet handed over.
  std::size_t pending() const { return pending_.size(); }
  const DesktopGameServicesSettings& settings() const { return settings_; }

 private:
  struct Job {
    std::function<void()> work;     // on the worker
    std::function<void()> deliver;  // on the game's thread, from update()
    double dueAt = 0;
    bool done = false;  // guarded by mutex_
  };
  void submit(std::function<void()> work, std::function<void()> deliver);
  void answerLater(std::function<void()> deliver) { submit({}, std::move(deliver)); }
  void workerLoop();
  bool jobDone(Job& job);
  std::string stamp() const;
  void info(const std::string& line) const;
  void warn(const std::string& line) const;
  void refreshPicker();

  DesktopGameServicesSettings settings_;
  Log* log_;
  // The worker's own: only jobs touch these.
  GameServicesDb db_;
  CloudFolder folder_;

  // The game thread's.
  bool signedIn_ = false;
  bool signingIn_ = false;
  GameServicesRecords records_;
  std::map<std::uint64_t, std::string> open_;
  std::uint64_t nextHandle_ = 1;
  Screen screen_ = Screen::None;
  SavedGamePicker picker_;
  OpenAnswer pickerAnswer_;
  std::vector<PickerRow> pickerRows_;
  double clock_ = 0;
  std::deque<std::shared_ptr<Job>> pending_;

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tv
