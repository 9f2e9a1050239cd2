#pragma once
// The physics world as the rules see it. No physics-library type appears here:
// the implementation keeps its bodies behind opaque handles, and every body
// points back to the scene object it moves.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math.h"

namespace tv {

class GameObject;

enum class BodyType { Static, Kinematic, Dynamic };

struct ShapeDef {
  enum class Kind { Box, Cylinder, Sphere };
  Kind kind = Kind::Box;
  // Box: half extents. Cylinder: x = radius, y = half height, axis along local y.
  // Sphere: x = radius.
  Vec3 size{0.5f, 0.5f, 0.5f};
  Vec3 offset{0.0f};  // position inside the body (compound colliders)
  Quat rotation{identityQuat()};
};

struct BodyDef {
  BodyType type = BodyType::Dynamic;
  float mass = 1.0f;  // dynamic bodies only
  float friction = 0.5f;
  float restitution = 0.1f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  // Resistance to rolling and to spinning about the contact normal (a
  // length). A little keeps coins from rocking on their rims for ever; at
  // 0.02 a coin landing on its rim in a dropped pile could roll off the table.
  float rollingFriction = 0.04f;
  float spinningFriction = 0.02f;
  bool trigger = false;     // reports enter/stay, never pushes
  bool continuous = false;  // swept collision for fast, thin bodies (falling coins)
  // The farm around the table (its ground, the car): meets only other
  // scenery, so the table's zones, which reach far under the farm, never
  // see it and the pieces fall through its ground into them.
  bool scenery = false;
  std::vector<ShapeDef> shapes;  // more than one: a compound collider
};

class Body {
 public:
  virtual ~Body() = default;
  virtual GameObject& object() const = 0;
  virtual BodyType type() const = 0;
  virtual bool isTrigger() const = 0;
  virtual bool isScenery() const = 0;
  // A disabled collider takes no part in contacts, triggers, rays or overlaps.
  virtual void setEnabled(bool on) = 0;
  virtual bool enabled() const = 0;
  virtual float mass() const = 0;
  virtual Vec3 velocity() const = 0;
  virtual void setVelocity(const Vec3& v) = 0;
  virtual Vec3 angularVelocity() const = 0;
  virtual void setAngularVelocity(const Vec3& w) = 0;
  // Continuous force for the coming step (cleared after it).
  virtual void addForce(const Vec3& force) = 0;
  virtual void addImpulse(const Vec3& impulse) = 0;
  // The standard explosion force as a continuous force: magnitude falls off
  // linearly to zero at `radius`; the upwards modifier lowers the apparent centre
  // by that much, so large values push almost straight up.
  virtual void addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier) = 0;
  virtual bool sleeping() const = 0;
  virtual void wake() = 0;
};

