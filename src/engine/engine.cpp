/*
 * Runs the game loop and manages the life of everything in it. Game time advances in `runTicks`
 * alone; the step, second and real-time drivers reduce to it, and it calls `doStep` and `doFrame`
 * on their ticks. Creation, start and destruction are queued: new components wait in lists that
 * `finishCreation` and `runStarts` empty, and destroyed objects are only marked until
 * `flushDestroyed` frees them, normally at the end of a step or frame. Handlers can therefore
 * create and destroy objects while a pass is under way.
 */
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tv {

Engine::Engine(EngineConfig config) : random_(config.seed), physics_(Physics::create(config.physics)) {}

// Sequences go first, while the objects their suspended frames may refer to still exist.
Engine::~Engine() {
  for (auto& e : sequences_)
    if (e.handle) e.handle.destroy();
  sequences_.clear();
  // Bodies go before the objects that own them.
  for (auto& o : objects_)
    if (o->body()) {
      physics_->destroyBody(o->body());
      o->setBody(nullptr);
    }
  objects_.clear();
  slots_.clear();
}

// Objects are held by unique_ptr, so the returned reference stays good when `objects_` grows,
// until the object is flushed. A freed slot is reused before the table grows; its raised
// generation tells the new object from the old.
GameObject& Engine::create(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, nextId_++, std::move(name)));
  GameObject& obj = *objects_.back();
  std::uint32_t slot;
  if (freeSlots_.empty()) {
    slot = std::uint32_t(slots_.size());
    slots_.push_back({});
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  }
  slots_[slot].object = &obj;
  obj.setSlot(slot, slots_[slot].generation);
  if (parent) obj.setParent(parent);
  return obj;
}

void Engine::onComponentAdded(Component& c) {
  pendingCreate_.push_back(&c);
}

void Engine::finishCreation() {
  // Creation handlers may create further objects; take the list as it grows.
  for (std::size_t i = 0; i < pendingCreate_.size(); ++i) {
    Component* c = pendingCreate_[i];
    if (c->created || c->gameObject().destroyed()) continue;
    // Set before the call, because `onCreate` may instantiate a template and so re-enter this
    // function, which walks the same list from the start; the flag keeps this component from being
    // created twice.
    c->created = true;
    c->onCreate();
    pendingStart_.push_back(c);
  }
  pendingCreate_.clear();
}

// Start handlers may add to `pendingStart_`, so the pass works on its own list: components added
// by an `onStart` get `onCreate` by the end of the pass but start in the next one.
void Engine::runStarts() {
  finishCreation();
  if (pendingStart_.empty()) return;
  std::vector<Component*> ready;
  std::vector<Component*> waiting;
  for (Component* c : pendingStart_) {
    if (c->gameObject().destroyed()) continue;
    (c->gameObject().activeInHierarchy() ? ready : waiting).push_back(c);
  }
  // Start handlers of inactive objects wait until the object is active.
  pendingStart_ = std::move(waiting);
  for (Component* c : ready) {
    if (c->gameObject().destroyed() || c->started) continue;
    // An earlier start handler of this pass may have hidden the object.
    if (!c->gameObject().activeInHierarchy()) {
      pendingStart_.push_back(c);
      continue;
    }
    c->started = true;
    c->onStart();
  }
  finishCreation();
}

// Expects `obj` to carry its new tag already. Each tag's map is keyed by object id, and ids only
// rise, which gives tag searches their creation order.
void Engine::onTagChanged(GameObject& obj, const std::string& oldTag) {
  if (obj.destroyed()) return;
  if (!oldTag.empty()) {
    auto it = tags_.find(oldTag);
    if (it != tags_.end()) it->second.erase(obj.id());
  }
  if (!obj.tag().empty()) tags_[obj.tag()][obj.id()] = &obj;
}

// Marks the whole subtree but frees nothing. Leaving the tag index here hides the objects from tag
// searches before the flush, and the early return keeps an object from being queued twice.
void Engine::destroyRecursive(GameObject& obj) {
  if (obj.destroyed()) return;
  if (!obj.tag().empty()) {
    auto it = tags_.find(obj.tag());
    if (it != tags_.end()) it->second.erase(obj.id());
  }
  obj.markDestroyed();
  pendingDestroy_.push_back(&obj);
  for (GameObject* child : obj.children()) destroyRecursive(*child);
}

void Engine::destroy(GameObject& object) {
  destroyRecursive(object);
}

// Stores the id, not a pointer: if the object goes earlier, the entry matches nothing, as ids are
// not reused.
void Engine::destroyAfter(GameObject& object, double seconds) {
  timedDestroy_.emplace_back(object.id(), time_.seconds() + seconds);
}

