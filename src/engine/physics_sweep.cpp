// Swept contacts of the single-thread world. Bullet works out where each
// body's own motion takes it in a substep twice before the collision pass:
// once for its interpolated pose and again, with the same velocities, to see
// whether it moves fast enough to need a swept test. A coin's pose costs a
// rotation by its spin (a sine, a cosine and a quaternion product), and in a
// pile every coin is awake: the test reads the first answer, and only the
// few fast bodies are swept, in the same order as before.
//
// A fast body is swept as Bullet sweeps it, a small sphere from its centre
// along its motion, for a swept contact before the solve and again to hold
// its motion at what it hits. The tree hands over every body whose widened
// box the sphere's path crosses, and Bullet casts the sphere against each of
// them, a distance query a step; nearly none is hit. A cast can only hit a
// body the sphere comes within a thousandth of, so a body whose own bounds,
// in its own frame, the path stays clear of is passed over before the cast:
// the same hits in the same order. A body whose path no other body's box
// meets (a coin falling below the table) is not walked through the tree at
// all (physics_broadphase.h).
#include "engine/physics_broadphase.h"
#include "engine/physics_bullet.h"

namespace tv {

SweptWorld::SweptWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                       btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), tree_(dynamic_cast<QueryingTree*>(broadphase)) {}

namespace {

// Further than the cast's own tolerance (a thousandth) from a body's bounds,
// and more than float rounding on top.
constexpr btScalar kClear = btScalar(0.01);

// Bullet's result of a body's sweep: the closest hit of a body other than
// the swept one that it meets head on, with a contact response.
class SweepResult final : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepResult(btCollisionObject& me, const btVector3& from, const btVector3& to, btScalar radius,
              btOverlappingPairCache& pairs, btDispatcher& dispatcher)
      : ClosestConvexResultCallback(from, to),
        me_(me),
        pairs_(pairs),
        dispatcher_(dispatcher),
        reach_(radius + kClear) {}

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normalInWorldSpace) override {
    if (hit.m_hitCollisionObject == &me_) return 1;
    if (!hit.m_hitCollisionObject->hasContactResponse()) return 1;
    const btVector3 motion = m_convexToWorld - m_convexFromWorld;
    // Sliding along or leaving the surface is no impact.
    if (hit.m_hitNormalLocal.dot(motion) >= -allowedPenetration) return 1;
    return ClosestConvexResultCallback::addSingleResult(hit, normalInWorldSpace);
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == &me_) return false;
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    if (pairs_.getOverlapFilterCallback() && !pairs_.needsBroadphaseCollision(proxy, me_.getBroadphaseHandle()))
      return false;
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!dispatcher_.needsCollision(&me_, other) || !dispatcher_.needsResponse(&me_, other)) return false;
    return nearPath(*other);
  }

  btScalar allowedPenetration = 0;

 private:
  btCollisionObject& me_;
  btOverlappingPairCache& pairs_;
  btDispatcher& dispatcher_;
  btScalar reach_;

  // Whether the sphere's path, seen in the body's own frame, comes within
  // the reach of the body's own bounds there: a coin's as thin as the coin,
  // where the world's box of a tilted one is not.
  bool nearPath(const btCollisionObject& other) const {
    btVector3 lo;
    btVector3 hi;
    other.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btTransform& pose = other.getWorldTransform();
    const btVector3 from = pose.invXform(m_convexFromWorld);
    const btVector3 to = pose.invXform(m_convexToWorld);
    for (int i = 0; i < 3; ++i)
      if (btMin(from[i], to[i]) - reach_ > hi[i] || btMax(from[i], to[i]) + reach_ < lo[i]) return false;
    return true;
  }
};

}  // namespace

