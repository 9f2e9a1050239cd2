// The physics world on Bullet: bodies, the game step, trigger contacts.
// Queries live in physics_queries.cpp, wheels in physics_vehicle.cpp.
#include "engine/physics_bullet.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#if TILLVANE_PHYSICS_THREADS
#include <BulletCollision/CollisionDispatch/btCollisionDispatcherMt.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolverMt.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorldMt.h>
#include <LinearMath/btThreads.h>
#endif

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics_broadphase.h"
#include "engine/physics_solver.h"

namespace tv {

namespace {

// Collision groups. Static and kinematic solids never meet each other; trigger
// zones meet every solid but never another zone.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;
constexpr int kGroupScenery = btBroadphaseProxy::DebrisFilter;

int groupOf(const BulletBody& b) {
  if (b.isTrigger()) return kGroupTrigger;
  if (b.isScenery()) return kGroupScenery;
  switch (b.type()) {
    case BodyType::Static: return kGroupStatic;
    case BodyType::Kinematic: return kGroupKinematic;
    case BodyType::Dynamic: break;
  }
  return kGroupDynamic;
}

int maskOf(const BulletBody& b) {
  if (b.isScenery()) return kGroupScenery;
  if (b.isTrigger()) return kGroupDynamic | kGroupStatic | kGroupKinematic;
  if (b.type() == BodyType::Dynamic) return btBroadphaseProxy::AllFilter;
  return kGroupDynamic | kGroupTrigger;
}

// A material's friction and restitution then mean the same against any other
// material; Bullet's default product makes two 0.5 surfaces slide like 0.25.
btScalar meanOfPair(const btCollisionObject* a, const btCollisionObject* b, bool friction) {
  return friction ? (a->getFriction() + b->getFriction()) * btScalar(0.5)
                  : (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}
btScalar meanFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return meanOfPair(a, b, true);
}
btScalar meanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return meanOfPair(a, b, false);
}

float positive(float v) {
  return v > 1e-3f ? v : 1e-3f;
}

// Contact points are kept while the bodies stay within this distance of each
// other, along the normal and across it. Bullet's default scales with the
// shape and is about 0.01 for a coin: a coin pushed at 2.25 units/s slides
// further than that in a substep, so its older points against the table were
// dropped every substep and it rested on the single newest one.
template <class Shape>
class Thresholded final : public Shape {
 public:
  template <class... A>
  explicit Thresholded(btScalar threshold, A&&... a) : Shape(std::forward<A>(a)...), threshold_(threshold) {}
  btScalar getContactBreakingThreshold(btScalar) const override { return threshold_; }

