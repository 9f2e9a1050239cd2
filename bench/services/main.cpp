// Cost of the game services on this machine:
//   - one SQLite write (an unlock, a best score), each a synced transaction;
//   - one write of the cloud copy into the cloud folder (temporary file,
//     fsync, rename, folder fsync);
//   - the frames of the game's own scene (empty table), paced to real time,
//     while the services are busy: a cloud pass every 5 s, a score post and
//     an unlock every second. The files are written on the client's worker;
//     what a frame pays is the calls, the answers handed over and the pass's
//     steps (the decision reads the stats file to upload it);
//   - the decision with the cloud copy ahead, and taking it when the player
//     says yes (a save-folder write on the game's thread, as every save is).
//
//   services [--writes N] [--seconds S] [--dir DIR]
//
// Prints one JSON line per measurement: median, p99 and max in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/scene.h"
#include "engine/engine.h"
#include "engine/posix_file_system.h"
#include "persistence/cloud_save_game.h"
#include "persistence/save_game_system.h"
#include "persistence/save_store.h"
#include "progression/game_services.h"
#include "services/cloud_folder.h"
#include "services/desktop_game_services.h"
#include "services/game_services_db.h"
#include "table/game_manager.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void report(const char* what, std::vector<double> t, const char* extra = "") {
  std::sort(t.begin(), t.end());
  auto at = [&](double q) { return t.empty() ? 0.0 : t[std::min(t.size() - 1, std::size_t(q * double(t.size())))]; };
  std::printf("{\"what\":\"%s\",\"n\":%zu,\"median_us\":%.1f,\"p99_us\":%.1f,\"max_us\":%.1f%s}\n", what, t.size(),
              at(0.5), at(0.99), t.empty() ? 0.0 : t.back(), extra);
}

// Times what the game's thread spends in the client: every call and every
// update() that hands answers over (the answer handlers run inside it).
class TimedClient : public tv::GameServicesClient {
 public:
  explicit TimedClient(tv::DesktopGameServices& c) : c_(c) {}
  double spent = 0;  // microseconds since last taken
  double take() { return std::exchange(spent, 0.0); }

  bool isInitialized() const override { return c_.isInitialized(); }
  void initialize() override {
    time([&] { c_.initialize(); });
  }
  void unlockAchievement(const std::string& n) override {
    time([&] { c_.unlockAchievement(n); });
  }
  void reportScore(const std::string& b, std::int64_t s) override {
    time([&] { c_.reportScore(b, s); });
  }
  void showAchievements() override { c_.showAchievements(); }
  void showLeaderboards() override { c_.showLeaderboards(); }
  void openSavedGame(const std::string& n, OpenAnswer a) override {
    time([&] { c_.openSavedGame(n, a); });
  }
  void readSavedGame(const tv::SavedGame& g, ReadAnswer a) override {
    time([&] { c_.readSavedGame(g, a); });
  }
  void writeSavedGame(const tv::SavedGame& g, const std::string& b, WriteAnswer a) override {
    time([&] { c_.writeSavedGame(g, b, a); });
  }
  void deleteSavedGame(const tv::SavedGame& g) override {
    time([&] { c_.deleteSavedGame(g); });
  }
  void showSavedGamePicker(const tv::SavedGamePicker& p, OpenAnswer a) override { c_.showSavedGamePicker(p, a); }
  bool isOpen(const tv::SavedGame& g) const override { return c_.isOpen(g); }
  void update(double seconds) override {
    time([&] { c_.update(seconds); });
  }

 private:
  template <class F>
  void time(F f) {
    if (depth_++ == 0) {
      const auto a = Clock::now();
      f();
      spent += micros(Clock::now() - a);
    } else {
      f();  // a call made from an answer is inside the update already timed
    }
    --depth_;
  }
  tv::DesktopGameServices& c_;
  int depth_ = 0;
};

