#include "app/front_end.h"

#include <iostream>

#include "persistence/save_inspector.h"

#if TILLVANE_HAS_FRONT
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <algorithm>
#include <iterator>

#include "engine/front/imgui_layer.h"
#include "engine/front/openal_audio.h"
#include "engine/front/png.h"
#include "engine/front/renderer.h"
#include "engine/front/window.h"
#include "engine/reflect.h"
#include "persistence/save_game_system.h"
#include "presentation/audio.h"
#include "presentation/hud_painter.h"
#include "presentation/meshes.h"
#include "presentation/payoff.h"
#include "presentation/payoff_painter.h"
#include "presentation/quests_glow.h"
#include "presentation/table_effects.h"
#include "presentation/text_manager.h"
#include "presentation/view_framing.h"
#include "progression/daily_quest.h"
#include "progression/prizes_info.h"
#include "table/game_manager.h"
#endif

namespace tv {

#if TILLVANE_HAS_FRONT
namespace {

using Clock = std::chrono::steady_clock;

// The script's lines. A file is read at once; standard input is read on a
// thread of its own so the window keeps drawing while it waits for a line.
class ScriptLines {
 public:
  explicit ScriptLines(const std::string& source) {
    if (source.empty()) {
      done_ = true;
    } else if (source == "-") {
      reader_ = std::thread([this] {
        std::string line;
        while (std::getline(std::cin, line)) {
          std::lock_guard<std::mutex> lock(m_);
          lines_.push_back(line);
        }
        std::lock_guard<std::mutex> lock(m_);
        eof_ = true;
      });
      reader_.detach();
    } else {
      std::ifstream f(source);
      if (!f) {
        failed_ = true;
        done_ = true;
        return;
      }
      std::string line;
      while (std::getline(f, line)) lines_.push_back(line);
      eof_ = true;
    }
  }
  bool failed() const { return failed_; }
  bool done() {
    std::lock_guard<std::mutex> lock(m_);
    if (!done_ && eof_ && lines_.empty()) done_ = true;
    return done_;
  }
  // The next line if one is there now.
  bool next(std::string& line) {
    std::lock_guard<std::mutex> lock(m_);
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }

 private:
  std::mutex m_;
  std::deque<std::string> lines_;
  bool eof_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::thread reader_;
};

std::string screenshotName(const std::string& dir) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string path = dir + "/tillvane-" + stamp + ".png";
  for (int n = 2; std::filesystem::exists(path); ++n)
    path = dir + "/tillvane-" + stamp + "-" + std::to_string(n) + ".png";
  return path;
}

class WindowRun {
 public:
  WindowRun(App& app, Window& window)
      : app_(app), e_(app.engine()), window_(window), o_(app.options()), meshes_(TableShape{}) {}