 private:
  btScalar threshold_;
};

std::unique_ptr<btCollisionShape> makePart(const ShapeDef& s, const PhysicsSettings& settings, bool kinematic) {
  const btScalar t = settings.contactThreshold;
  switch (s.kind) {
    case ShapeDef::Kind::Box: {
      const btVector3 half(positive(s.size.x), positive(s.size.y), positive(s.size.z));
      auto box = std::make_unique<PaddedBoxShape>(t, half);
      if (kinematic) box->setMargin(std::min(settings.kinematicMargin, half.minAxis() * 0.5f));
      return box;
    }
    case ShapeDef::Kind::Cylinder: {
      const float r = positive(s.size.x);
      const float h = positive(s.size.y);
      auto cyl = std::make_unique<TightCylinderShape>(t, btVector3(r, h, r));
      cyl->setMargin(std::min(settings.cylinderMargin, std::min(r, h) * 0.5f));
      return cyl;
    }
    case ShapeDef::Kind::Sphere: break;
  }
  return std::make_unique<Thresholded<btSphereShape>>(t, positive(s.size.x));
}

float thinnest(const ShapeDef& s) {
  switch (s.kind) {
    case ShapeDef::Kind::Box: return std::min({s.size.x, s.size.y, s.size.z});
    case ShapeDef::Kind::Cylinder: return std::min(s.size.x, s.size.y);
    case ShapeDef::Kind::Sphere: break;
  }
  return s.size.x;
}

bool isIdentity(const ShapeDef& s) {
  return s.offset == Vec3(0.0f) && s.rotation == identityQuat();
}

bool touching(const btPersistentManifold& m) {
  for (int i = 0; i < m.getNumContacts(); ++i)
    if (m.getContactPoint(i).getDistance() <= 0) return true;
  return false;
}

BulletBody* bodyOf(const btCollisionObject* o) {
  return o ? static_cast<BulletBody*>(o->getUserPointer()) : nullptr;
}

PhysicsSettings sanitised(PhysicsSettings s) {
  s.substeps = std::clamp(s.substeps, 1, 64);
  s.solverIterations = std::clamp(s.solverIterations, 1, 200);
  s.contactSearchEvery = std::clamp(s.contactSearchEvery, 1, s.substeps);
  s.keptContactIterations =
      s.keptContactIterations > 0 ? std::clamp(s.keptContactIterations, 1, 200) : s.solverIterations;
  for (int a = 0; a < 3; ++a) {
    if (s.worldMin[a] > s.worldMax[a]) std::swap(s.worldMin[a], s.worldMax[a]);
    if (s.worldMax[a] - s.worldMin[a] < 1.0f) s.worldMax[a] = s.worldMin[a] + 1.0f;
  }
  s.maxBodies = std::clamp(s.maxBodies, 16, 1 << 20);
  s.contactThreshold = std::clamp(s.contactThreshold, 0.001f, 1.0f);
  s.broadphaseMargin = std::isfinite(s.broadphaseMargin) ? std::clamp(s.broadphaseMargin, 0.0f, 1.0f)
                                                         : PhysicsSettings{}.broadphaseMargin;
  s.broadphaseLead =
      std::isfinite(s.broadphaseLead) ? std::clamp(s.broadphaseLead, 0.0f, 10.0f) : PhysicsSettings{}.broadphaseLead;
  s.deepOverlapRecovery = std::isfinite(s.deepOverlapRecovery) ? std::clamp(s.deepOverlapRecovery, 0.0f, 1.0f)
                                                               : PhysicsSettings{}.deepOverlapRecovery;
  // Asking the build what it offers starts its worker threads: only ask
  // when more than one is wanted.
  s.threads = s.threads > 1 ? std::min(s.threads, Physics::maxThreads()) : 1;
  return s;
}

#if TILLVANE_PHYSICS_THREADS
// Bullet's task scheduler is one per process; its workers are started once
// and each threaded world sets how many of them it uses.
btITaskScheduler& scheduler() {
  static btITaskScheduler* s = [] {
    btITaskScheduler* created = btCreateDefaultTaskScheduler();
    btSetTaskScheduler(created);
    return created;
  }();
  return *s;
}

// The threaded world gathers the manifolds its threads create, and drops
// the ones they release, in whatever order the threads ran, and the islands
// and the solver take them in that order. Put back in the order of their
// bodies (creation order in the broadphase) after every dispatch and after
// the swept contacts, a run repeats whatever the threads did. A body pair's
// several manifolds (compound shapes) keep the order they were made in.
int orderId(const btCollisionObject* o) {
  const btBroadphaseProxy* h = o->getBroadphaseHandle();
  return h ? h->m_uniqueId : o->getWorldArrayIndex();
}

void orderManifolds(btAlignedObjectArray<btPersistentManifold*>& list, std::vector<btPersistentManifold*>& scratch,
                    bool reindex) {
  scratch.clear();
  for (int i = 0; i < list.size(); ++i) scratch.push_back(list[i]);
  std::stable_sort(scratch.begin(), scratch.end(), [](const btPersistentManifold* x, const btPersistentManifold* y) {
    return std::pair(orderId(x->getBody0()), orderId(x->getBody1())) <
           std::pair(orderId(y->getBody0()), orderId(y->getBody1()));
  });
  for (int i = 0; i < list.size(); ++i) {
    list[i] = scratch[std::size_t(i)];
    if (reindex) list[i]->m_index1a = i;  // where the dispatcher finds it to release it
  }
}

class OrderedDispatcherMt final : public btCollisionDispatcherMt {
 public:
  // A worker keeps the index it was first given, which can lie beyond the
  // count set now when another world ran on more threads: a buffer for
  // every index there can be, where Bullet sizes them by the count.
  explicit OrderedDispatcherMt(btCollisionConfiguration* config) : btCollisionDispatcherMt(config) {
    m_batchManifoldsPtr.resize(int(BT_MAX_THREAD_COUNT));
    m_batchReleasePtr.resize(int(BT_MAX_THREAD_COUNT));
  }

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override {
    btCollisionDispatcherMt::dispatchAllCollisionPairs(pairs, info, dispatcher);
    reorder();
  }
  void reorder() { orderManifolds(m_manifoldsPtr, scratch_, true); }