// Only roots are tested; children go or stay with their root. It flushes at once, so call it
// between steps and frames, not from a handler, or the running pass would index erased objects.
void Engine::unloadScene() {
  for (auto& o : objects_)
    if (!o->parent() && !o->keptAcrossLoads()) destroyRecursive(*o);
  flushDestroyed();
}

// The order matters: timed destructions join the queue first, sequences and bodies go while their
// owners still exist, the creation and start queues drop their pointers into dying objects, and
// only then are the objects erased.
void Engine::flushDestroyed() {
  if (!timedDestroy_.empty()) {
    const double now = time_.seconds();
    for (auto it = timedDestroy_.begin(); it != timedDestroy_.end();) {
      // The margin lets a time that rounding left just above the clock still count as due.
      if (it->second <= now + 1e-9) {
        const std::uint64_t id = it->first;
        it = timedDestroy_.erase(it);
        for (auto& o : objects_)
          if (o->id() == id) {
            destroyRecursive(*o);
            break;
          }
      } else {
        ++it;
      }
    }
  }
  if (pendingDestroy_.empty()) return;
  for (GameObject* obj : pendingDestroy_) {
    for (auto& e : sequences_)
      if (e.owner == obj && e.handle) {
        e.handle.destroy();
        e.handle = {};
        e.done = true;
      }
    if (obj->body()) {
      physics_->destroyBody(obj->body());
      obj->setBody(nullptr);
    }
  }
  std::erase_if(sequences_, [](const SequenceEntry& e) { return e.done; });
  auto dead = [](Component* c) { return c->gameObject().destroyed(); };
  std::erase_if(pendingCreate_, dead);
  std::erase_if(pendingStart_, dead);
  for (GameObject* obj : pendingDestroy_) {
    // Only the top of a destroyed subtree can have a surviving parent to be unlinked from; below
    // it, parent and child go together.
    if (obj->parent() && !obj->parent()->destroyed()) obj->detachFromParent();
  }
  pendingDestroy_.clear();
  std::erase_if(objects_, [this](const std::unique_ptr<GameObject>& o) {
    if (!o->destroyed()) return false;
    releaseSlot(*o);
    return true;
  });
}

void Engine::releaseSlot(GameObject& obj) {
  Slot& s = slots_[obj.slot()];
  s.object = nullptr;
  // A reference holding the old generation no longer resolves, even once the slot has a new
  // object.
  ++s.generation;
  freeSlots_.push_back(obj.slot());
}

void Engine::registerTemplate(std::string name, Factory factory) {
  templates_[std::move(name)] = std::move(factory);
}

bool Engine::hasTemplate(std::string_view name) const {
  return templates_.count(std::string(name)) != 0;
}

// The root is named by the part after the last slash, so `Prefabs/Coin` makes `Coin`. Its pose is
// set before the factory runs, so the factory can read it, and `finishCreation` comes last so that
// `onCreate` sees the built object.
GameObject* Engine::instantiate(std::string_view name, const Vec3& position, const Quat& rotation) {
  auto it = templates_.find(std::string(name));
  if (it == templates_.end()) {
    log_.error("unknown template \"{}\": nothing created", name);
    return nullptr;
  }
  std::string objName(name);
  if (auto slash = objName.rfind('/'); slash != std::string::npos) objName = objName.substr(slash + 1);
  GameObject& root = create(objName);
  root.setPosition(position);
  root.setRotation(rotation);
  it->second(root);
  finishCreation();
  return &root;
}

std::vector<GameObject*> Engine::findWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  forEachWithTag(tag, [&](GameObject& o) { out.push_back(&o); });
  return out;
}

std::size_t Engine::countWithTag(std::string_view tag) const {
  std::size_t n = 0;
  forEachWithTag(tag, [&](GameObject&) { ++n; });
  return n;
}

GameObject* Engine::find(std::string_view name) const {
  for (auto& o : objects_)
    if (!o->destroyed() && o->name() == name) return o.get();
  return nullptr;
}

Component* Engine::findComponent(std::string_view typeName) const {
  for (auto& o : objects_) {
    if (o->destroyed()) continue;
    for (auto& c : o->components())
      if (typeName == c->typeName()) return c.get();
  }
  return nullptr;
}

// Runs the sequence at once up to its first wait, inside the caller; one that finishes there is
// not stored. After `release` the engine has to destroy the handle.
void Engine::startSequence(GameObject& owner, Sequence sequence) {
  SequenceEntry e{&owner, sequence.release(), 0.0, false, false};
  if (!e.handle) return;
  resume(e);
  if (!e.done) sequences_.push_back(e);
}

