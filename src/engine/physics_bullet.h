#pragma once
// The Bullet side of the physics world. Private to the engine: nothing outside
// src/engine/physics_*.cpp includes this header, so no Bullet type reaches the
// rules.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics.h"

namespace tv {

class BulletWorld;
class BulletVehicle;
class QueryingTree;

inline btVector3 toBt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vec3 fromBt(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(const Quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat fromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform toBt(const Vec3& p, const Quat& q) {
  return btTransform(toBt(q), toBt(p));
}

class BulletBody final : public Body {
 public:
  BulletBody(BulletWorld& world, GameObject& owner, const BodyDef& def, std::uint64_t serial);
  ~BulletBody() override;
  BulletBody(const BulletBody&) = delete;
  BulletBody& operator=(const BulletBody&) = delete;

  GameObject& object() const override { return *owner_; }
  BodyType type() const override { return type_; }
  bool isTrigger() const override { return trigger_; }
  bool isScenery() const override { return scenery_; }
  void setEnabled(bool on) override;
  bool enabled() const override { return enabled_; }
  float mass() const override { return type_ == BodyType::Dynamic ? mass_ : 0.0f; }
  Vec3 velocity() const override { return fromBt(rigid_->getLinearVelocity()); }
  void setVelocity(const Vec3& v) override;
  Vec3 angularVelocity() const override { return fromBt(rigid_->getAngularVelocity()); }
  void setAngularVelocity(const Vec3& w) override;
  void addForce(const Vec3& force) override;
  void addImpulse(const Vec3& impulse) override;
  void addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier) override;
  bool sleeping() const override;
  void wake() override;

  // World internals.
  bool belongsTo(const BulletWorld& w) const { return &world_ == &w; }
  btRigidBody& rigid() { return *rigid_; }
  const btRigidBody& rigid() const { return *rigid_; }
  std::uint64_t serial() const { return serial_; }
  // Takes part in the simulation and the queries right now: enabled, owner
  // active in the hierarchy, inside the world bounds.
  bool wanted() const;
  bool inWorld() const { return inWorld_; }
  void setInWorld(bool on) { inWorld_ = on; }
  bool outOfBounds() const { return outOfBounds_; }
  void setOutOfBounds(bool on) { outOfBounds_ = on; }
  bool refusedLogged = false;  // the world was full when this body wanted in

  // Forces of the coming game step, applied again in every substep.
  const Vec3& pendingForce() const { return force_; }
  void clearForce() { force_ = Vec3(0.0f); }

  // Kinematic motion across the substeps of one game step.
  void beginKinematicStep();
  void moveKinematic(float fraction, float substep);
  void resetKinematicPose(const btTransform& t);
  void updateAnchoring(float speed);

  BulletVehicle* vehicle() const { return vehicle_.get(); }
  void setVehicle(std::unique_ptr<BulletVehicle> v);

 private:
  void buildShape(const BodyDef& def, const PhysicsSettings& settings);
  void configureContinuous(const PhysicsSettings& settings);

  BulletWorld& world_;
  GameObject* owner_;
  BodyType type_;
  bool trigger_;
  bool scenery_;
  bool enabled_ = true;
  bool inWorld_ = false;
  bool outOfBounds_ = false;
  float mass_;
  float thinnest_ = 0.0f;  // smallest half dimension of the shapes
  std::uint64_t serial_;
  std::vector<std::unique_ptr<btCollisionShape>> parts_;
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btRigidBody> rigid_;
  Vec3 force_{0.0f};
  btTransform from_;
  btTransform to_;
  std::unique_ptr<BulletVehicle> vehicle_;
};

// Ray-cast wheels on a dynamic chassis. Lives as long as the chassis' body and
// runs as a world action only while that body is in the world.
class BulletVehicle final : public Vehicle {
 public:
  BulletVehicle(BulletWorld& world, BulletBody& chassis);
  ~BulletVehicle() override;

  int addWheel(const WheelDef& def) override;
  int wheelCount() const override;
  void setSteering(int wheel, float degrees) override;
  void setMotorTorque(int wheel, float torque) override;
  void setBrakeTorque(int wheel, float torque) override;
  Vec3 wheelPosition(int wheel) const override;
  Quat wheelRotation(int wheel) const override;
  float speed() const override;

  btActionInterface& action();

 private:
  class Raycaster;
  class Car;
  bool valid(int wheel) const { return wheel >= 0 && wheel < wheelCount(); }

  BulletBody& chassis_;
  std::unique_ptr<Raycaster> raycaster_;
  std::unique_ptr<Car> car_;
};

// Cylinder-cylinder and cylinder-box pairs (coins, the table, pushers): a
// cheap separation test, the points of a coin lying on a face worked out
// directly (physics_contact.cpp), else Bullet's distance query warm-started
// from the pair's last separating axis, in place of the general convex
// algorithm (physics_cull.cpp).
class SeparationCulling {
 public:
  SeparationCulling(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
  ~SeparationCulling();

 private:
  std::unique_ptr<btConvexPenetrationDepthSolver> depth_;
  std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> funcs_;
};

// The coin pairs' separation test: whether the line between the centres or
// either coin's axis parts the two by more than `slack`, the loop over the
// axes or, where the machine has them, the lanes' form the pairs use.
bool coinsParted(const btCylinderShape& a, const btTransform& ta, const btCylinderShape& b, const btTransform& tb,
                 btScalar slack, bool lanes);

// A coin pair's manifold, null for any other pair's algorithm, and a hint to
// the memory that its count will be read soon: the dispatcher asks for it a
// few pairs ahead.
const btPersistentManifold* coinPairManifold(const btCollisionAlgorithm* algorithm);
void askForManifoldCount(const btPersistentManifold* manifold);

// Asks the memory for `lines` cache lines from `p` ahead of their use, to be
// read or to be written.
template <bool Write>
inline void askForLines(const void* p, int lines) {
  const auto* bytes = static_cast<const char*>(p);
  for (int line = 0; line < lines; ++line) __builtin_prefetch(bytes + 64 * line, Write ? 1 : 0, 3);
}

// A broadphase pair's memory as a pass over the pairs follows it: its two
// proxies first, then, once they have come, their bodies (a body's pose,
// activation state, collision filter and place in the world lie in its
// first five lines), each asked for this many pairs ahead.
constexpr int kPairProxiesAhead = 8;
constexpr int kPairBodiesAhead = 4;

inline void askForPairProxies(const btBroadphasePair& p) {
  askForLines<false>(p.m_pProxy0, 1);
  askForLines<false>(p.m_pProxy1, 1);
}

inline void askForPairBodies(const btBroadphasePair& p) {
  askForLines<false>(p.m_pProxy0->m_clientObject, 5);
  askForLines<false>(p.m_pProxy1->m_clientObject, 5);
}

// The same for the lines of a manifold's points, once its count has come:
// the fields a search or a refresh reads and writes end with a point's age.
inline void askForManifoldPoints(const btPersistentManifold& m) {
  const int count = m.getNumContacts();
  if (count == 0) return;
  const auto* first = reinterpret_cast<const char*>(&m.getContactPoint(0));
  const auto* last = reinterpret_cast<const char*>(&m.getContactPoint(count - 1).m_lifeTime);
  for (const char* at = first; at < last; at += 64) __builtin_prefetch(at, 1, 3);
  __builtin_prefetch(last, 1, 3);
}

// Bullet's refresh of a manifold's points, in its arithmetic and order: each
// point moved with its two bodies (A the manifold's first) and its separation
// along its normal measured anew; a point the bodies left behind, along the
// normal or across it by more than `threshold`, dropped. One pass from the
// last point down: a point removed takes the last one's place, already seen.
void refreshManifoldPoints(btPersistentManifold& m, const btTransform& trA, const btTransform& trB, btScalar threshold);

// The last input of a sort and what the sort made of it (the island pass,
// physics_islands.cpp), and the sort's scratch.
template <class T>
struct LastSort {
  std::vector<T> input, output, scratch;
};

// The single-thread world: Bullet's, with the swept contacts of fast bodies
// found from the poses it has just predicted (physics_sweep.cpp),
// substeps that keep the contacts the last search found
// (physics_substep.cpp), its islands found and handed to the solver by a
// flat pass of its own (physics_islands.cpp), and its bodies predicted,
// integrated and put to sleep in flat passes (physics_integrate.cpp).
class SweptWorld final : public btDiscreteDynamicsWorld {
 public:
  SweptWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
             btCollisionConfiguration* config);
  // Whether the coming substep searches for contacts or moves the points
  // of the last search with the bodies; between searches, a pair whose
  // bodies may have closed by more than `slack` since is searched again.
  void searchContacts(bool on, btScalar slack) {
    search_ = on;
    slack_ = slack;
  }
  void setFlatPasses(bool on) { flatPasses_ = on; }
  // Whether the last substep's islands were this world's own, and how many
  // of them were awake.
  bool ownIslands() const { return islands_.own; }
  int awakeIslands() const;
  // The manifolds of the last substep that pair a body without contact
  // response (a zone) with one that has it, as its island pass met them;
  // null when no island pass of this world's own has run since the last
  // call, and the caller walks every manifold.
  const std::vector<const btPersistentManifold*>* takeZoneManifolds();

 protected:
  void createPredictiveContacts(btScalar timeStep) override;
  void updateAabbs() override;
  void internalSingleStepSimulation(btScalar timeStep) override;
  void calculateSimulationIslands() override;
  void solveConstraints(btContactSolverInfo& info) override;
  void predictUnconstraintMotion(btScalar timeStep) override;
  void integrateTransforms(btScalar timeStep) override;
  void updateActivationState(btScalar timeStep) override;

 private:
  struct Islands {
    struct Element {
      int id;  // the next body up the tree, then the island
      int sz;  // once the islands are known: the body's place in the world's array
      bool operator==(const Element&) const = default;
    };
    struct Keyed {
      int island;
      int manifold;  // its place in the dispatcher's list
      bool operator==(const Keyed&) const = default;
    };
    LastSort<Element> bodyOrder;
    LastSort<Keyed> manifoldOrder;
    bool own = false;  // this substep's islands are this pass's
    std::vector<Element> elements;
    std::vector<Keyed> manifolds;
    std::vector<btPersistentManifold*> sorted;
    std::vector<btCollisionObject*> bodies;    // of the group being gathered
    std::vector<btPersistentManifold*> group;  // its manifolds
    std::vector<const btPersistentManifold*> zones;
    bool zonesFresh = false;
    // The joins of every pair the cache held at the last full pass, and
    // what they were made of: a substep that keeps its contacts finds the
    // same pairs first in the cache, and the same joins give the same
    // roots, so it starts from these and joins only the pairs added since.
    struct Joined {
      std::vector<Element> elements;
      std::vector<const btCollisionObject*> bodies;  // the world's array
      std::vector<int> flags;                        // their collision flags
      std::vector<std::pair<const btBroadphaseProxy*, const btBroadphaseProxy*>> pairs;
      bool valid = false;
    };
    Joined joined;
    const btContactSolverInfo* info = nullptr;
    int find(int x);
    void unite(int p, int q);
  };
  // How far a body may have gone since the last search, by the end of the
  // substep at hand: its centre's move, and the most any point of it
  // moved in turning.
  struct Motion {
    btVector3 moved;
    btScalar turned;
  };
  void noteSearchedPoses();
  void measureMotion();
  // The first body a fast body's swept sphere meets on its way to
  // `predicted` (physics_sweep.cpp).
  struct SweepHit {
    btScalar fraction = 1;
    btVector3 normal;
    const btCollisionObject* object = nullptr;
  };
  bool sweep(btRigidBody& body, const btTransform& predicted, SweepHit& hit);
  void addSweptContact(btRigidBody& body, btScalar timeStep);
  void integrateSwept(btRigidBody& body, btScalar timeStep);
  // Damping factors worked out for the bodies' dampings and the substep.
  struct Damping {
    static constexpr int kKnown = 4;
    struct Known {
      btScalar damping, timeStep, factor;
    };
    Known known[kKnown];
    int used = 0;
    btScalar factor(btScalar damping, btScalar timeStep);
  };
  void refreshContacts();
  void searchClosedPairs();
  bool wantOwnIslands() const;
  void joinPairs(int from);
  int joinedPairsKept() const;
  void keepJoins();
  void sortIslands();
  void solveIslands();
  void solveGroup();

  QueryingTree* tree_;              // the broadphase where it is ours (null otherwise), told whose sweep it walks
  std::vector<btRigidBody*> fast_;  // bodies to sweep this substep
  bool search_ = true;
  btScalar slack_ = 0;
  std::vector<btTransform> searched_;  // poses at the last search, by world index
  std::vector<btScalar> reach_;        // furthest point from the centre, by world index
  std::vector<Motion> motion_;         // by world index
  // The pairs the kept substep searches again.
  std::vector<btBroadphasePair*> closed_;
  bool flatPasses_ = true;
  Islands islands_;
  Damping damping_;
};

// The single-thread world's dispatcher: the broadphase's pairs taken in
// Bullet's order, with the coming pairs' bodies fetched from memory ahead
// (physics_dispatch.cpp).
class PrefetchingDispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;
  // The same pass over some of the pairs, in the order given.
  void dispatchPairs(const std::vector<btBroadphasePair*>& pairs, const btDispatcherInfo& info);
  void* allocateCollisionAlgorithm(int size) override;
  void freeCollisionAlgorithm(void* ptr) override;
  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;

  // The running totals of contactCounts().
  void addTotals(ContactCounts& c) const;

 private:
  long long algorithmsMade_ = 0;
  long long algorithmsGone_ = 0;
  long long manifoldsMade_ = 0;
  long long heap_ = 0;
};

// The contacts a world holds now (physics_dispatch.cpp).
ContactCounts countContacts(btDiscreteDynamicsWorld& world);

class BulletWorld final : public Physics {
 public:
  explicit BulletWorld(const PhysicsSettings& settings);
  ~BulletWorld() override;

