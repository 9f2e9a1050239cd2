// A substep that keeps the contacts the last search found. Finding contacts
// (the bounds, the broadphase, the pass over its pairs, the coin contacts
// and the manifolds' points) was about two fifths of a pushed pile's step.
// Between searches the manifolds stay as they are and only their points
// follow the bodies, in Bullet's own refresh: each point moves with its two
// bodies, its separation along its normal is measured anew, and a point the
// bodies have parted or slid away from is dropped. Points are found while
// the bodies are up to the contact threshold apart, so contacts that close
// within the step are there to be solved; fast bodies keep their swept
// contacts every substep.
#include "engine/physics_bullet.h"

namespace tv {

void SweptWorld::internalSingleStepSimulation(btScalar timeStep) {
  if (search_) {
    btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
    return;
  }
  if (m_internalPreTickCallback) (*m_internalPreTickCallback)(this, timeStep);
  predictUnconstraintMotion(timeStep);
  btDispatcherInfo& info = getDispatchInfo();
  info.m_timeStep = timeStep;
  info.m_stepCount = 0;
  info.m_debugDraw = getDebugDrawer();
  // The swept contacts are the last substep's and are made anew below: only
  // the pairs' manifolds follow the bodies, as a search's pass does.
  releasePredictiveContacts();
  refreshContacts();
  createPredictiveContacts(timeStep);
  // The tree keeps up with the bodies for the sweeps, the wheels' rays and
  // the queries between steps; the pairs it adds wait for the next search.
  updateAabbs();
  calculateSimulationIslands();
  getSolverInfo().m_timeStep = timeStep;
  solveConstraints(getSolverInfo());
  integrateTransforms(timeStep);
  updateActions(timeStep);
  updateActivationState(timeStep);
  if (m_internalTickCallback) (*m_internalTickCallback)(this, timeStep);
}

void SweptWorld::refreshContacts() {
  btDispatcher* dispatcher = getDispatcher();
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    // A search passes over a pair of which neither body is awake.
    if (!a->isActive() && !b->isActive()) continue;
    m->refreshContactPoints(a->getWorldTransform(), b->getWorldTransform());
  }
}

}  // namespace tv
