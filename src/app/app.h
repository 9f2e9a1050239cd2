#pragma once
// The application: options, the engine and scene, the loop driver, the
// console and the run summary.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/scene.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/large_pages.h"
#include "services/desktop_reminders.h"
#include "services/house_ad_network.h"

namespace tv {
class DesktopGameServices;
class DesktopStoreReview;
}  // namespace tv

namespace tv {

struct AppOptions {
  std::string dataDir;
  std::uint64_t seed = 1;
  bool seedFromClock = false;  // no --seed: the seed was taken from the clock
  std::string lang;            // "it", "en", "fr", "de", "es" or empty for the system locale
  bool headless = false;
  std::optional<double> seconds;
  bool fast = false;
  std::string script;  // file, "-" for stdin, empty for none
  bool autoplay = false;
  bool quietLog = false;
  std::string clock;       // "YYYY-MM-DD HH:MM:SS": pins the local clock, which then moves with game time
  int physicsThreads = 1;  // more than 1 only where Bullet was built with threads
  // Front end.
  int windowWidth = 540;
  int windowHeight = 960;
  bool fullscreen = false;
  bool gles = false;  // an OpenGL ES 3.0 context, as a phone has
  int maxFps = 0;
  bool vsync = true;
  bool antialias = true;  // the smoothing pass, where the window has no multisampling
  std::string screenshot;
  // Ads: off, the network's game id (empty: the game's own), how often a load fills and a video fails.
  bool noAds = false;
  std::string adGameId;
  double adFillRate = 0.9;
  double adFailureRate = 0.05;
  // Reminders through the desktop's scheduler when the window is left; headless runs never schedule any.
  bool noReminders = false;
  // Game services: the saved games' folder (empty: cloud/ under the data
  // directory), and starting signed out.
  std::string cloudDir;
  bool signedOut = false;
  bool debugHud = false;  // the cloud save's status line in a corner of the window
  LargePages largePages;  // what main got of the heap on large pages, for the log
};

// A new seed for every game started without --seed.
std::uint64_t seedFromClock();

class App {
 public:
  App(AppOptions options, std::ostream& out, std::ostream& err);
  ~App();

  Engine& engine() { return *engine_; }
  Scene& scene() { return scene_; }
  Console& console() { return *console_; }
  HouseAdNetwork& adNetwork() { return *adNetwork_; }
  DesktopGameServices& gameServices() { return *gameServices_; }
  DesktopStoreReview& storeReview() { return *storeReview_; }
  const AppOptions& options() const { return options_; }

  // Runs headless to the end of the script and of --seconds; returns the exit code.
  int runHeadless();
  // Ends the run: the quit handlers, then the summary line on stdout.
  void finish();

  std::string dump();
  std::string summary();
  std::string tableCounts();
  nlohmann::ordered_json tableCountsJson();

  // Game seconds the run should last at least (from --seconds), or 0.
  double minimumSeconds() const { return options_.seconds.value_or(0.0); }

 private:
  void setupPlatform();
  std::unique_ptr<DesktopGameServices> makeGameServices();
  void reportPhysicsThreads();
  void registerCommands();
  std::string roomForPiece(const std::string& templateName, Vec3& at);

  AppOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<HouseAdNetwork> adNetwork_;
  std::unique_ptr<ProcessRunner> commands_;
  std::unique_ptr<DesktopReminders> reminders_;
  std::unique_ptr<DesktopGameServices> gameServices_;
  std::unique_ptr<DesktopStoreReview> storeReview_;
  Scene scene_;
  std::unique_ptr<Console> console_;
  bool finished_ = false;
  int zoneDrops_ = 0;  // pieces put into a zone by `collect` and `lose`
};

}  // namespace tv