  int run() {
    Log& log = e_.log();
    std::string why;
    if (!renderer_.init(meshes_, log, why)) {
      log.error("renderer: {}", why);
      return -1;
    }
    if (!ui_.init(log, why)) {
      log.error("UI: {}", why);
      return -1;
    }
    e_.particles().setLive(true);
    renderer_.setAntialias(o_.antialias && window_.samples() == 0);
    Scene& s = app_.scene();
    HudPainter::Refs refs{s.tm, s.sceff, s.gm, s.sound, s.ads, s.dq, s.services, s.pi, &e_.camera()};
    refs.snowFx = s.snowFx;
    refs.adNetwork = &app_.adNetwork();
    refs.cloud = s.cloud;
    refs.gameScreens = &app_.gameServices();
    refs.review = &app_.storeReview();
    refs.debugHud = o_.debugHud;
    hud_ = std::make_unique<HudPainter>(refs);
    payoffPainter_ =
        std::make_unique<PayoffPainter>(PayoffPainter::Refs{s.payoff, s.gm, s.sceff, s.tm, &e_.camera(), s.effects});
    sound_ = OpenALAudio::open(why);
    if (sound_) {
      s.sound->setBackend(sound_.get());
      log.info("sound: {}", sound_->deviceName());
    } else {
      log.info("sound is off: {}", why);
    }
    app_.console().addCommand("screenpoint", [this](const std::vector<std::string>& a) { screenPoint(a); });
    app_.console().addCommand("hud", [this](const std::vector<std::string>&) { hudRegions(); });
    app_.console().addCommand("touch", [this](const std::vector<std::string>& a) { touchCommand(a); });
    app_.console().addCommand("app", [this](const std::vector<std::string>& a) { appCommand(a); });

    ScriptLines script(o_.script);
    if (script.failed()) {
      std::cerr << "cannot open script " << o_.script << '\n';
      shutdown();
      return 2;
    }
    // A screenshot run lasts its --seconds (five when none is given).
    const double limit = o_.seconds ? *o_.seconds : (o_.screenshot.empty() ? -1.0 : 5.0);
    const double period = framePeriod();
    e_.runStartHandlers();
    auto last = Clock::now();
    const auto start = last;
    std::uint64_t scriptTicks = 0;
    bool quit = false;
    while (!quit) {
      const auto frameStart = Clock::now();
      syncViewport();
      quit = handleEvents();
      const double dt = std::chrono::duration<double>(frameStart - last).count();
      last = frameStart;
      // While paused no time passes, but a script's lines that need none go
      // on, so that one can bring the game back from the background.
      if (!paused_)
        quit = advance(dt, script, scriptTicks) || quit;
      else
        quit = feed(script, scriptTicks) || quit;
      if (e_.quitRequested() || app_.console().quitRequested()) quit = true;
      const bool timeUp = limit >= 0 && script.done() && scriptTicks == 0 && e_.time().seconds() >= limit - 1e-9;
      if (timeUp) quit = true;
      draw(std::chrono::duration<double>(frameStart - start).count());
      if (screenshotAsked_) {
        screenshotAsked_ = false;
        saveScreenshot(screenshotName(e_.platform().dataDir()));
      }
      if (quit && !o_.screenshot.empty()) saveScreenshot(o_.screenshot);
      window_.swap();
      ++framesDrawn_;
      judgeSmoothing(std::chrono::duration<double>(Clock::now() - frameStart).count());
      if (period > 0)
        std::this_thread::sleep_until(
            frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period)));
    }
    // Quitting is leaving the game; a screenshot run is not the player's.
    if (o_.screenshot.empty()) leave(true);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    e_.log().info("drew {} frames in {:.1f} s ({:.1f} a second)", framesDrawn_, wall,
                  wall > 0 ? framesDrawn_ / wall : 0.0);
    shutdown();
    return screenshotFailed_ ? 1 : 0;
  }

 private:
  // Seconds a frame should at least take: --max-fps, else the display's
  // refresh when vsync was asked for (in case the driver does not wait), else none.
  double framePeriod() const {
    if (o_.maxFps > 0) return 1.0 / o_.maxFps;
    if (!o_.vsync) return 0.0;
    const int hz = window_.refreshRate();
    return 1.0 / (hz > 0 ? hz : 60);
  }

  void syncViewport() {
    Camera& cam = e_.camera();
    const int w = std::max(1, window_.width()), h = std::max(1, window_.height());
    if (w == cam.viewportWidth && h == cam.viewportHeight && framed_) return;
    cam.viewportWidth = w;
    cam.viewportHeight = h;
    // The HUD is drawn at the canvas's scale; its bars cover that much.
    const float scale = std::min(float(w) / ImGuiLayer::kCanvasWidth, float(h) / ImGuiLayer::kCanvasHeight);
    const ViewInsets hud;
    frameTable(cam, ViewInsets{hud.top * scale, hud.bottom * scale});
    if (app_.scene().effects) app_.scene().effects->topInset = hud.top * scale;
    framed_ = true;
  }

  void pause(bool on, bool byFocus) {
    if (paused_ == on) return;
    paused_ = on;
    pausedByFocus_ = on && byFocus;
    if (sound_) sound_->pauseAll(on);
    e_.log().info("{}", on ? "pausa" : "ripresa");
  }

  // The application leaves (true) or comes back: the components' pause handlers.
  void leave(bool gone) {
    if (left_ == gone) return;
    left_ = gone;
    e_.applicationPause(gone);
    e_.log().info("{}", gone ? "the game is left" : "the game is back");
  }

  bool handleEvents() {
    events_.clear();
    window_.poll(events_);
    bool quit = false;
    for (const InputEvent& ev : events_) {
      const Vec2 canvas = ui_.toCanvas(ev.point);
      switch (ev.kind) {
        case InputEvent::Kind::Quit: quit = true; break;
        case InputEvent::Kind::Resized: syncViewport(); break;
        case InputEvent::Kind::FocusLost:
          // A screenshot run is not the player's: it keeps going.
          if (o_.screenshot.empty() && !paused_) pause(true, true);
          break;
        case InputEvent::Kind::FocusGained:
          if (pausedByFocus_) pause(false, false);
          break;
        // Minimising is leaving the game, as sending it to the background is
        // on a phone; the P key and a change of focus are not.
        case InputEvent::Kind::Minimized:
          if (o_.screenshot.empty()) {
            if (!paused_) pause(true, true);
            leave(true);
          }
          break;
        case InputEvent::Kind::Restored:
          leave(false);
          if (pausedByFocus_) pause(false, false);
          break;
        // The system sends the game to the background and brings it back as
        // minimising and restoring do.
        case InputEvent::Kind::WillEnterBackground:
          if (!paused_) pause(true, true);
          leave(true);
          break;
        case InputEvent::Kind::DidEnterForeground:
          leave(false);
          if (pausedByFocus_) pause(false, false);
          break;
        case InputEvent::Kind::LowMemory: lowMemory(); break;
        // Every finger, like every click, is a press of its own; the HUD
        // follows the one pointer that went down on it, so a second finger
        // on the table neither drags its slider nor lets go of its button.
        case InputEvent::Kind::PointerDown:
          if (paused_) break;
          if (hudPointer_ == kNoPointer ? hud_->pointerDown(canvas) : overHud(canvas)) {
            if (hudPointer_ == kNoPointer) hudPointer_ = ev.pointer;
          } else {
            press(ev.point);
          }
          break;
        case InputEvent::Kind::PointerMove:
          if (hudPointer_ == ev.pointer || (hudPointer_ == kNoPointer && ev.pointer == InputEvent::kMouse))
            hud_->pointerMove(canvas);
          break;
        case InputEvent::Kind::PointerUp:
          if (hudPointer_ != ev.pointer) break;
          hudPointer_ = kNoPointer;
          hud_->pointerUp(canvas);
          break;
        case InputEvent::Kind::Key: key(ev.key); break;
      }
    }
    return quit;
  }

  bool overHud(Vec2 canvas) const {
    const auto& r = hud_->regions();
    return std::any_of(r.begin(), r.end(), [&](const HudPainter::Region& g) { return g.contains(canvas); });
  }

  // Memory is short and the system may end the game without warning: what
  // would be saved on leaving is saved now.
  void lowMemory() {
    Scene& s = app_.scene();
    // Before the load, or while a delete or a cloud load holds the saves,
    // there is nothing of the player's to write.
    if (!s.sgs || !s.gm || !s.gm->GameLoaded || s.gm->StopSave) {
      e_.log().info("memory is low: nothing to save now");
      return;
    }
    const bool saved = s.sgs->SaveAll();
    e_.log().info("{}", saved ? "memory is low: the game is saved" : "memory is low: the game could not be saved");
  }

  // `touch down|move|up FINGER X Y`: a finger as the system reports it, X and
  // Y from 0 to 1 across the window; `app background|foreground|lowmemory`:
  // what a phone tells the application. Both go through SDL's queue and
  // arrive on the next frame as the real ones do.
  void touchCommand(const std::vector<std::string>& a) {
    static const std::pair<const char*, InputEvent::Kind> kinds[] = {{"down", InputEvent::Kind::PointerDown},
                                                                     {"move", InputEvent::Kind::PointerMove},
                                                                     {"up", InputEvent::Kind::PointerUp}};
    if (a.size() != 4) return app_.console().error("usage: touch down|move|up FINGER X Y");
    const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return a[0] == k.first; });
    const auto finger = parseNumber(a[1]), x = parseNumber(a[2]), y = parseNumber(a[3]);
    if (kind == std::end(kinds) || !finger || !x || !y || *finger < 0 || *x < 0 || *x > 1 || *y < 0 || *y > 1)
      return app_.console().error("usage: touch down|move|up FINGER X Y (X and Y from 0 to 1)");
    window_.pushFinger(kind->second, static_cast<long long>(*finger), Vec2(float(*x), float(*y)));
  }

  void appCommand(const std::vector<std::string>& a) {
    static const std::pair<const char*, InputEvent::Kind> kinds[] = {
        {"background", InputEvent::Kind::WillEnterBackground},
        {"foreground", InputEvent::Kind::DidEnterForeground},
        {"lowmemory", InputEvent::Kind::LowMemory}};
    const auto kind =
        a.size() == 1 ? std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return a[0] == k.first; })
                      : std::end(kinds);
    if (kind == std::end(kinds)) return app_.console().error("usage: app background|foreground|lowmemory");
    window_.pushApplicationEvent(kind->second);
  }

  // A press on the table; one that hit the tap surface and dropped nothing
  // is told why.
  void press(const Vec2& point) {
    Scene& s = app_.scene();
    const int purse = s.gm ? s.gm->Coin : 0;
    if (e_.press(point) && s.payoff) s.payoff->pressed(point, purse);
  }

  void key(InputEvent::Key k) {
    TextManager* tm = app_.scene().tm;
    switch (k) {
      case InputEvent::Key::Escape:
        if (!tm || paused_) break;
        if (!closeTopPanel()) tm->OpenMenu();
        break;
      case InputEvent::Key::Pause: pause(!paused_, false); break;
      case InputEvent::Key::FullScreen: window_.toggleFullscreen(); break;
      case InputEvent::Key::Screenshot: screenshotAsked_ = true; break;
      case InputEvent::Key::None: break;
    }
  }

  // Runs the game for this frame's real time. The script's waits run in real
  // time too and are never overshot, so each line runs at the tick it would
  // run at headless; the rest of a frame in which a wait ends is dropped.
  // The script's lines up to its next wait; true when one of them quits.
  bool feed(ScriptLines& script, std::uint64_t& scriptTicks) {
    std::string line;
    while (scriptTicks == 0 && script.next(line)) {
      scriptTicks = app_.console().execute(line);
      if (app_.console().quitRequested()) return true;
    }
    return false;
  }

  bool advance(double dt, ScriptLines& script, std::uint64_t& scriptTicks) {
    constexpr double kCatchUp = 0.25;
    if (feed(script, scriptTicks)) return true;
    const double cap = scriptTicks > 0 ? std::min(kCatchUp, double(scriptTicks) / Time::kTicksPerSecond) : kCatchUp;
    const std::uint64_t ran = e_.advanceRealTime(dt, cap);
    if (scriptTicks > 0) {
      scriptTicks -= std::min(ran, scriptTicks);
      if (scriptTicks == 0 && feed(script, scriptTicks)) return true;
    }
    watchPace(dt, ran);
    return false;
  }

  // The smoothing pass stays on where the frame budget allows it: on a
  // software rasteriser, frames that take longer than a 60 Hz display's turn
  // it off once, two to six seconds in (a screenshot run keeps it).
  void judgeSmoothing(double frameSeconds) {
    if (smoothingJudged_ || !renderer_.antialias() || !o_.screenshot.empty()) return;
    ++judgedFrames_;
    if (judgedFrames_ <= 120) return;  // start-up and the first frames' caches
    judgedSeconds_ += frameSeconds;
    if (judgedSeconds_ < 4.0) return;
    smoothingJudged_ = true;
    const double fps = double(judgedFrames_ - 120) / judgedSeconds_;
    const std::string& name = window_.renderer();
    const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    if (software && fps < 58.0) {
      renderer_.setAntialias(false);
      e_.log().info("smoothing pass off: {:.0f} frames a second with it, under the 60 the game wants", fps);
    }
  }

  // Says once when the game keeps falling behind real time (a slow machine,
  // a huge pile): over five seconds, less than half of it was played.
  void watchPace(double dt, std::uint64_t ran) {
    paceReal_ += dt;
    paceTicks_ += ran;
    if (paceReal_ < 5.0) return;
    const double played = double(paceTicks_) / Time::kTicksPerSecond;
    if (!warnedLag_ && paceWindows_ > 0 && played < 0.5 * paceReal_ * e_.time().timeScale) {
      warnedLag_ = true;
      e_.log().warning("the game runs slower than real time: {:.1f} s played in {:.1f} s", played, paceReal_);
    }
    ++paceWindows_;  // the first window holds the start-up and is not judged
    paceReal_ = 0;
    paceTicks_ = 0;
  }

  void draw(double seconds) {
    const int dw = window_.drawableWidth(), dh = window_.drawableHeight();
    renderer_.draw(e_, e_.stepAlpha(), dw, dh);
    ui_.beginFrame(window_.width(), window_.height(), dw, dh, float(seconds - lastDraw_));
    lastDraw_ = seconds;
    if (renderer_.flash() > 0.01f)
      ui_.rect(Vec2(0), ui_.size(), Colour{0.92f, 0.95f, 1.0f, 0.7f * renderer_.flash()}, 0.0f);
    hud_->paint(ui_, seconds, paused_);
    attention();
    // The table's news stays behind a panel, whichever panel it is.
    if (!hud_->holdsPlayer())
      payoffPainter_->paint(ui_, e_.time().seconds() + e_.stepAlpha() * e_.time().fixedDeltaTime);
    ui_.endFrame();
  }

  // Esc leaves the panel on top as its own way out does; true when one was open.
  bool closeTopPanel() { return hud_->closeTopPanel(); }

  // The quests' call for attention rises off their button.
  void attention() {
    const HudPainter::Region* button = hud_->region("quests");
    const DailyQuest* dq = app_.scene().dq;
    if (!button) return;
    const float k = float(window_.width()) / std::max(1.0f, ui_.size().x);
    questsGlow_.update(e_.particles(), e_.camera(), e_.time().seconds(), dq && dq->DqParticle.showing(),
                       button->min * k, button->max * k);
  }

  void saveScreenshot(const std::string& path) {
    const RgbImage img = readBackBuffer(window_.drawableWidth(), window_.drawableHeight());
    std::string why;
    if (writePng(path, img, why)) {
      e_.log().info("screenshot: {}", path);
    } else {
      e_.log().error("screenshot not written: {}", why);
      screenshotFailed_ = true;
    }
  }

  void screenPoint(const std::vector<std::string>& a) {
    if (a.size() != 3) return app_.console().error("usage: screenpoint X Y Z");
    float v[3];
    for (int i = 0; i < 3; ++i) {
      auto d = parseNumber(a[std::size_t(i)]);
      if (!d) return app_.console().error("bad number: " + a[std::size_t(i)]);
      v[i] = float(*d);
    }
    syncViewport();
    const Vec3 s = e_.camera().worldToScreen(Vec3(v[0], v[1], v[2]));
    app_.console().out() << "[" << formatFloat(s.x) << "," << formatFloat(s.y) << "]\n" << std::flush;
  }

  // The HUD's regions of the last frame, in canvas units, for scripts and tests.
  void hudRegions() {
    std::string out = "[";
    for (const HudPainter::Region& g : hud_->regions()) {
      if (out.size() > 1) out += ",";
      out += "{\"id\":" + jsonEscape(g.id) + ",\"min\":[" + formatFloat(g.min.x) + "," + formatFloat(g.min.y) +
             "],\"max\":[" + formatFloat(g.max.x) + "," + formatFloat(g.max.y) + "]}";
    }
    app_.console().out() << out << "]\n" << std::flush;
  }

  void shutdown() {
    // The sound player must not outlive its device.
    if (app_.scene().sound) app_.scene().sound->setBackend(nullptr);
    sound_.reset();
  }

  App& app_;
  Engine& e_;
  Window& window_;
  const AppOptions& o_;
  MeshLibrary meshes_;
  Renderer renderer_;
  ImGuiLayer ui_;
  std::unique_ptr<HudPainter> hud_;
  QuestsGlow questsGlow_;
  std::unique_ptr<PayoffPainter> payoffPainter_;
  std::unique_ptr<OpenALAudio> sound_;
  std::vector<InputEvent> events_;
  static constexpr long long kNoPointer = -2;
  long long hudPointer_ = kNoPointer;  // the pointer the HUD follows, down on it
  bool paused_ = false;
  bool framed_ = false;
  bool smoothingJudged_ = false;
  long judgedFrames_ = 0;
  double judgedSeconds_ = 0;
  bool pausedByFocus_ = false;
  bool left_ = false;
  bool screenshotAsked_ = false;
  bool screenshotFailed_ = false;
  bool warnedLag_ = false;
  double paceReal_ = 0;
  std::uint64_t paceTicks_ = 0;
  int paceWindows_ = 0;
  double lastDraw_ = 0;
  long framesDrawn_ = 0;
};

