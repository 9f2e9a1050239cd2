#pragma once
// The engine: owns the scene objects, the tag index, the templates, the timed
// sequences, the physics world and the clocks, and runs the loop.
//
// Time runs on a base clock of 300 ticks per game second: a physics step every
// 6 ticks (1/50 s) and a frame every 5 ticks (1/60 s). When both fall on one
// tick the step runs first. Frames are simulated at this rate in every mode,
// so a windowed run and a headless run with the same seed and inputs play the
// same game; the window only draws more or less often.
//
// One physics step: pending start handlers; every active component's onStep
// (objects in creation order, components in the order added); the physics
// world's step; trigger enter/stay dispatch; deferred destruction.
// One frame: pending start handlers; onFrame; due timed sequences;
// deferred destruction.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_events.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/sequence.h"

namespace tv {

struct EngineConfig {
  std::uint64_t seed = 1;
  PhysicsSettings physics;
};

struct Time {
  static constexpr int kTicksPerSecond = 300;
  static constexpr int kTicksPerStep = 6;
  static constexpr int kTicksPerFrame = 5;
  float fixedDeltaTime = 0.02f;
  float deltaTime = 1.0f / 60.0f;  // the last frame's duration
  float timeScale = 1.0f;
  std::uint64_t ticks = 0;
  std::uint64_t steps = 0;
  std::uint64_t frames = 0;
  double seconds() const { return double(ticks) / kTicksPerSecond; }
};

class Engine {
 public:
  using Factory = std::function<void(GameObject& root)>;

  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Random& random() { return random_; }
  Log& log() { return log_; }
  Platform& platform() { return platform_; }
  Physics& physics() { return *physics_; }
  Camera& camera() { return camera_; }
  // Effects' particles: drawn by the window, only recorded headless.
  Particles& particles() { return particles_; }
  const Time& time() const { return time_; }
  void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }

  // Objects.
  GameObject& create(std::string name, GameObject* parent = nullptr);
  // Runs the creation handlers of components added since the last call. The
  // engine calls it after each template and before each step and frame; a
  // scene builder calls it once its objects are wired.
  void finishCreation();
  void destroy(GameObject& object);
  void destroyAfter(GameObject& object, double seconds);
  // Destroys every object not kept across scene loads.
  void unloadScene();

  // Templates: "Prefabs/Coin", "Tornado", ... An unknown name logs an error and creates nothing.
  void registerTemplate(std::string name, Factory factory);
  bool hasTemplate(std::string_view name) const;
  GameObject* instantiate(std::string_view name, const Vec3& position, const Quat& rotation);
  GameObject* instantiate(std::string_view name, const Vec3& position, const Vec3& eulerDegrees) {
    return instantiate(name, position, eulerToQuat(eulerDegrees));
  }