 private:
  std::vector<btPersistentManifold*> scratch_;
};

class OrderedWorldMt final : public btDiscreteDynamicsWorldMt {
 public:
  using btDiscreteDynamicsWorldMt::btDiscreteDynamicsWorldMt;

 protected:
  void createPredictiveContacts(btScalar timeStep) override {
    btDiscreteDynamicsWorldMt::createPredictiveContacts(timeStep);
    orderManifolds(m_predictiveManifolds, scratch_, false);
    static_cast<OrderedDispatcherMt*>(m_dispatcher1)->reorder();
  }
  // On one thread: a swept body's sweep reads the poses that other bodies'
  // integration writes, so in parallel what it meets depends on the threads.
  void integrateTransforms(btScalar timeStep) override { btDiscreteDynamicsWorld::integrateTransforms(timeStep); }

 private:
  std::vector<btPersistentManifold*> scratch_;
};
#endif

}  // namespace

// ---------------------------------------------------------------------------
// Bodies

BulletBody::BulletBody(BulletWorld& world, GameObject& owner, const BodyDef& def, std::uint64_t serial)
    : world_(world),
      owner_(&owner),
      type_(def.type),
      trigger_(def.trigger),
      scenery_(def.scenery && !def.trigger),
      mass_(def.type == BodyType::Dynamic ? def.mass : 0.0f),
      serial_(serial) {
  if (type_ == BodyType::Dynamic && !(mass_ > 0.0f)) {
    owner.engine().log().warning("physics: \"{}\" has mass {}; using 1", owner.name(), mass_);
    mass_ = 1.0f;
  }
  if (def.shapes.empty())
    owner.engine().log().warning("physics: \"{}\" has a body without shapes; it touches nothing", owner.name());
  buildShape(def, world.settings());

  btVector3 inertia(0, 0, 0);
  if (type_ == BodyType::Dynamic) shape_->calculateLocalInertia(mass_, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(type_ == BodyType::Dynamic ? mass_ : 0.0f, nullptr, shape_.get(),
                                                inertia);
  info.m_startWorldTransform = toBt(owner.position(), owner.rotation());
  info.m_friction = def.friction;
  info.m_restitution = def.restitution;
  info.m_linearDamping = def.linearDamping;
  info.m_angularDamping = def.angularDamping;
  info.m_rollingFriction = def.rollingFriction;
  info.m_spinningFriction = def.spinningFriction;
  rigid_ = std::make_unique<btRigidBody>(info);
  rigid_->setUserPointer(this);

  int flags = rigid_->getCollisionFlags();
  if (type_ == BodyType::Kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid_->setActivationState(DISABLE_DEACTIVATION);
  }
  if (trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;

  rigid_->setCollisionFlags(flags);
  if (def.continuous && type_ == BodyType::Dynamic) configureContinuous(world.settings());
  from_ = to_ = info.m_startWorldTransform;
}

BulletBody::~BulletBody() = default;

void BulletBody::buildShape(const BodyDef& def, const PhysicsSettings& settings) {
  const bool kinematic = type_ == BodyType::Kinematic;
  thinnest_ = 1e9f;
  for (const ShapeDef& s : def.shapes) thinnest_ = std::min(thinnest_, positive(thinnest(s)));
  if (def.shapes.size() == 1 && isIdentity(def.shapes[0])) {
    shape_ = makePart(def.shapes[0], settings, kinematic);
    return;
  }
  auto compound =
      std::make_unique<Thresholded<btCompoundShape>>(settings.contactThreshold, true, int(def.shapes.size()));
  for (const ShapeDef& s : def.shapes) {
    parts_.push_back(makePart(s, settings, kinematic));
    compound->addChildShape(toBt(s.offset, glm::normalize(s.rotation)), parts_.back().get());
  }
  shape_ = std::move(compound);
}

void BulletBody::configureContinuous(const PhysicsSettings& settings) {
  rigid_->setCcdMotionThreshold(settings.ccdMotionThreshold);
  rigid_->setCcdSweptSphereRadius(std::min(settings.ccdSweptRadius, thinnest_));
}

bool BulletBody::wanted() const {
  return enabled_ && !outOfBounds_ && owner_->activeInHierarchy();
}

void BulletBody::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  world_.sync(*this);
}

void BulletBody::setVelocity(const Vec3& v) {
  if (type_ != BodyType::Dynamic) return;
  rigid_->setLinearVelocity(toBt(v));
  rigid_->activate(true);
}

void BulletBody::setAngularVelocity(const Vec3& w) {
  if (type_ != BodyType::Dynamic) return;
  rigid_->setAngularVelocity(toBt(w));
  rigid_->activate(true);
}

void BulletBody::addForce(const Vec3& force) {
  if (type_ != BodyType::Dynamic) return;
  if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) return;
  force_ += force;
  world_.noteForce(*this);
}