bool SweptWorld::sweep(btRigidBody& body, const btTransform& predicted, SweepHit& hit) {
  const btVector3& from = body.getWorldTransform().getOrigin();
  SweepResult result(body, from, predicted.getOrigin(), body.getCcdSweptSphereRadius(),
                     *getBroadphase()->getOverlappingPairCache(), *getDispatcher());
  btSphereShape sphere(body.getCcdSweptSphereRadius());
  result.allowedPenetration = getDispatchInfo().m_allowedCcdPenetration;
  result.m_collisionFilterGroup = body.getBroadphaseProxy()->m_collisionFilterGroup;
  result.m_collisionFilterMask = body.getBroadphaseProxy()->m_collisionFilterMask;
  // The sphere does not turn.
  btTransform to = predicted;
  to.setBasis(body.getWorldTransform().getBasis());
  if (tree_) tree_->sweeping(body.getBroadphaseHandle());
  convexSweepTest(&sphere, body.getWorldTransform(), to, result);
  if (tree_) tree_->sweeping(nullptr);
  if (!result.hasHit() || !(result.m_closestHitFraction < 1.f)) return false;
  hit.fraction = result.m_closestHitFraction;
  hit.normal = result.m_hitNormalWorld;
  hit.object = result.m_hitCollisionObject;
  return true;
}

void SweptWorld::createPredictiveContacts(btScalar timeStep) {
  releasePredictiveContacts();
  const btDispatcherInfo& info = getDispatchInfo();
  fast_.clear();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1.f);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    // Where predictUnconstraintMotion put it a moment ago.
    const btVector3& to = body->getInterpolationWorldTransform().getOrigin();
    const btScalar squareMotion = (to - body->getWorldTransform().getOrigin()).length2();
    if (info.m_useContinuous && body->getCcdSquareMotionThreshold() &&
        body->getCcdSquareMotionThreshold() < squareMotion)
      fast_.push_back(body);
  }
  if (!flatPasses_) {
    if (!fast_.empty()) createPredictiveContactsInternal(fast_.data(), int(fast_.size()), timeStep);
    return;
  }
  for (btRigidBody* body : fast_) addSweptContact(*body, timeStep);
}

// Bullet's swept contact: a point where the sphere's path first meets
// another body, its normal the hit's, as far ahead as the hit lies.
void SweptWorld::addSweptContact(btRigidBody& body, btScalar timeStep) {
  if (!body.getCollisionShape()->isConvex()) return;
  btTransform predicted;
  body.predictIntegratedTransform(timeStep, predicted);
  SweepHit hit;
  if (!sweep(body, predicted, hit)) return;
  const btTransform& now = body.getWorldTransform();
  const btVector3 distVec = (predicted.getOrigin() - now.getOrigin()) * hit.fraction;
  const btScalar distance = distVec.dot(-hit.normal);
  btPersistentManifold* manifold = m_dispatcher1->getNewManifold(&body, hit.object);
  m_predictiveManifolds.push_back(manifold);
  const btVector3 worldPointB = now.getOrigin() + distVec;
  const btVector3 localPointB = hit.object->getWorldTransform().inverse() * worldPointB;
  btManifoldPoint point(btVector3(0, 0, 0), localPointB, hit.normal, distance);
  const int index = manifold->addManifoldPoint(point, true);
  btManifoldPoint& pt = manifold->getContactPoint(index);
  pt.m_combinedRestitution = 0;
  pt.m_combinedFriction = gCalculateCombinedFrictionCallback(&body, hit.object);
  pt.m_positionWorldOnA = now.getOrigin();
  pt.m_positionWorldOnB = worldPointB;
}

// Bullet's integration of a fast body: its motion held at the first hit of
// the sphere's path; the response is the next substep's.
void SweptWorld::integrateSwept(btRigidBody& body, btScalar timeStep) {
  btTransform predicted;
  body.predictIntegratedTransform(timeStep, predicted);
  SweepHit hit;
  if (body.getCollisionShape()->isConvex() && sweep(body, predicted, hit)) {
    body.setHitFraction(hit.fraction);
    body.predictIntegratedTransform(timeStep * body.getHitFraction(), predicted);
    body.setHitFraction(0.f);
  }
  body.proceedToTransform(predicted);
}

}  // namespace tv
