/*
 * Keeps each object's pose relative to its parent and composes world values by walking up the
 * parent chain on every call, so a moved parent carries its children with no cached pose to
 * refresh. Setters given world values convert them to local ones first, and the position and
 * rotation setters end by passing the new pose to a dynamic body. Tag changes and added components
 * are reported to the engine.
 */
#include "engine/game_object.h"

#include <algorithm>

#include "engine/engine.h"

namespace tv {

Engine& Component::engine() const {
  return object_->engine();
}

GameObject::GameObject(Engine& engine, std::uint64_t id, std::string name)
    : engine_(engine), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* ObjectRef::get() const {
  return engine_ ? engine_->resolve(slot_, generation_) : nullptr;
}

void GameObject::setTag(const std::string& tag) {
  if (tag == tag_) return;
  // The engine is called once the new tag is in place, so the old one has to be saved for it here.
  std::string old = std::move(tag_);
  tag_ = tag;
  engine_.onTagChanged(*this, old);
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  // Inactive ancestors count above, but only this object's own destroyed flag is checked.
  return !destroyed_;
}

void GameObject::setActive(bool on) {
  active_ = on;
}

void GameObject::setParent(GameObject* parent) {
  // Read before detaching, since both values are composed through the old parent.
  const Vec3 wp = position();
  const Quat wr = rotation();
  detachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Keep the world pose.
  if (parent_) {
    const Quat pr = parent_->rotation();
    localRot_ = glm::normalize(glm::inverse(pr) * wr);
    // With the parent at (10, 0, 0) turned 90 degrees about y, a world position of (15, 0, 0)
    // becomes (0, 0, 5) locally.
    localPos_ = glm::inverse(pr) * (wp - parent_->position());
  } else {
    localRot_ = wr;
    localPos_ = wp;
  }
}

void GameObject::detachFromParent() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
}

void GameObject::setLocalPosition(const Vec3& p) {
  localPos_ = p;
  onTransformChanged();
}

void GameObject::setLocalRotation(const Quat& q) {
  localRot_ = glm::normalize(q);
  onTransformChanged();
}

Vec3 GameObject::position() const {
  if (!parent_) return localPos_;
  return parent_->position() + parent_->rotation() * localPos_;
}

Quat GameObject::rotation() const {
  if (!parent_) return localRot_;
  return glm::normalize(parent_->rotation() * localRot_);
}

void GameObject::setPosition(const Vec3& p) {
  if (!parent_)
    localPos_ = p;
  else
    localPos_ = glm::inverse(parent_->rotation()) * (p - parent_->position());
  onTransformChanged();
}

void GameObject::setRotation(const Quat& q) {
  if (!parent_)
    localRot_ = glm::normalize(q);
  else
    localRot_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  onTransformChanged();
}

void GameObject::translate(const Vec3& delta, Space space) {
  const Vec3 d = space == Space::World ? delta : rotation() * delta;
  setPosition(position() + d);
}

void GameObject::rotate(const Vec3& eulerDegrees, Space space) {
  const Quat r = eulerToQuat(eulerDegrees);
  // Multiplying on the left turns about the world's axes, on the right about the object's own.
  setRotation(space == Space::World ? r * rotation() : rotation() * r);
}

void GameObject::setPoseFromPhysics(const Vec3& worldPosition, const Quat& worldRotation) {
  if (!parent_) {
    localPos_ = worldPosition;
    localRot_ = worldRotation;
    return;
  }
  const Quat pr = parent_->rotation();
  localRot_ = glm::normalize(glm::inverse(pr) * worldRotation);
  localPos_ = glm::inverse(pr) * (worldPosition - parent_->position());
}

void GameObject::onTransformChanged() {
  // Kinematic bodies need no call: the physics step makes them follow their objects.
  if (body_ && body_->type() == BodyType::Dynamic) engine_.physics().teleport(*body_, position(), rotation());
}

void GameObject::addComponentInternal(std::unique_ptr<Component> c) {
  c->attach(*this);
  // Taken before the move empties `c`; it stays valid because the vector holds pointers, not
  // components.
  Component& ref = *c;
  components_.push_back(std::move(c));
  engine_.onComponentAdded(ref);
}

}  // namespace tv
