// Swept contacts of the single-thread world. Bullet works out where each
// body's own motion takes it in a substep twice before the collision pass:
// once for its interpolated pose and again, with the same velocities, to see
// whether it moves fast enough to need a swept contact. A coin's pose costs a
// rotation by its spin (a sine, a cosine and a quaternion product), and in a
// pile every coin is awake: the test reads the first answer, and only the
// few fast bodies go on to Bullet's own sweep, in the same order as before.
#include "engine/physics_bullet.h"

namespace tv {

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
  if (!fast_.empty()) createPredictiveContactsInternal(fast_.data(), int(fast_.size()), timeStep);
}

}  // namespace tv
