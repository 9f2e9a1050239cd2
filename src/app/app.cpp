/*
 * Builds one whole game from its options and can run it without a window. The constructor makes
 * the engine and its platform settings first, then the services, the scene that is handed bare
 * pointers to them, and last the console with its commands. Console commands return a number of
 * ticks, which the headless run plays out before it reads the next line. At the end the counters
 * kept by the engine and the game manager's fields become one JSON summary line on the output
 * stream.
 */
#include "app/app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/reflect.h"
#include "persistence/cloud_save_game.h"
#include "services/desktop_game_services.h"
#include "services/desktop_store_review.h"
#include "table/autoplay.h"
#include "table/events.h"
#include "table/game_manager.h"
#include "table/piece.h"
#include "table/piece_kinds.h"
#include "table/piece_spacing.h"

namespace tv {

namespace {
// Shared by the signal handler and the run loops: the handler does nothing but set this flag, and
// the loops poll it between slices of ticks, so an interrupted run still reaches its summary.
std::atomic<bool> gStopSignal{false};
void onSignal(int) {
  gStopSignal = true;
}
}  // namespace

// The order matters. Platform setup comes straight after the engine, because the lines logged
// below should reach the log file and the services read the data directory and clock it sets. The
// services must exist before the scene is built, and the console needs the scene's tap surface.
App::App(AppOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
  EngineConfig cfg;
  cfg.seed = options_.seed;
  cfg.physics.threads = options_.physicsThreads;
  engine_ = std::make_unique<Engine>(cfg);
  setupPlatform();
  if (options_.seedFromClock)
    engine_->log().info("seed {} from the clock (--seed {} plays this game again)", options_.seed, options_.seed);
  reportPhysicsThreads();
  // Advised is a byte count; shifting by 20 gives whole MiB, so 64 MiB of heap, 67108864 bytes,
  // logs as 64.
  if (options_.largePages.advised > 0)
    engine_->log().info("heap on large pages: {} MiB", options_.largePages.advised >> 20);
  else
    engine_->log().info("heap on small pages: {}", options_.largePages.why);
  HouseAdSettings ads;
  ads.enabled = !options_.noAds;
  ads.fillRate = options_.adFillRate;
  ads.failureRate = options_.adFailureRate;
  ads.seed = options_.seed;
  adNetwork_ = std::make_unique<HouseAdNetwork>(ads, &engine_->log());
  gameServices_ = makeGameServices();
  SceneServices services;
  services.ads = adNetwork_.get();
  services.gameServices = gameServices_.get();
  DesktopStoreReviewSettings review;
  review.dataDir = engine_->platform().dataDir();
  // Asking the platform for the time, not the system, lets a clock set on the command line govern
  // this service too.
  review.clock = [&p = engine_->platform()] { return p.nowTicks(); };
  storeReview_ = std::make_unique<DesktopStoreReview>(engine_->platform().files(), std::move(review), &engine_->log());
  services.review = storeReview_.get();
  services.adGameId = options_.adGameId;
  // A headless run is a simulation, not the player's game: it neither
  // schedules nor cancels the player's reminders.
  if (!options_.headless && !options_.noReminders) {
    // The runner is made first because the reminders are given a reference to it, so it has to
    // outlive them.
    commands_ = std::make_unique<ProcessRunner>();
    Platform& p = engine_->platform();
    reminders_ = std::make_unique<DesktopReminders>(p.files(), p.dataDir(), &engine_->log(), *commands_);
    services.reminders = reminders_.get();
  }
  // The scene receives plain pointers while App keeps ownership, so the services must stay alive
  // as long as the scene uses them.
  scene_ = buildScene(*engine_, services);
  console_ = std::make_unique<Console>(*engine_, out_, err_);
  console_->setTapSurface(scene_.tapSurface);
  // The check may move the spawn point through its reference; an empty string means go ahead, and
  // other text is the reason for refusing.
  console_->setSpawnCheck([this](const std::string& name, Vec3& at) { return roomForPiece(name, at); });
  console_->setDumpProvider([this] { return dump(); });
  registerCommands();
  if (options_.autoplay) {
    GameObject& player = engine_->create("Autoplay");
    Autoplay& autoplay = player.add<Autoplay>();
    autoplay.surface = scene_.tapSurface;
    autoplay.ads = scene_.ads;
    autoplay.review = storeReview_.get();
    engine_->finishCreation();
  }
}

App::~App() = default;

std::unique_ptr<DesktopGameServices> App::makeGameServices() {
  Platform& p = engine_->platform();
  DesktopGameServicesSettings gs;
  gs.database = std::filesystem::path(p.dataDir()) / "gameservices.db";
  gs.cloudDir = options_.cloudDir.empty() ? std::filesystem::path(p.dataDir()) / "cloud"
                                          : std::filesystem::path(options_.cloudDir);
  gs.signInAtStart = !options_.signedOut;
  // Headless, an answer waits for its file so a seed replays the run; a window never waits.
  gs.waitForAnswers = options_.headless;
  gs.clock = [&p] { return p.nowTicks(); };
  gs.rank = CloudSaveGame::RankCloudCopy;
  return std::make_unique<DesktopGameServices>(p.files(), std::move(gs), &engine_->log());
}

// The final mask keeps 32 bits and the last bit is forced on, so the seed is odd and never zero:
// low bits of 0x10 give 0x11.
std::uint64_t seedFromClock() {
  // Wall clock and the steady clock's nanoseconds, mixed so that two games
  // started in the same second still differ.
  std::uint64_t x = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
                    (std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) << 17);
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  // Short enough to read out of the log and type back in.
  return (x & 0xFFFFFFFFull) | 1u;
}