void BulletBody::addImpulse(const Vec3& impulse) {
  if (type_ != BodyType::Dynamic) return;
  rigid_->applyCentralImpulse(toBt(impulse));
  rigid_->activate(true);
}

void BulletBody::addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier) {
  if (type_ != BodyType::Dynamic || !(radius > 0.0f)) return;
  const Vec3 p = fromBt(rigid_->getWorldTransform().getOrigin());
  // The fall-off is measured from the real centre; only the direction comes
  // from the lowered one, so a huge modifier lifts without weakening.
  const float d = glm::length(p - centre);
  if (!(d < radius)) return;
  Vec3 dir = p - (centre - Vec3(0.0f, upwardsModifier, 0.0f));
  const float len = glm::length(dir);
  dir = len > 1e-6f ? dir / len : Vec3(0.0f, 1.0f, 0.0f);
  addForce(dir * (force * (1.0f - d / radius)));
}

bool BulletBody::sleeping() const {
  return type_ == BodyType::Dynamic && rigid_->getActivationState() == ISLAND_SLEEPING;
}

void BulletBody::wake() {
  if (type_ == BodyType::Dynamic) rigid_->activate(true);
}

void BulletBody::beginKinematicStep() {
  from_ = rigid_->getWorldTransform();
  to_ = toBt(owner_->position(), owner_->rotation());
}

void BulletBody::moveKinematic(float fraction, float substep) {
  btTransform t;
  if (fraction >= 1.0f) {
    t = to_;
  } else {
    t.setOrigin(from_.getOrigin().lerp(to_.getOrigin(), fraction));
    t.setRotation(from_.getRotation().slerp(to_.getRotation(), fraction));
  }
  // The velocity of the sweep is what lets the solver push resting bodies
  // instead of finding them deep inside the pusher.
  btVector3 v;
  btVector3 w;
  btTransformUtil::calculateVelocity(rigid_->getWorldTransform(), t, substep, v, w);
  rigid_->setLinearVelocity(v);
  rigid_->setAngularVelocity(w);
  rigid_->setWorldTransform(t);
}