// Entries are marked done but left in place, since `resumeSequences` may be indexing the list; a
// later pass erases them.
void Engine::stopSequences(GameObject& owner) {
  for (auto& e : sequences_)
    if (e.owner == &owner && e.handle) {
      e.handle.destroy();
      e.handle = {};
      e.done = true;
    }
}

void Engine::resume(SequenceEntry& e) {
  auto& p = e.handle.promise();
  // Cleared so that the wait of the last suspension is not read again. Any suspension that doesn't
  // ask for seconds then means the next frame.
  p.wait = Sequence::promise_type::Wait::None;
  e.handle.resume();
  if (e.handle.done()) {
    e.handle.destroy();
    e.handle = {};
    e.done = true;
    return;
  }
  e.waitFrame = p.wait != Sequence::promise_type::Wait::Seconds;
  e.wakeAt = time_.seconds() + (e.waitFrame ? 0.0 : p.seconds);
}

void Engine::resumeSequences() {
  const double now = time_.seconds();
  // Sequences started while resuming wait for the next frame.
  const std::size_t n = sequences_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (sequences_[i].done || !sequences_[i].handle) continue;
    if (sequences_[i].owner->destroyed()) continue;
    if (!sequences_[i].waitFrame && sequences_[i].wakeAt > now + 1e-9) continue;
    // Works on a copy, because the sequence may start others, and the growing vector would leave a
    // reference to this entry dangling.
    SequenceEntry e = sequences_[i];
    resume(e);
    sequences_[i].handle = e.handle;
    sequences_[i].done = e.done;
    sequences_[i].wakeAt = e.wakeAt;
    sequences_[i].waitFrame = e.waitFrame;
  }
  std::erase_if(sequences_, [](const SequenceEntry& e) { return e.done; });
}

// Looks up object and component by index each time, since handlers may grow both vectors. Activity
// is tested once per object, so hiding it midway doesn't spare its remaining components in this
// pass.
template <class F>
void Engine::forEachActiveComponent(F&& f) {
  // Objects created during the pass wait for the next one; a component
  // destroyed during the pass is skipped from then on.
  const std::size_t n = objects_.size();
  for (std::size_t i = 0; i < n; ++i) {
    GameObject* o = objects_[i].get();
    if (!o->activeInHierarchy()) continue;
    const std::size_t m = o->components().size();
    for (std::size_t k = 0; k < m; ++k) {
      Component* c = o->components()[k].get();
      if (!c->enabled || !c->started || o->destroyed()) continue;
      f(*c);
    }
  }
}

void Engine::doStep() {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  runStarts();
  if (keepPreviousPoses_) {
    for (auto& o : objects_) {
      if (o->body()) {
        // Taken before `onStep` and the world step, so that drawing can blend from the pose this
        // step began with.
        o->previousPosition = o->position();
        o->previousRotation = o->rotation();
      }
    }
  }
  const float dt = time_.fixedDeltaTime;
  forEachActiveComponent([dt](Component& c) { c.onStep(dt); });
  const auto t1 = clock::now();
  physics_->step(dt);
  const auto t2 = clock::now();
  for (const TriggerEvent& ev : physics_->triggerEvents()) {
    GameObject* zone = ev.trigger;
    GameObject* other = ev.other;
    auto deliver = [&](GameObject* to, GameObject* from) {
      // Checked for each delivery, as handlers of earlier events may have destroyed either object
      // or hidden the receiver.
      if (to->destroyed() || from->destroyed() || !to->activeInHierarchy()) return;
      const std::size_t m = to->components().size();
      for (std::size_t k = 0; k < m; ++k) {
        Component* c = to->components()[k].get();
        if (!c->enabled || !c->started) continue;
        if (to->destroyed() || from->destroyed()) return;
        if (ev.enter)
          c->onTriggerEnter(*from);
        else
          c->onTriggerStay(*from);
      }
    };
    // Both sides hear of the contact, the trigger's own object first.
    deliver(zone, other);
    deliver(other, zone);
  }
  deliverPresses();
  flushDestroyed();
  ++time_.steps;
  // A pinned clock (tests, replays) moves with game time, one step at a time.
  if (platform_.clockFollowsGameTime()) platform_.advanceClock(time_.fixedDeltaTime);
  const auto t3 = clock::now();
  lastWorldSeconds_ = std::chrono::duration<double>(t2 - t1).count();
  lastRulesSeconds_ = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
}