// Compares the request with what the physics settings hold once the engine is built. Asking for 8
// and getting 4 logs both lines; asking for 8 and getting 1 logs only the warning, since a single
// thread does not trigger the notice about repeatability.
void App::reportPhysicsThreads() {
  const int asked = options_.physicsThreads;
  const int used = engine_->physics().settings().threads;
  Log& log = engine_->log();
  if (asked > used) log.warning("physics: {} threads asked for; this build and machine run {}", asked, used);
  if (used > 1) log.info("physics: {} threads; runs with the same seed no longer repeat exactly", used);
}

void App::setupPlatform() {
  Log& log = engine_->log();
  // Set before anything else is logged, so a quiet run drops the informational lines of the whole
  // start-up, the seed line included.
  if (options_.quietLog) log.setLevel(LogLevel::Warning);
  Platform& p = engine_->platform();
  std::string dir = options_.dataDir.empty() ? Platform::defaultDataDir() : options_.dataDir;
  // A failure here is logged but does not stop the start; the same directory is still set and used
  // for the log file.
  if (Status made = p.files().makeDirectories(dir); !made)
    log.error("cannot create the data directory {}: {}", dir, made.error());
  p.setDataDir(dir);
  log.openFile(dir + "/tillvane.log");
  p.setSystemLanguage(options_.lang.empty() ? Platform::languageFromEnvironment()
                                            : Platform::languageFromLocale(options_.lang));
  if (!options_.clock.empty()) {
    if (auto ticks = parseLocalTime(options_.clock))
      p.setClock(*ticks, true);
    else
      log.error("--clock: not a time of the form YYYY-MM-DD HH:MM:SS: {}; using the real clock", options_.clock);
  }
}

void App::registerCommands() {
  // `collect KIND` / `lose KIND`: a piece created inside the collection zone
  // or a loss zone is paid on the next physics step exactly as a pushed one.
  // Successive pieces are spread over a grid, well inside the zone, so they
  // do not start inside each other.
  namespace L = layout;
  auto dropInto = [this](GameObject* zone, Vec3 centre, const char* cmd) {
    return [this, zone, centre, cmd](const std::vector<std::string>& args) {
      if (args.size() != 1) return console_->error(std::string("usage: ") + cmd + " KIND");
      const PieceKind* kind = pieceKindByTag(args[0]);
      if (!kind) kind = pieceKindByName(args[0]);
      if (!kind) return console_->error("unknown piece kind: " + args[0]);
      // One counter serves both commands and picks the grid cell. Cells are 2 units apart from -7
      // to 7 on each axis: drop 0 lands at offset (-7, -7), drop 9 at (-5, -5), and drop 64 is
      // back on the first cell.
      const int n = zoneDrops_++;
      const Vec3 at = centre + Vec3(float(n % 8) * 2.0f - 7.0f, 0.0f, float(n / 8 % 8) * 2.0f - 7.0f);
      // Proves that the zone really covers the chosen point before a piece is made there; a
      // missing zone or one that lies elsewhere gives an error and no piece.
      const auto inside = engine_->physics().overlapSphere(at, 0.05f, true);
      if (!zone || std::find(inside.begin(), inside.end(), zone) == inside.end())
        return console_->error(std::string("no zone for ") + cmd + " in this scene");
      engine_->instantiate("Prefabs/" + std::string(kind->templateName), at, Vec3(0.0f));
    };
  };
  console_->addCommand("collect", dropInto(scene_.winZone, Vec3(L::kFrontX + 9.0f, -5.0f, 0.0f), "collect"));
  console_->addCommand(
      "lose", dropInto(scene_.lostZoneLeft, Vec3(L::kFrontX - 20.0f, -5.0f, -(L::kHalfWidth + 10.0f)), "lose"));
}

// Written by the JSON library, so the line parses whatever the names hold.
nlohmann::ordered_json App::tableCountsJson() {
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
  for (const auto& k : kPieceKinds) {
    // Kinds with nothing on the table are left out, so a reader must take an absent tag as zero.
    const std::size_t n = engine_->countWithTag(k.tag);
    if (n) counts[std::string(k.tag)] = n;
  }
  return counts;
}