void BulletBody::resetKinematicPose(const btTransform& t) {
  rigid_->setWorldTransform(t);
  rigid_->setInterpolationWorldTransform(t);
  rigid_->setLinearVelocity(btVector3(0, 0, 0));
  rigid_->setAngularVelocity(btVector3(0, 0, 0));
  rigid_->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rigid_->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  from_ = to_ = t;
}

void BulletBody::updateAnchoring(float speed) {
  // New contact points of a slow body keep the old ones while static friction
  // holds (Bullet's friction anchors), so a resting pile stops creeping. A
  // moving body's old points no longer lie where it touches: keeping them
  // would let it sink into what it slides over.
  int flags = rigid_->getCollisionFlags();
  if (rigid_->getLinearVelocity().length2() < speed * speed)
    flags |= btCollisionObject::CF_HAS_FRICTION_ANCHOR;
  else
    flags &= ~btCollisionObject::CF_HAS_FRICTION_ANCHOR;
  rigid_->setCollisionFlags(flags);
}

void BulletBody::setVehicle(std::unique_ptr<BulletVehicle> v) {
  vehicle_ = std::move(v);
}

// ---------------------------------------------------------------------------
// The world

int Physics::maxThreads() {
#if TILLVANE_PHYSICS_THREADS
  return std::max(1, scheduler().getMaxNumThreads());
#else
  return 1;
#endif
}

std::unique_ptr<Physics> Physics::create(const PhysicsSettings& settings) {
  gCalculateCombinedFrictionCallback = &meanFriction;
  gCalculateCombinedRestitutionCallback = &meanRestitution;
  return std::make_unique<BulletWorld>(settings);
}

BulletWorld::BulletWorld(const PhysicsSettings& settings) : settings_(sanitised(settings)) {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  // An AABB tree: a body joins it in time growing with the log of the
  // count, where sweep and prune sorts every new body into three axes past
  // all the others, so a saved table of 2,000 pieces took 44 ms to load
  // against 4.6 and grew with the square of the count. The tree keeps more
  // pairs on a packed pile (it drops stale pairs a share at a time), which
  // the coin pairs' cheap separation test turns away; coins' own boxes and a
  // small margin around them keep those few.
  // The single-thread world's tree reports its pairs to a cache that looks
  // them up in batches (physics_broadphase.h): the same pairs in the same order.
  if (settings_.threads > 1) {
    broadphase_ = std::make_unique<btDbvtBroadphase>();
  } else {
    pairCache_ = std::make_unique<BatchedPairCache>();
    broadphase_ = std::make_unique<QueryingTree>(pairCache_.get(), settings_.broadphaseLead);
  }
  // Bullet's one setting for every tree: this world's is the last made's.
  gDbvtMargin = settings_.broadphaseMargin;
  if (settings_.threads > 1)
    buildThreadedWorld();
  else
    buildSingleThreadWorld();
  world_->setGravity(toBt(settings_.gravity));
  btContactSolverInfo& solver = world_->getSolverInfo();
  solver.m_numIterations = settings_.solverIterations;
  if (settings_.twoFrictionDirections)
    solver.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING |
                           SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;
  solver.m_erp2 = settings_.deepOverlapRecovery;
  // Static bodies never move and sleeping ones are refreshed when woken, so
  // only active bodies need their bounds recomputed each substep.
  world_->setForceUpdateAllAabbs(false);
}

void BulletWorld::buildSingleThreadWorld() {
  dispatcher_ = std::make_unique<PrefetchingDispatcher>(config_.get());
  culling_ = std::make_unique<SeparationCulling>(*dispatcher_, *config_);
  if (settings_.compactSolver)
    solver_ = std::make_unique<CompactContactSolver>(toBt(settings_.gravity).length());
  else
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  auto world = std::make_unique<SweptWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world->setFlatPasses(settings_.flatPasses);
  world_ = std::move(world);
}