void Engine::doFrame() {
  runStarts();
  // 5 ticks of 300 make 1/60 s, whatever the real frame rate.
  time_.deltaTime = float(Time::kTicksPerFrame) / Time::kTicksPerSecond;
  const float dt = time_.deltaTime;
  forEachActiveComponent([dt](Component& c) { c.onFrame(dt); });
  resumeSequences();
  flushDestroyed();
  ++time_.frames;
}

// 30 ticks from zero give 5 steps and 6 frames, meeting on tick 30. A quit request is seen between
// ticks, so a frame due on the same tick as the step that asked still runs.
void Engine::runTicks(std::uint64_t ticks) {
  for (std::uint64_t i = 0; i < ticks && !quitRequested_; ++i) {
    ++time_.ticks;
    if (time_.ticks % Time::kTicksPerStep == 0) doStep();
    if (time_.ticks % Time::kTicksPerFrame == 0) doFrame();
  }
}

// From 1 to 6, never 0: at tick 14 it is 4, and on a step tick such as 12 it is the full 6.
std::uint64_t Engine::ticksUntilNextStep() const {
  return Time::kTicksPerStep - time_.ticks % Time::kTicksPerStep;
}

// At time scale 1, 0.016 real seconds make 4.8 ticks: 4 run and 0.8 stays in the accumulator for
// the next call. The cap covers that remainder too; the default 0.25 s allows 75 ticks.
std::uint64_t Engine::advanceRealTime(double realSeconds, double maxCatchUpSeconds) {
  if (realSeconds < 0) realSeconds = 0;
  realAccumulator_ += realSeconds * time_.timeScale * Time::kTicksPerSecond;
  const double cap = maxCatchUpSeconds * Time::kTicksPerSecond;
  if (realAccumulator_ > cap) realAccumulator_ = cap;
  const auto whole = static_cast<std::uint64_t>(realAccumulator_);
  realAccumulator_ -= double(whole);
  runTicks(whole);
  return whole;
}

float Engine::stepAlpha() const {
  // Includes the fraction of a tick not yet run: at tick 14 with 0.5 left over, 2.5 / 6 gives
  // about 0.42.
  const double sinceStep = double(time_.ticks % Time::kTicksPerStep) + realAccumulator_;
  const double a = sinceStep / Time::kTicksPerStep;
  return static_cast<float>(a > 1.0 ? 1.0 : a);
}

// Each round ends exactly on a step tick, and frames due on the way run as usual.
void Engine::runSteps(std::uint64_t steps) {
  const std::uint64_t target = time_.steps + steps;
  while (time_.steps < target && !quitRequested_) runTicks(ticksUntilNextStep());
}

void Engine::runSeconds(double seconds) {
  if (seconds <= 0) return;
  // Rounds to the nearest tick: 1.001 seconds is 300.3 ticks, so 300 run.
  runTicks(static_cast<std::uint64_t>(std::llround(seconds * Time::kTicksPerSecond)));
}

// Only queues the hit. The target is kept as an ObjectRef, so a press whose object is destroyed
// before delivery is dropped in `deliverPresses`.
bool Engine::press(const Vec2& screen) {
  const Ray ray = camera_.screenPointToRay(screen);
  auto hit = physics_->raycast(ray.origin, ray.direction, camera_.farPlane * 10.0f, true);
  if (!hit || !hit->object) return false;
  if (!hit->object->activeInHierarchy()) return false;
  presses_.push_back({PressEvent{screen, hit->point}, ObjectRef(hit->object)});
  return true;
}

void Engine::deliverPresses() {
  // Handlers may press again: those wait for the next step.
  std::vector<PendingPress> now;
  now.swap(presses_);
  for (const PendingPress& p : now) {
    GameObject* obj = p.target.get();
    if (!obj || !obj->activeInHierarchy()) continue;
    const std::size_t m = obj->components().size();
    for (std::size_t k = 0; k < m; ++k) {
      Component* c = obj->components()[k].get();
      // Tested for each component, as an earlier `onPress` may have destroyed the object, which
      // stays in memory until the flush.
      if (c->enabled && c->started && !obj->destroyed()) c->onPress(p.event);
    }
  }
}

// Runs the handlers at once instead of queuing them, and skips components that are disabled or not
// yet started.
void Engine::applicationPause(bool paused) {
  forEachActiveComponent([paused](Component& c) { c.onPause(paused); });
}

void Engine::applicationQuit() {
  forEachActiveComponent([](Component& c) { c.onQuit(); });
}

}  // namespace tv