// A spawned piece lands where nothing lies deep, and the table takes no more
// than the most a restore would put on it.
std::string App::roomForPiece(const std::string& templateName, Vec3& at) {
  // Rebuilds the spacing from the live objects on every call, so it holds no state that could go
  // stale. Names outside the prefab prefix or the piece kinds are let through unchecked, and
  // destroyed or inactive objects take up no room.
  const std::string prefix = "Prefabs/";
  const PieceKind* kind =
      templateName.rfind(prefix, 0) == 0 ? pieceKindByName(templateName.substr(prefix.size())) : nullptr;
  if (!kind) return {};  // not a table piece
  PieceSpacing spacing;
  for (const auto& o : engine_->objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    if (const PieceKind* k = pieceKindByTag(o->tag())) spacing.add(*k, o->position());
  }
  if (spacing.size() >= kMaxTablePieces)
    return fmt::format("the table holds {} pieces, the most it takes", spacing.size());
  const std::optional<Vec3> room = spacing.place(*kind, at);
  if (!room) return "no room left on the table";
  // The caller's point is overwritten only once a place has been found.
  at = *room;
  return {};
}

std::string App::tableCounts() {
  return tableCountsJson().dump();
}

// Each reflected field ends with a comma, and the table entry that always follows closes the list,
// so the object stays well formed even with no game manager.
std::string App::dump() {
  std::string s = "{";
  if (scene_.gm) {
    Reflector r;
    scene_.gm->reflect(r);
    for (const auto& f : r.fields()) s += jsonEscape(f.name) + ":" + f.get().toJson() + ",";
  }
  s += "\"table\":" + tableCounts() + "}";
  return s;
}

std::string App::summary() {
  const GameManager* gm = scene_.gm;
  auto counter = [&](const char* k) {
    // Uses find, not indexing, so a counter that was never touched reads as 0 without being added
    // to the engine's map.
    auto it = engine_->counters.find(k);
    return it == engine_->counters.end() ? std::int64_t{0} : it->second;
  };
  nlohmann::ordered_json s;
  s["seed"] = options_.seed;
  s["seconds"] = engine_->time().seconds();
  s["purse"] = gm ? gm->Coin : 0;
  s["level"] = gm ? gm->Livello : 0;
  s["exp"] = gm ? gm->Exp : 0;
  s["table"] = tableCountsJson();
  for (const char* name : {kEntered, kCollected, kLost, kRemoved}) s[name] = counter(name);
  nlohmann::ordered_json events = nlohmann::ordered_json::object();
  for (const char* name : kEventCounters) events[name] = counter(name);
  s["events"] = std::move(events);
  // The replace handler swaps invalid UTF-8 for a substitute character where the default would
  // throw and lose the summary.
  return s.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int App::runHeadless() {
  engine_->setKeepPreviousPoses(false);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  Engine& e = *engine_;
  using clock = std::chrono::steady_clock;
  const auto wallStart = clock::now();
  const std::uint64_t tickStart = e.time().ticks;
  // Runs game ticks, paced to real time unless --fast.
  auto run = [&](std::uint64_t ticks) {
    if (options_.fast) {
      // Small slices so a signal still ends the run promptly.
      while (ticks && !gStopSignal && !e.quitRequested()) {
        // A request for 1000 ticks runs as 300, 300, 300 and 100, with the stop conditions tested
        // before each slice.
        const std::uint64_t n = std::min<std::uint64_t>(ticks, 300);
        e.runTicks(n);
        ticks -= n;
      }
      return;
    }
    while (ticks && !gStopSignal && !e.quitRequested()) {
      e.runTicks(1);
      --ticks;
      // The due time is worked out from the start of the run, not from the previous tick, so
      // oversleeping does not add up. At time scale 2, ten game seconds are due after five real
      // ones; the floor of 0.01 prevents a division by zero when the scale is 0.
      const double gameElapsed = double(e.time().ticks - tickStart) / Time::kTicksPerSecond;
      const auto due = wallStart + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(
                                       gameElapsed / std::max(0.01f, e.time().timeScale)));
      if (due > clock::now()) std::this_thread::sleep_until(due);
    }
  };
  // Start handlers run before anything else.
  e.runStartHandlers();

  if (!options_.script.empty()) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (options_.script != "-") {
      file.open(options_.script);
      if (!file) {
        err_ << "cannot open script " << options_.script << '\n';
        // Returns before finish, so a script that cannot be opened yields no summary line.
        return 2;
      }
      in = &file;
    }
    std::string line;
    while (!console_->quitRequested() && !gStopSignal && std::getline(*in, line)) {
      run(console_->execute(line));
    }
  }
  if (!console_->quitRequested()) {
    if (options_.seconds) {
      // The limit covers the whole game time, script included: with a limit of 60 and a script
      // that used 20 seconds, 40 remain. A script that ran past the limit adds nothing.
      const double left = *options_.seconds - e.time().seconds();
      if (left > 0) run(static_cast<std::uint64_t>(std::llround(left * Time::kTicksPerSecond)));
    } else if (options_.script.empty()) {
      // No script and no limit: play until stopped.
      while (!gStopSignal && !e.quitRequested()) run(Time::kTicksPerSecond);
    }
  }
  finish();
  return 0;
}

void App::finish() {
  // Makes repeated calls harmless: quit handling runs once and the summary is printed once.
  if (finished_) return;
  finished_ = true;
  // Pieces created by the last commands count as entered before the summary.
  engine_->runStartHandlers();
  engine_->applicationQuit();
  out_ << summary() << '\n' << std::flush;
}

}  // namespace tv