void BulletWorld::buildThreadedWorld() {
#if TILLVANE_PHYSICS_THREADS
  // The dispatcher sizes its per-thread buffers from the scheduler's count.
  scheduler().setNumThreads(settings_.threads);
  dispatcher_ = std::make_unique<OrderedDispatcherMt>(config_.get());
  culling_ = std::make_unique<SeparationCulling>(*dispatcher_, *config_);
  // A pushed pile is one island: small islands go to the pool, the pile to
  // the compact solver on this thread (faster than Bullet's, which splits
  // its contacts into batches across the threads), or to Bullet's.
  auto pool = std::make_unique<btConstraintSolverPoolMt>(settings_.threads);
  if (settings_.compactSolver)
    solver_ = std::make_unique<CompactContactSolver>(toBt(settings_.gravity).length());
  else
    solver_ = std::make_unique<btSequentialImpulseConstraintSolverMt>();
  world_ =
      std::make_unique<OrderedWorldMt>(dispatcher_.get(), broadphase_.get(), pool.get(), solver_.get(), config_.get());
  solverPool_ = std::move(pool);
#else
  buildSingleThreadWorld();
#endif
}

BulletWorld::~BulletWorld() {
  for (auto& b : bodies_)
    if (b->inWorld()) removeFromWorld(*b);
  bodies_.clear();
}

Body* BulletWorld::createBody(GameObject& owner, const BodyDef& def) {
  if (owner.body()) destroyBody(owner.body());
  bodies_.push_back(std::make_unique<BulletBody>(*this, owner, def, nextSerial_++));
  BulletBody& b = *bodies_.back();
  owner.setBody(&b);
  sync(b);
  return &b;
}

void BulletWorld::destroyBody(Body* body) {
  auto it = std::find_if(bodies_.begin(), bodies_.end(),
                         [body](const std::unique_ptr<BulletBody>& b) { return b.get() == body; });
  if (it == bodies_.end()) return;
  BulletBody& b = **it;
  if (b.inWorld()) removeFromWorld(b);
  std::erase(kinematic_, &b);
  std::erase(forced_, &b);
  forgetPairs(b);
  if (b.object().body() == &b) b.object().setBody(nullptr);
  bodies_.erase(it);
}

BulletBody* BulletWorld::ours(Body& body) const {
  auto* b = dynamic_cast<BulletBody*>(&body);
  return b && b->belongsTo(*this) ? b : nullptr;
}

Vehicle* BulletWorld::createVehicle(Body& chassis) {
  BulletBody* found = ours(chassis);
  if (!found) return nullptr;
  BulletBody& b = *found;
  if (b.type() != BodyType::Dynamic || b.isTrigger()) {
    b.object().engine().log().error("physics: \"{}\" is not a dynamic solid body; no wheels", b.object().name());
    return nullptr;
  }
  if (!b.vehicle()) {
    const bool was = b.inWorld();
    if (was) removeFromWorld(b);
    b.setVehicle(std::make_unique<BulletVehicle>(*this, b));
    if (was) addToWorld(b);
  }
  return b.vehicle();
}

void BulletWorld::sync(BulletBody& b) {
  const bool want = b.wanted();
  if (want && !b.inWorld())
    addToWorld(b);
  else if (!want && b.inWorld())
    removeFromWorld(b);
}

void BulletWorld::addToWorld(BulletBody& b) {
  if (inWorldCount_ >= settings_.maxBodies) {
    if (!b.refusedLogged)
      b.object().engine().log().error("physics: more than {} bodies; \"{}\" is kept out", settings_.maxBodies,
                                      b.object().name());
    b.refusedLogged = true;
    return;
  }
  b.refusedLogged = false;
  // The object may have been moved while its body was out of the world.
  const btTransform pose = toBt(b.object().position(), b.object().rotation());
  btRigidBody& r = b.rigid();
  if (b.type() == BodyType::Kinematic) {
    b.resetKinematicPose(pose);
  } else {
    r.setWorldTransform(pose);
    r.setInterpolationWorldTransform(pose);
  }
  world_->addRigidBody(&r, groupOf(b), maskOf(b));
  if (b.type() == BodyType::Dynamic) r.activate(true);
  if (b.vehicle()) world_->addAction(&b.vehicle()->action());
  b.setInWorld(true);
  ++inWorldCount_;
}

