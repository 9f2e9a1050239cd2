#pragma once
// Base of every game component. The engine calls the handlers; a component
// overrides the ones it needs and declares its console names in `reflect`.
//
// Handler order (the engine promises no order among components, but keeps this
// one so that runs repeat exactly): objects in creation order, and on one
// object its components in the order they were added. Only components of
// objects active in the hierarchy get per-frame, per-step, trigger and press
// handlers.
#include <string>

#include "engine/math.h"

namespace tv {

class Engine;
class GameObject;
class Reflector;

// A press as the engine delivers it: where the pointer was and where its ray
// met the collider that receives it, found when the press was made.
struct PressEvent {
  Vec2 screen{0.0f};  // pointer position in pixels, origin top left
  Vec3 point{0.0f};   // the hit, in world units
};

class Component {
 public:
  virtual ~Component() = default;
  virtual const char* typeName() const = 0;

  GameObject& gameObject() const { return *object_; }
  Engine& engine() const;

  // At creation, when the object and all its components exist.
  virtual void onCreate() {}
  // Once after creation, before the object's first physics step or frame.
  virtual void onStart() {}
  virtual void onFrame(float dt) {}
  virtual void onStep(float dt) {}
  virtual void onTriggerEnter(GameObject& other) {}
  virtual void onTriggerStay(GameObject& other) {}
  virtual void onPress(const PressEvent& press) {}
  virtual void onPause(bool paused) {}
  virtual void onQuit() {}
  virtual void reflect(Reflector& r) {}

  bool enabled = true;

  // Engine internals.
  void attach(GameObject& object) { object_ = &object; }
  bool created = false;
  bool started = false;

 private:
  GameObject* object_ = nullptr;
};

}  // namespace tv
