// Ray casts and sphere overlaps against the bodies that take part right now.
#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/physics_bullet.h"

namespace tv {

namespace {

// Longer rays lose float precision along their length and gain nothing on a table.
constexpr float kLongestRay = 1e5f;

// NaN compares false with everything, so range checks alone could miss a bad coordinate; both
// queries test their vectors here before Bullet sees them.
bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A body whose owner was switched off since the last step is still in the
// world until the next one; queries skip it already.
bool counts(const btCollisionObject* o, bool hitTriggers) {
  // An object with no user pointer has no BulletBody behind it and is passed over.
  const auto* b = static_cast<const BulletBody*>(o->getUserPointer());
  return b && b->wanted() && (hitTriggers || !b->isTrigger());
}

struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, bool hitTriggers)
      : ClosestRayResultCallback(from, to), hitTriggers_(hitTriggers) {}
  // This replaces the base class's test of collision groups and masks without calling it, so those
  // play no part in which bodies a ray can hit.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return counts(static_cast<const btCollisionObject*>(proxy->m_clientObject), hitTriggers_);
  }
  bool hitTriggers_;
};

struct SphereContacts final : btCollisionWorld::ContactResultCallback {
  SphereContacts(const btCollisionObject& probe, bool hitTriggers) : probe_(probe), hitTriggers_(hitTriggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return counts(static_cast<const btCollisionObject*>(proxy->m_clientObject), hitTriggers_);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Bullet can report points that are near but still apart, with a positive distance; exact
    // touching, at 0, counts as an overlap.
    if (cp.getDistance() > 0) return 0;
    // The probe may come as either side of the pair, so the other body is found by comparing
    // addresses.
    const btCollisionObject* other =
        a->getCollisionObject() == &probe_ ? b->getCollisionObject() : a->getCollisionObject();
    // A body is added once per contact point, so it may stand here several times; overlapSphere
    // removes the repeats.
    if (auto* body = static_cast<BulletBody*>(other->getUserPointer())) found.push_back(body);
    return 0;
  }
  const btCollisionObject& probe_;
  bool hitTriggers_;
  std::vector<BulletBody*> found;
};

}  // namespace

std::optional<RayHit> BulletWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           bool hitTriggers) const {
  const float len = glm::length(direction);
  // The negated comparisons also turn away NaN. An infinite maxDistance passes and is cut to
  // kLongestRay below.
  if (!finite(origin) || !finite(direction) || !(len > 1e-12f) || !(maxDistance > 0.0f)) return std::nullopt;
  const Vec3 dir = direction / len;
  const float reach = std::min(maxDistance, kLongestRay);
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + dir * reach);
  ClosestRay cb(from, to, hitTriggers);
  world_->rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  // No null check is needed: counts() admits only objects with a user pointer.
  auto* body = static_cast<BulletBody*>(cb.m_collisionObject->getUserPointer());
  RayHit hit;
  hit.body = body;
  hit.object = &body->object();
  hit.point = fromBt(cb.m_hitPointWorld);
  hit.normal = fromBt(cb.m_hitNormalWorld.normalized());
  // The fraction is of the shortened ray, so it is scaled by reach, not maxDistance: 0.25 of a ray
  // asked for 1e6 long gives 25000.
  hit.distance = cb.m_closestHitFraction * reach;
  return hit;
}

std::vector<GameObject*> BulletWorld::overlapSphere(const Vec3& centre, float radius, bool hitTriggers) const {
  std::vector<GameObject*> out;
  if (!finite(centre) || !(radius > 0.0f)) return out;
  // The probe keeps a pointer to this shape, so both must live until contactTest returns.
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  SphereContacts cb(probe, hitTriggers);
  world_->contactTest(&probe, cb);
  out.reserve(cb.found.size());
  for (BulletBody* b : cb.found) out.push_back(&b->object());
  // Sorting by id frees the result from Bullet's contact order and brings repeats together for
  // unique: ids 7, 3, 7 become 3, 7, 7, then 3, 7.
  std::sort(out.begin(), out.end(), [](const GameObject* x, const GameObject* y) { return x->id() < y->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace tv