int runWindowOrHeadless(const AppOptions& o) {
  WindowOptions wo;
  wo.width = o.windowWidth;
  wo.height = o.windowHeight;
  wo.fullscreen = o.fullscreen;
  wo.gles = o.gles;
  wo.vsync = o.vsync;
  // A screenshot is for looking at, not for playing: smooth edges even where
  // they cost frames. Where the smoothing pass runs, it shows what the player sees.
  wo.multisampleInSoftware = !o.screenshot.empty() && !o.antialias;
  std::string why;
  // The window first: without one, the one line that says so is all there is.
  std::unique_ptr<Window> window = Window::open(wo, why);
  if (!window) {
    if (!o.screenshot.empty()) {
      std::cerr << "tillvane: " << why << ": no screenshot can be taken without a window\n";
      return 1;
    }
    // A player without a screen would otherwise wait on a game they cannot see.
    std::cerr << "tillvane: " << why << "; --headless runs the game without a window\n";
    return 2;
  }
  App app(o, std::cout, std::cerr);
  Log& log = app.engine().log();
  log.info("window {}x{}, {}, multisampling {}, vsync {}, smoothing pass {}", window->width(), window->height(),
           window->renderer(), window->samples(), window->vsync() ? "on" : "off",
           o.antialias && window->samples() == 0 ? "on" : "off");
  int code;
  {
    WindowRun run(app, *window);
    code = run.run();
  }
  if (code < 0) {
    // The window opened but cannot draw: play on without it.
    window.reset();
    log.warning("running headless");
    return app.runHeadless();
  }
  app.finish();
  return code;
}

}  // namespace
#endif

int runApplication(const AppOptions& options) {
  AppOptions o = options;
#if TILLVANE_HAS_FRONT
  if (!o.headless) return runWindowOrHeadless(o);
#else
  if (!o.headless) {
    std::cerr << "tillvane: built without the window; running headless\n";
    o.headless = true;
  }
#endif
  App app(o, std::cout, std::cerr);
  app.engine().log().info("headless: no window, sound is off");
  return app.runHeadless();
}

int runSaveCommandEntry(const std::vector<std::string>& args) {
  return runSaveCommand(args, std::cout, std::cerr);
}

}  // namespace tv