struct RayHit {
  GameObject* object = nullptr;
  Body* body = nullptr;
  Vec3 point{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;
};

struct TriggerEvent {
  GameObject* trigger = nullptr;  // the zone
  GameObject* other = nullptr;    // the body inside it
  bool enter = false;             // first step of contact; otherwise a stay
};

struct WheelDef {
  Vec3 connection{0.0f};  // in the chassis' own space
  float radius = 0.3f;
  float suspensionRest = 0.2f;
  bool steered = false;
  bool driven = false;
};

// Physics wheels on a dynamic chassis (ray-cast suspension).
class Vehicle {
 public:
  virtual ~Vehicle() = default;
  virtual int addWheel(const WheelDef& def) = 0;
  virtual int wheelCount() const = 0;
  virtual void setSteering(int wheel, float degrees) = 0;
  virtual void setMotorTorque(int wheel, float torque) = 0;
  virtual void setBrakeTorque(int wheel, float torque) = 0;
  virtual Vec3 wheelPosition(int wheel) const = 0;
  virtual Quat wheelRotation(int wheel) const = 0;
  virtual float speed() const = 0;  // along the chassis' forward axis, units per second
};

struct PhysicsSettings {
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  int substeps = 2;           // internal steps per game step
  int solverIterations = 12;  // 10 sank a coin and pushed one into the pusher at 3,000 over 12 seeds
  // Substeps from one search for contacts to the next; the substeps between
  // keep the contacts found and move their points with the bodies. 1 searches
  // in every substep, as the threaded world always does.
  int contactSearchEvery = 2;
  // Solver iterations of a substep that keeps the contacts found: its points
  // carry the impulses of the substep before. 0 takes solverIterations.
  int keptContactIterations = 0;
  // World bounds. A dynamic body whose centre leaves them is taken out of
  // the simulation (logged once) until it is teleported back inside.
  Vec3 worldMin{-100.0f, -100.0f, -100.0f};
  Vec3 worldMax{100.0f, 100.0f, 100.0f};
  int maxBodies = 16384;  // bodies in the world at once; more are kept out and logged
  // Collision margins. Thin coins need a small one on cylinders; a pusher
  // with the default margin lets coins slide under its bottom edge.
  float cylinderMargin = 0.01f;
  float kinematicMargin = 0.005f;
  // Contact points are kept while the two bodies stay this close, along the
  // contact normal and across it (a sliding coin moves its points sideways).
  float contactThreshold = 0.06f;
  // A moving body's place in the broadphase's tree is this much larger than
  // its box, so the tree moves it only when it leaves that place. Bullet's
  // 0.05 had a pile of 1,000 coins hand over about three pairs for each one
  // touching; at 0.01 it is one and a third, for a few more moves.
  float broadphaseMargin = 0.01f;
  // A box that leaves its place is given one reaching ahead, along its last
  // move, by this many such moves (single-thread world): a coin the
  // harvester or the pusher drives leaves its place every substep at that
  // margin, and each move asks the tree for all it overlaps. 0 keeps the
  // place square around the box.
  float broadphaseLead = 3.0f;
  // Below this speed a body's contacts hold on to where they first touched
  // while static friction allows, so a resting pile settles instead of creeping.
  float anchorSpeed = 0.3f;
  // Swept collision of BodyDef.continuous bodies: used in a substep in which
  // the body moves more than the threshold; the swept sphere is clamped to
  // the body's thinnest dimension. 0.04 is 4 units/s in a 1/100 s substep:
  // the coins the harvester drives at 3 units/s are not swept, as the
  // contacts found within the contact threshold hold them (their sweeps
  // changed no end state of the piles and the table measured), and a coin
  // falling from 0.8 up still is.
  float ccdMotionThreshold = 0.04f;
  float ccdSweptRadius = 0.05f;
  // Friction across each contact in two fixed directions, kept while the
  // contact lasts. Bullet's default is one direction that follows the
  // sliding velocity: a resting coin is then held along one line only, and
  // the coins of a dropped pile crept at up to 0.15 units/s until it slept.
  bool twoFrictionDirections = true;
  // Share of an overlap deeper than Bullet's split-impulse threshold (0.04)
  // that one substep pushes out, without adding speed. At Bullet's 0.2 the
  // bottom coins of a pushed pile of 2,000 were pressed into the table; from
  // about 0.8 wedged coins are thrown apart, and a dropped pile takes longer
  // to come to rest.
  float deepOverlapRecovery = 0.5f;
  // The single-thread world solves its contacts on a compact copy of
  // Bullet's rows, a pair of bodies at a time (physics_solver.h); off, it
  // runs Bullet's own iterations.
  bool compactSolver = true;
  // The single-thread world finds its islands and hands them to the solver,
  // and predicts, sweeps, integrates and puts its bodies to sleep, in flat
  // passes of its own with Bullet's arithmetic, groups and order (the same
  // results); off, Bullet's own passes run.
  bool flatPasses = true;
  // Threads of one step. One runs the single-thread world; more spread
  // collision and solving over cores when Bullet was built with its threads
  // (Physics::maxThreads() above 1), and are capped to what the build and the
  // machine offer. Runs repeat exactly from a seed either way, and alike for
  // any count from two (whose order of contacts differs from one thread's).
  int threads = 1;
};

struct PhysicsStats {
  int bodies = 0;
  int awake = 0;
  int substeps = 0;
  int threads = 1;
};

// What the collision pass holds, for benches reading what a step's cost
// follows: the contacts as the last substep left them, and running totals
// since the world was made (a bench takes the difference over a step).
struct ContactCounts {
  int pairs = 0;            // the broadphase's pairs
  int touching = 0;         // of those, pairs with a contact point
  int points = 0;           // contact points of all manifolds
  int islands = 0;          // islands holding an awake body
  long long pairsMade = 0;  // collision algorithms made: a pair handed over for the first time
  long long pairsGone = 0;  // and freed: the broadphase dropped the pair
  long long manifoldsMade = 0;
  long long heapAllocations = 0;  // algorithms and manifolds the dispatcher's pools had no room for
};

class Physics {
 public:
  virtual ~Physics() = default;
  static std::unique_ptr<Physics> create(const PhysicsSettings& settings);
  // Threads a step can use: 1 unless Bullet was built with its threads.
  static int maxThreads();

  virtual Body* createBody(GameObject& owner, const BodyDef& def) = 0;
  virtual void destroyBody(Body* body) = 0;
  virtual Vehicle* createVehicle(Body& chassis) = 0;

  // One game step: kinematic bodies follow their objects' world transforms
  // (moving them sweeps and pushes dynamic bodies), dynamic bodies are
  // simulated and written back to their objects, and trigger contacts of the
  // step are gathered for `triggerEvents`.
  virtual void step(float dt) = 0;
  virtual const std::vector<TriggerEvent>& triggerEvents() const = 0;

  // A dynamic body's object was moved by hand: move the body there.
  virtual void teleport(Body& body, const Vec3& position, const Quat& rotation) = 0;

  virtual std::optional<RayHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                        bool hitTriggers = true) const = 0;
  // Objects whose enabled colliders touch the sphere, in creation order.
  virtual std::vector<GameObject*> overlapSphere(const Vec3& centre, float radius, bool hitTriggers = true) const = 0;

  virtual PhysicsStats stats() const = 0;
  // Walks every pair and manifold: for benches, not for every step.
  virtual ContactCounts contactCounts() const = 0;
  virtual const PhysicsSettings& settings() const = 0;
};

}  // namespace tv