  // Search. Active objects of a tag, in creation order; cost in proportion to
  // the objects carrying the tag.
  std::vector<GameObject*> findWithTag(std::string_view tag) const;
  template <class F>
  void forEachWithTag(std::string_view tag, F&& f) const {
    auto it = tags_.find(std::string(tag));
    if (it == tags_.end()) return;
    for (auto& [id, obj] : it->second)
      if (obj->activeInHierarchy()) f(*obj);
  }
  std::size_t countWithTag(std::string_view tag) const;
  GameObject* find(std::string_view name) const;
  Component* findComponent(std::string_view typeName) const;
  template <class T>
  T* findComponent() const {
    for (auto& o : objects_)
      if (!o->destroyed())
        if (auto* t = o->get<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // Timed sequences, owned by an object: they end when it is destroyed.
  void startSequence(GameObject& owner, Sequence sequence);
  void startSequence(Component& owner, Sequence sequence) { startSequence(owner.gameObject(), std::move(sequence)); }
  void stopSequences(GameObject& owner);
  std::size_t sequenceCount() const { return sequences_.size(); }

  // The loop.
  // Creation and start handlers still pending; the loop runs them before each step and frame.
  void runStartHandlers() { runStarts(); }
  void runTicks(std::uint64_t ticks);
  void runSteps(std::uint64_t steps);  // until this many physics steps have run
  void runSeconds(double seconds);     // game seconds, rounded to ticks
  std::uint64_t ticksUntilNextStep() const;
  // Real-time driver for a window: adds real seconds scaled by the time scale
  // and runs the whole ticks they make up, at most `maxCatchUpSeconds` of game
  // time per call (a stalled window drops time rather than freezing to catch up).
  // Returns the ticks run.
  std::uint64_t advanceRealTime(double realSeconds, double maxCatchUpSeconds = 0.25);
  // How far game time has got from the last physics step towards the next,
  // 0 to 1, for drawing bodies between their last two states.
  float stepAlpha() const;

  // Input and application events.
  // A press at a screen point: window clicks, the console's `tap` and the
  // autoplay player all come through here. The ray is cast now and the first
  // collider under it gets onPress at the end of the next physics step, after
  // the trigger events and before destroyed objects go, wherever the press
  // came from. False when nothing was hit.
  bool press(const Vec2& screen);
  void applicationPause(bool paused);
  void applicationQuit();
  bool quitRequested() const { return quitRequested_; }
  void requestQuit() { quitRequested_ = true; }

  // Called by scene objects.
  void onTagChanged(GameObject& obj, const std::string& oldTag);
  void onComponentAdded(Component& c);

  // Keep each body's pose of the previous step for drawing between steps. Only
  // a window needs it; headless runs switch it off.
  void setKeepPreviousPoses(bool on) { keepPreviousPoses_ = on; }

  // The object in this slot and generation, while it is not destroyed (ObjectRef).
  GameObject* resolve(std::uint32_t slot, std::uint32_t generation) const {
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.generation == generation && s.object && !s.object->destroyed() ? s.object : nullptr;
  }

  // Named run counters (pieces entered, collected, ...), for the run summary.
  std::map<std::string, std::int64_t> counters;

  // The components' typed events go to this observer; none by default.
  void setEventObserver(EventObserver* observer) { observer_ = observer; }
  bool eventsObserved() const { return observer_ != nullptr; }
  void observe(GameEvent event, std::string_view text = {}, int number = 0) {
    if (observer_) observer_->onEvent(event, text, number);
  }

  // Time spent in the last physics step, for benches: rules (everything but the world step) and world.
  double lastRulesSeconds() const { return lastRulesSeconds_; }
  double lastWorldSeconds() const { return lastWorldSeconds_; }

 private:
  struct SequenceEntry {
    GameObject* owner;
    Sequence::Handle handle;
    double wakeAt;
    bool waitFrame;
    bool done;
  };

  void doStep();
  void doFrame();
  void runStarts();
  void flushDestroyed();
  void resumeSequences();
  void resume(SequenceEntry& e);
  void destroyRecursive(GameObject& obj);
  template <class F>
  void forEachActiveComponent(F&& f);

  Random random_;
  Log log_;
  Platform platform_;
  std::unique_ptr<Physics> physics_;
  Camera camera_;
  Time time_;
  Particles particles_{time_};
  std::uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::unordered_map<std::string, std::map<std::uint64_t, GameObject*>> tags_;
  std::unordered_map<std::string, Factory> templates_;
  std::vector<Component*> pendingCreate_;
  std::vector<Component*> pendingStart_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<std::pair<std::uint64_t, double>> timedDestroy_;  // object id, game time
  std::vector<SequenceEntry> sequences_;
  bool quitRequested_ = false;
  double realAccumulator_ = 0;
  bool keepPreviousPoses_ = true;  // ticks, fractional
  double lastRulesSeconds_ = 0;
  double lastWorldSeconds_ = 0;
  EventObserver* observer_ = nullptr;
  struct PendingPress {
    PressEvent event;
    ObjectRef target;
  };
  std::vector<PendingPress> presses_;
  void deliverPresses();
  // ObjectRef's table: a slot is reused by a later object in a new generation.
  struct Slot {
    GameObject* object = nullptr;
    std::uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  void releaseSlot(GameObject& obj);
};

}  // namespace tv