void BulletWorld::removeFromWorld(BulletBody& b) {
  if (b.vehicle()) world_->removeAction(&b.vehicle()->action());
  world_->removeRigidBody(&b.rigid());
  b.setInWorld(false);
  --inWorldCount_;
}

void BulletWorld::noteForce(BulletBody& b) {
  if (std::find(forced_.begin(), forced_.end(), &b) == forced_.end()) forced_.push_back(&b);
}

void BulletWorld::syncAll() {
  kinematic_.clear();
  for (auto& b : bodies_) {
    sync(*b);
    if (b->inWorld() && b->type() == BodyType::Dynamic) b->updateAnchoring(settings_.anchorSpeed);
    if (b->inWorld() && b->type() == BodyType::Kinematic) {
      b->beginKinematicStep();
      kinematic_.push_back(b.get());
    }
  }
}

void BulletWorld::step(float dt) {
  events_.clear();
  touching_.clear();
  if (!(dt > 0.0f)) return;
  syncAll();
#if TILLVANE_PHYSICS_THREADS
  // The scheduler is shared, and a threaded dispatcher's per-thread buffers
  // fit the count it was built with: another world may have changed it.
  if (settings_.threads > 1 && scheduler().getNumThreads() != settings_.threads)
    scheduler().setNumThreads(settings_.threads);
#endif
  const int k = settings_.substeps;
  const float h = dt / float(k);
  auto* swept = dynamic_cast<SweptWorld*>(world_.get());
  for (int i = 0; i < k; ++i) {
    const float fraction = float(i + 1) / float(k);
    for (BulletBody* b : kinematic_) b->moveKinematic(fraction, h);
    applyPendingForces();
    if (swept) {
      const bool search = i % settings_.contactSearchEvery == 0;
      swept->searchContacts(search, settings_.contactThreshold * 0.5f);
      world_->getSolverInfo().m_numIterations = search ? settings_.solverIterations : settings_.keptContactIterations;
    }
    // One internal step per call: the kinematic poses above are the ones it
    // uses, and the forces Bullet clears after each call are put back first.
    world_->stepSimulation(h, 0, h);
    gatherTriggerContacts();
  }
  for (BulletBody* b : forced_) b->clearForce();
  forced_.clear();
  writeBack();
  takeOutStrays();
  buildTriggerEvents();
}

void BulletWorld::applyPendingForces() {
  for (BulletBody* b : forced_) {
    if (!b->inWorld()) continue;
    b->rigid().applyCentralForce(toBt(b->pendingForce()));
    b->rigid().activate(true);
  }
}

void BulletWorld::gatherTriggerContacts() {
  // The single-thread world's island pass has just walked every manifold
  // and kept the zones' few; the order they come in is sorted away below.
  auto* swept = dynamic_cast<SweptWorld*>(world_.get());
  if (const auto* zones = swept ? swept->takeZoneManifolds() : nullptr) {
    for (const btPersistentManifold* m : *zones) gatherTriggerContact(*m);
    return;
  }
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    // Only zones have no contact response: a pair of solids, nearly every
    // manifold of a pile, is passed over on the flags the solver has just
    // read, without a visit to the bodies' owners.
    const int flags = m->getBody0()->getCollisionFlags() ^ m->getBody1()->getCollisionFlags();
    if (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) gatherTriggerContact(*m);
  }
}

void BulletWorld::gatherTriggerContact(const btPersistentManifold& m) {
  BulletBody* a = bodyOf(m.getBody0());
  BulletBody* b = bodyOf(m.getBody1());
  if (!a || !b || a->isTrigger() == b->isTrigger()) return;
  if (!touching(m)) return;
  if (b->isTrigger()) std::swap(a, b);
  touching_.push_back(Pair{a->serial(), b->serial(), a, b});
}

