// The single-thread world's passes over its moving bodies: the prediction
// of each substep's motion, the integration after the solve, and the
// activation states. Bullet's own passes call out per body to its damping
// and prediction, and a pile's bodies lie scattered in memory; these walk
// the same bodies in the same order with the same arithmetic, ask for the
// coming bodies ahead, and work out a damping factor once for every body
// that shares it instead of twice a body with a power each time.
#include <LinearMath/btTransformUtil.h>

#include "engine/physics_bullet.h"

namespace tv {

namespace {

// How many bodies ahead, and how much of each: its pose, velocities,
// damping and activation state lie in its first ten lines.
constexpr int kBodiesAhead = 2;
constexpr int kBodyLines = 10;

void askForBody(const btRigidBody* body) {
  askForLines<true>(body, kBodyLines);
}

}  // namespace

// Bullet's damping of a body over a step: each velocity scaled by what is
// left of it after the step, a power of one less the damping. The game's
// bodies use no additional damping (BulletBody never asks for it), so this
// is the whole of Bullet's applyDamping for them.
btScalar SweptWorld::Damping::factor(btScalar damping, btScalar timeStep) {
  for (int i = 0; i < used; ++i)
    if (known[i].damping == damping && known[i].timeStep == timeStep) return known[i].factor;
  const btScalar f = btPow(btScalar(1) - damping, timeStep);
  if (used < kKnown) known[used++] = {damping, timeStep, f};
  return f;
}

void SweptWorld::predictUnconstraintMotion(btScalar timeStep) {
  if (!flatPasses_) {
    btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
    return;
  }
  const int n = m_nonStaticRigidBodies.size();
  for (int i = 0; i < n; ++i) {
    if (i + kBodiesAhead < n) askForBody(m_nonStaticRigidBodies[i + kBodiesAhead]);
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    // The solver integrates the velocities; only damping is applied here.
    const btScalar linear = damping_.factor(body->getLinearDamping(), timeStep);
    const btScalar angular = damping_.factor(body->getAngularDamping(), timeStep);
    body->setLinearVelocity(body->getLinearVelocity() * linear);
    body->setAngularVelocity(body->getAngularVelocity() * angular);
    btTransformUtil::integrateTransform(body->getWorldTransform(), body->getLinearVelocity(),
                                        body->getAngularVelocity(), timeStep, body->getInterpolationWorldTransform());
  }
}

// Bullet's integration; a body that moves far enough for a swept test has
// its motion held at what it would hit, as Bullet's own does.
void SweptWorld::integrateTransforms(btScalar timeStep) {
  if (!flatPasses_ || m_applySpeculativeContactRestitution) {
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    return;
  }
  const bool continuous = getDispatchInfo().m_useContinuous;
  const int n = m_nonStaticRigidBodies.size();
  btTransform predicted;
  for (int i = 0; i < n; ++i) {
    if (i + kBodiesAhead < n) askForBody(m_nonStaticRigidBodies[i + kBodiesAhead]);
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1.f);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    btTransformUtil::integrateTransform(body->getWorldTransform(), body->getLinearVelocity(),
                                        body->getAngularVelocity(), timeStep, predicted);
    const btScalar squareMotion = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
    if (continuous && body->getCcdSquareMotionThreshold() && body->getCcdSquareMotionThreshold() < squareMotion) {
      integrateSwept(*body, timeStep);
      continue;
    }
    body->proceedToTransform(predicted);
  }
}

void SweptWorld::updateActivationState(btScalar timeStep) {
  if (!flatPasses_) {
    btDiscreteDynamicsWorld::updateActivationState(timeStep);
    return;
  }
  const int n = m_nonStaticRigidBodies.size();
  for (int i = 0; i < n; ++i) {
    if (i + kBodiesAhead < n) askForBody(m_nonStaticRigidBodies[i + kBodiesAhead]);
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body) continue;
    body->updateDeactivation(timeStep);
    if (!body->wantsSleeping()) {
      if (body->getActivationState() != DISABLE_DEACTIVATION) body->setActivationState(ACTIVE_TAG);
    } else if (body->isStaticOrKinematicObject()) {
      body->setActivationState(ISLAND_SLEEPING);
    } else {
      if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
      if (body->getActivationState() == ISLAND_SLEEPING) {
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
      }
    }
  }
}

}  // namespace tv
