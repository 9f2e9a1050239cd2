#pragma once
// A scene object: name, tag, active flag, a place in the hierarchy, a
// transform, components and at most one physics body.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace tv {

class Body;
class Component;
class Engine;

enum class Space { World, Self };

class GameObject;

// A reference to a scene object that is held across steps: the object's slot
// in the engine and the slot's generation, resolved through the engine on
// every use, so it reads null once the object is destroyed instead of
// pointing at freed memory.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  ObjectRef(GameObject* object);  // NOLINT: a field holding a reference is assigned an object
  ObjectRef(GameObject& object) : ObjectRef(&object) {}

  GameObject* get() const;
  GameObject* operator->() const { return get(); }
  GameObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // The same object: both refer to one slot in the same generation.
  bool operator==(const ObjectRef&) const = default;

 private:
  Engine* engine_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// What the front end draws for an object; the rules never read it.
struct Visual {
  std::string mesh;  // mesh kind, empty = nothing drawn
  Vec3 scale{1.0f};
  Vec3 colour{1.0f};
  float param = 0.0f;  // mesh-specific (a coin's value, a light's phase)
};

class GameObject {
 public:
  GameObject(Engine& engine, std::uint64_t id, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& engine() const { return engine_; }
  std::uint64_t id() const { return id_; }  // creation order
  // Where the engine keeps it for ObjectRef.
  std::uint32_t slot() const { return slot_; }
  std::uint32_t generation() const { return generation_; }
  void setSlot(std::uint32_t slot, std::uint32_t generation) {
    slot_ = slot;
    generation_ = generation;
  }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(const std::string& tag);

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool on);
  bool destroyed() const { return destroyed_; }
  bool keptAcrossLoads() const { return kept_; }
  void keepAcrossLoads() { kept_ = true; }

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  // Keeps the world transform, as re-parenting in the editor does.
  void setParent(GameObject* parent);

  // Transform. World values are composed through the parents.
  Vec3 localPosition() const { return localPos_; }
  Quat localRotation() const { return localRot_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  Vec3 position() const;
  Quat rotation() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  Vec3 eulerAngles() const { return quatToEuler(rotation()); }
  void setEulerAngles(const Vec3& degrees) { setRotation(eulerToQuat(degrees)); }
  void translate(const Vec3& delta, Space space = Space::Self);
  void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

  // Components, in the order they were added.
  template <class T, class... Args>
  T& add(Args&&... args);
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* getInChildren() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Physics.
  Body* body() const { return body_; }
  void setBody(Body* body) { body_ = body; }

  Visual visual;
  // Transform at the previous physics step, for the renderer's interpolation.
  Vec3 previousPosition{0.0f};
  Quat previousRotation{identityQuat()};

  // Engine internals.
  // The physics world writes a dynamic body's pose back without re-teleporting it.
  void setPoseFromPhysics(const Vec3& worldPosition, const Quat& worldRotation);
  void markDestroyed() { destroyed_ = true; }
  void detachFromParent();
  void addComponentInternal(std::unique_ptr<Component> c);

 private:
  void onTransformChanged();

  Engine& engine_;
  std::uint64_t id_;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool destroyed_ = false;
  bool kept_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPos_{0.0f};
  Quat localRot_{identityQuat()};
  std::vector<std::unique_ptr<Component>> components_;
  Body* body_ = nullptr;
};

}  // namespace tv

#include "engine/component.h"

namespace tv {

inline ObjectRef::ObjectRef(GameObject* object) {
  if (!object) return;
  engine_ = &object->engine();
  slot_ = object->slot();
  generation_ = object->generation();
}

template <class T, class... Args>
T& GameObject::add(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  addComponentInternal(std::move(c));
  return ref;
}

template <class T>
T* GameObject::getInChildren() const {
  if (auto* t = get<T>()) return t;
  for (auto* child : children_)
    if (auto* t = child->getInChildren<T>()) return t;
  return nullptr;
}

}  // namespace tv