void BulletWorld::writeBack() {
  for (auto& b : bodies_) {
    if (b->type() != BodyType::Dynamic || !b->inWorld()) continue;
    const btTransform& t = b->rigid().getWorldTransform();
    b->object().setPoseFromPhysics(fromBt(t.getOrigin()), fromBt(t.getRotation()));
  }
}

void BulletWorld::takeOutStrays() {
  const btVector3 lo = toBt(settings_.worldMin);
  const btVector3 hi = toBt(settings_.worldMax);
  for (auto& b : bodies_) {
    if (b->type() != BodyType::Dynamic || !b->inWorld()) continue;
    const btVector3& p = b->rigid().getWorldTransform().getOrigin();
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside = inside && p[a] >= lo[a] && p[a] <= hi[a];
    if (inside) continue;
    // A body falling for ever would drag the tree's bounds with it and make
    // every query walk further.
    b->object().engine().log().warning(
        "physics: \"{}\" left the world bounds at ({:.1f}, {:.1f}, {:.1f}); its body is out of "
        "the simulation until it is moved back",
        b->object().name(), p.x(), p.y(), p.z());
    b->setOutOfBounds(true);
    removeFromWorld(*b);
  }
}

void BulletWorld::buildTriggerEvents() {
  std::sort(touching_.begin(), touching_.end());
  touching_.erase(std::unique(touching_.begin(), touching_.end()), touching_.end());
  events_.reserve(touching_.size());
  for (const Pair& p : touching_) {
    const bool stay = std::binary_search(previous_.begin(), previous_.end(), p);
    events_.push_back(TriggerEvent{&p.triggerBody->object(), &p.otherBody->object(), !stay});
  }
  std::sort(events_.begin(), events_.end(), [](const TriggerEvent& x, const TriggerEvent& y) {
    return x.trigger->id() != y.trigger->id() ? x.trigger->id() < y.trigger->id() : x.other->id() < y.other->id();
  });
  previous_.swap(touching_);
  touching_.clear();
}

void BulletWorld::forgetPairs(const BulletBody& b) {
  auto involves = [&](const Pair& p) { return p.triggerBody == &b || p.otherBody == &b; };
  std::erase_if(previous_, involves);
  std::erase_if(touching_, involves);
  GameObject* owner = &b.object();
  std::erase_if(events_, [owner](const TriggerEvent& e) { return e.trigger == owner || e.other == owner; });
}

void BulletWorld::teleport(Body& body, const Vec3& position, const Quat& rotation) {
  BulletBody* found = ours(body);
  if (!found) return;
  BulletBody& b = *found;
  const btTransform t = toBt(position, glm::normalize(rotation));
  if (b.type() == BodyType::Kinematic) {
    b.resetKinematicPose(t);
  } else {
    b.rigid().setWorldTransform(t);
    b.rigid().setInterpolationWorldTransform(t);
  }
  if (b.type() == BodyType::Dynamic) b.rigid().activate(true);
  if (b.outOfBounds()) {
    b.setOutOfBounds(false);
    sync(b);
  } else if (b.inWorld()) {
    world_->updateSingleAabb(&b.rigid());
  }
}

PhysicsStats BulletWorld::stats() const {
  PhysicsStats s;
  s.bodies = int(bodies_.size());
  s.substeps = settings_.substeps;
  s.threads = settings_.threads;
  for (auto& b : bodies_)
    if (b->type() == BodyType::Dynamic && b->inWorld() && b->rigid().isActive()) ++s.awake;
  return s;
}

ContactCounts BulletWorld::contactCounts() const {
  ContactCounts c = countContacts(*world_);
  if (const auto* d = dynamic_cast<const PrefetchingDispatcher*>(dispatcher_.get())) d->addTotals(c);
  if (const auto* w = dynamic_cast<const SweptWorld*>(world_.get()); w && w->ownIslands())
    c.islands = w->awakeIslands();
  return c;
}

}  // namespace tv
