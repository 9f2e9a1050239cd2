// Wheels on a dynamic chassis: Bullet's ray-cast vehicle, driven by torques.
#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/physics_bullet.h"

namespace tv {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Bullet's suspension force is stiffness x compression x chassis mass; its
// default stiffness lets a car sit on its bump stops. These are the values of
// Bullet's own car example.
btRaycastVehicle::btVehicleTuning carTuning() {
  btRaycastVehicle::btVehicleTuning t;
  t.m_suspensionStiffness = 20.0f;
  t.m_suspensionCompression = 4.4f;
  t.m_suspensionDamping = 2.3f;
  return t;
}

}  // namespace

// The wheels' rays must not find the chassis they hang from, a trigger zone
// or a switched-off collider.
class BulletVehicle::Raycaster final : public btVehicleRaycaster {
 public:
  Raycaster(btDiscreteDynamicsWorld& world, const btCollisionObject& chassis) : world_(world), chassis_(chassis) {}

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    Filter cb(from, to, chassis_);
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

 private:
  struct Filter final : btCollisionWorld::ClosestRayResultCallback {
    Filter(const btVector3& from, const btVector3& to, const btCollisionObject& self)
        : ClosestRayResultCallback(from, to), self_(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == &self_) return false;
      const auto* b = static_cast<const BulletBody*>(o->getUserPointer());
      return b && b->wanted() && !b->isTrigger();
    }
    const btCollisionObject& self_;
  };

  btDiscreteDynamicsWorld& world_;
  const btCollisionObject& chassis_;
};

// Torques are kept as set and turned into Bullet's wheel force and brake
// impulse for each substep, so they mean the same at any substep count.
class BulletVehicle::Car final : public btRaycastVehicle {
 public:
  Car(const btVehicleTuning& tuning, btRigidBody* chassis, btVehicleRaycaster* raycaster)
      : btRaycastVehicle(tuning, chassis, raycaster) {}

  void updateAction(btCollisionWorld*, btScalar step) override {
    for (int i = 0; i < getNumWheels(); ++i) {
      const float r = std::max(getWheelInfo(i).m_wheelsRadius, btScalar(0.01));
      // The brake's torque works against the motor's: Bullet alone ignores
      // the brake on a wheel with any engine force, so a braked car with its
      // motor still set would creep away.
      const float m = motor[std::size_t(i)], b = brake[std::size_t(i)];
      const float drive = std::copysign(std::max(0.0f, std::abs(m) - b), m);
      const float hold = std::max(0.0f, b - std::abs(m));
      applyEngineForce(drive / r, i);
      setBrake(hold / r * step, i);
    }
    updateVehicle(step);
  }

  std::vector<float> motor;
  std::vector<float> brake;
};

BulletVehicle::BulletVehicle(BulletWorld& world, BulletBody& chassis) : chassis_(chassis) {
  raycaster_ = std::make_unique<Raycaster>(world.dynamics(), chassis.rigid());
  car_ = std::make_unique<Car>(carTuning(), &chassis.rigid(), raycaster_.get());
  // Right x, up y, forward z: the scene objects' own axes.
  car_->setCoordinateSystem(0, 1, 2);
}

BulletVehicle::~BulletVehicle() = default;

btActionInterface& BulletVehicle::action() {
  return *car_;
}

int BulletVehicle::addWheel(const WheelDef& def) {
  const btRaycastVehicle::btVehicleTuning tuning = carTuning();
  car_->addWheel(toBt(def.connection), btVector3(0, -1, 0), btVector3(-1, 0, 0), std::max(def.suspensionRest, 0.0f),
                 std::max(def.radius, 0.01f), tuning, def.steered);
  // Keeps a car from rolling over in a sharp turn.
  car_->getWheelInfo(car_->getNumWheels() - 1).m_rollInfluence = 0.1f;
  car_->motor.push_back(0.0f);
  car_->brake.push_back(0.0f);
  (void)def.driven;  // any wheel takes motor torque; the flag is the scene's bookkeeping
  return car_->getNumWheels() - 1;
}

int BulletVehicle::wheelCount() const {
  return car_->getNumWheels();
}

void BulletVehicle::setSteering(int wheel, float degrees) {
  if (!valid(wheel) || !std::isfinite(degrees)) return;
  car_->setSteeringValue(degrees * kDegToRad, wheel);
  chassis_.wake();
}

void BulletVehicle::setMotorTorque(int wheel, float torque) {
  if (!valid(wheel) || !std::isfinite(torque)) return;
  car_->motor[std::size_t(wheel)] = torque;
  if (torque != 0.0f) chassis_.wake();
}

void BulletVehicle::setBrakeTorque(int wheel, float torque) {
  if (!valid(wheel) || !std::isfinite(torque)) return;
  car_->brake[std::size_t(wheel)] = std::max(torque, 0.0f);
}

Vec3 BulletVehicle::wheelPosition(int wheel) const {
  if (!valid(wheel)) return chassis_.object().position();
  car_->updateWheelTransform(wheel, false);
  return fromBt(car_->getWheelInfo(wheel).m_worldTransform.getOrigin());
}

Quat BulletVehicle::wheelRotation(int wheel) const {
  if (!valid(wheel)) return chassis_.object().rotation();
  car_->updateWheelTransform(wheel, false);
  return fromBt(car_->getWheelInfo(wheel).m_worldTransform.getRotation());
}

float BulletVehicle::speed() const {
  const btTransform& t = chassis_.rigid().getWorldTransform();
  const btVector3 forward = t.getBasis().getColumn(2);
  return float(chassis_.rigid().getLinearVelocity().dot(forward));
}

}  // namespace tv