// `seconds` of frames paced to real time, as in the window, while the
// services work: a cloud pass every 5 s (its open, read and decision run here
// at the sequence's times), a score post and an unlock every second. Returns
// the services' own time in each frame, and the whole frames.
std::vector<double> frames(const fs::path& dir, double seconds, std::vector<double>& whole) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  tv::Engine engine;
  engine.log().setStderr(false);
  engine.log().setLevel(tv::LogLevel::Warning);
  engine.platform().setDataDir(dir.string());
  tv::DesktopGameServicesSettings s;
  s.database = dir / "gameservices.db";
  s.cloudDir = dir / "cloud";
  s.clock = [&engine] { return engine.platform().nowTicks(); };
  s.rank = tv::CloudSaveGame::RankCloudCopy;
  tv::DesktopGameServices desktop(engine.platform().files(), s, &engine.log());
  TimedClient client(desktop);
  tv::SceneServices platform;
  platform.gameServices = &client;
  tv::Scene scene = tv::buildScene(engine, platform);
  engine.destroy(*scene.startCoin);
  scene.gm->StartCoin = nullptr;
  engine.runStartHandlers();
  // Past the start-up and its cloud check, with a stats file for the cloud to carry.
  const auto period = std::chrono::microseconds(16667);
  auto due = Clock::now();
  for (int f = 0; f < 8 * 60; ++f) {
    engine.runTicks(5);
    std::this_thread::sleep_until(due += period);
  }
  const char* achievements[] = {"Level1",      "Level10", "Level25",     "Level50",       "Level100",
                                "Tornado",     "Combine", "DailyQuests", "FirstPrize",    "PrizeLevel1",
                                "PrizeLevel6", "WallUp",  "RarePrize",   "LegendaryPrize"};
  tv::CloudSaveGame& cloud = *scene.cloud;
  std::vector<double> own;
  const int n = int(seconds * 60);
  client.take();
  for (int f = 0; f < n; ++f) {
    const auto start = Clock::now();
    double mine = 0;
    auto timed = [&](auto&& op) {
      const auto a = Clock::now();
      op();
      mine += micros(Clock::now() - a);
    };
    if (f % 60 == 0) {
      timed([&] { scene.services->UnlockAchievement(achievements[(f / 60) % std::size(achievements)]); });
      timed([&] { scene.services->SetLeaderboard("toplevel", scene.gm->Livello); });
    }
    // The update pass's three steps, 2 s apart.
    if (f % 300 == 0) timed([&] { cloud.OpenSavedGame(); });
    if (f % 300 == 120) timed([&] { cloud.ReadSavedGame(cloud.mySavedGame); });
    if (f % 300 == 240) timed([&] { cloud.DownloadFromCloud(); });
    client.take();  // the calls above are in `mine` already
    engine.runTicks(5);
    own.push_back(mine + client.take());
    whole.push_back(micros(Clock::now() - start));
    std::this_thread::sleep_until(due += period);
  }
  // The decision when the cloud copy is ahead: it opens the question.
  std::string copy = *tv::SaveStore(engine.platform().files(), dir).readRaw("Save/tillvaner.kvx");
  const std::string key = "\"livello\":{\"__type\":\"int\",\"value\":";
  if (const auto at = copy.find(key); at != std::string::npos) copy.insert(at + key.size(), "9");
  std::vector<double> ask;
  for (int i = 0; i < 50; ++i) {
    cloud.stopAsk = false;
    cloud.downloaded = copy;
    const auto a = Clock::now();
    cloud.DownloadFromCloud();
    ask.push_back(micros(Clock::now() - a));
    if (!cloud.CloudObj.showing()) std::fprintf(stderr, "the question did not open\n");
    cloud.CloseAsk();
  }
  report("decision with the cloud ahead (the question opens)", ask);
  // Taking it: the cloud file written through the save store, renamed over
  // the stats file, the progress loaded again and the preference file saved,
  // all on the game's thread as every save-folder write is.
  std::vector<double> take;
  for (int i = 0; i < 20; ++i) {
    cloud.stopAsk = false;
    scene.gm->Livello = 0;
    cloud.downloaded = copy;
    cloud.DownloadFromCloud();
    if (!cloud.CloudObj.showing()) std::fprintf(stderr, "the question did not open\n");
    const auto a = Clock::now();
    cloud.AcceptChange();
    take.push_back(micros(Clock::now() - a));
  }
  report("taking the cloud copy (the player's yes)", take);
  return own;
}

}  // namespace

int main(int argc, char** argv) {
  int writes = 200;
  double seconds = 60;
  fs::path dir = fs::temp_directory_path() / ("tillvane-services-bench-" + std::to_string(::getpid()));
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--writes")) writes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
  }
  fs::create_directories(dir);

  {
    tv::GameServicesDb db;
    if (db.open(dir / "bench.db", "x").state != tv::GameServicesDb::Opened::Ok) {
      std::fprintf(stderr, "cannot open the database\n");
      return 1;
    }
    std::vector<double> unlock, score;
    std::string error;
    for (int i = 0; i < writes; ++i) {
      auto a = Clock::now();
      db.unlock(fmt::format("a{}", i), i, error);
      auto b = Clock::now();
      db.reportScore("lb", i, i, error);
      auto c = Clock::now();
      unlock.push_back(micros(b - a));
      score.push_back(micros(c - b));
    }
    report("sqlite unlock (worker)", unlock);
    report("sqlite best score (worker)", score);
  }
  {
    tv::PosixFileSystem files;
    tv::CloudFolder folder(files, dir / "cloud", tv::CloudSaveGame::RankCloudCopy);
    const std::string doc(2500, 'x');  // a stats document is about this long
    std::vector<double> w;
    for (int i = 0; i < writes; ++i) {
      auto a = Clock::now();
      folder.write("savegame", doc);
      w.push_back(micros(Clock::now() - a));
    }
    report("cloud file write (worker)", w);
  }
  std::vector<double> whole;
  std::vector<double> own = frames(dir / "game", seconds, whole);
  report("services' own time in a frame (cloud pass, score, unlock)", own);
  report("whole frame, empty table", whole);
  fs::remove_all(dir);
  return 0;
}