  Body* createBody(GameObject& owner, const BodyDef& def) override;
  void destroyBody(Body* body) override;
  Vehicle* createVehicle(Body& chassis) override;
  void step(float dt) override;
  const std::vector<TriggerEvent>& triggerEvents() const override { return events_; }
  void teleport(Body& body, const Vec3& position, const Quat& rotation) override;
  std::optional<RayHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                bool hitTriggers) const override;
  std::vector<GameObject*> overlapSphere(const Vec3& centre, float radius, bool hitTriggers) const override;
  PhysicsStats stats() const override;
  ContactCounts contactCounts() const override;
  const PhysicsSettings& settings() const override { return settings_; }

  // Bodies internals.
  btDiscreteDynamicsWorld& dynamics() { return *world_; }
  // Adds or removes the body so that its place in the world matches wanted().
  void sync(BulletBody& body);
  void noteForce(BulletBody& body);

 private:
  struct Pair {
    std::uint64_t trigger;
    std::uint64_t other;
    BulletBody* triggerBody;
    BulletBody* otherBody;
    bool operator<(const Pair& o) const { return trigger != o.trigger ? trigger < o.trigger : other < o.other; }
    bool operator==(const Pair& o) const { return trigger == o.trigger && other == o.other; }
  };

  BulletBody* ours(Body& body) const;
  void addToWorld(BulletBody& body);
  void removeFromWorld(BulletBody& body);
  void buildSingleThreadWorld();
  void buildThreadedWorld();
  void syncAll();
  void applyPendingForces();
  void gatherTriggerContacts();
  void gatherTriggerContact(const btPersistentManifold& m);
  void writeBack();
  void takeOutStrays();
  void buildTriggerEvents();
  void forgetPairs(const BulletBody& body);

  PhysicsSettings settings_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<SeparationCulling> culling_;
  std::unique_ptr<btOverlappingPairCache> pairCache_;  // outlives the broadphase that fills it
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btConstraintSolver> solverPool_;  // threaded world only
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<std::unique_ptr<BulletBody>> bodies_;  // creation order
  std::vector<BulletBody*> kinematic_;               // moving this step
  std::vector<BulletBody*> forced_;                  // with a force this step
  std::vector<Pair> touching_;                       // trigger pairs of the current step
  std::vector<Pair> previous_;                       // of the step before, sorted
  std::vector<TriggerEvent> events_;
  std::uint64_t nextSerial_ = 1;
  int inWorldCount_ = 0;
};

}  // namespace tv
