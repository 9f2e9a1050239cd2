/*
 * Steers a car through waypoints with its two front wheels. Each step first handles a fall, then
 * waypoint progress, so steering and torque already use the new target. StopCar holds the car on
 * its brakes while a random wait runs down; ResetCar starts that wait again and returns to the
 * first waypoint.
 */
#include "world/car_ai.h"

#include <cmath>

#include "engine/engine.h"
#include "world/farm_layout.h"

namespace tv {

namespace {
constexpr float kReachDistance = 2.0f;
constexpr float kBrakeTorque = 1000.0f;
constexpr float kSlowShare = 1.0f / 3.0f;
}  // namespace

void PhysicsWheel::steer(float degrees) const {
  if (vehicle) vehicle->setSteering(index, degrees);
}
void PhysicsWheel::motorTorque(float torque) const {
  if (vehicle) vehicle->setMotorTorque(index, torque);
}
void PhysicsWheel::brakeTorque(float torque) const {
  if (vehicle) vehicle->setBrakeTorque(index, torque);
}

// Parents come before their children, so the order of the hierarchy is the order of the route.
void CarAI::collect(GameObject& o, std::vector<GameObject*>& out) {
  out.push_back(&o);
  for (GameObject* c : o.children()) collect(*c, out);
}

void CarAI::onStart() {
  std::vector<GameObject*> all;
  if (path) collect(*path, all);
  lastNode = int(all.size());
  // Drops `path` itself. With 11 waypoints lastNode is 12 and nodes runs from 0 to 10; without a
  // path the list is empty and the waypoint checks return early.
  nodes.assign(all.size() > 1 ? all.begin() + 1 : all.end(), all.end());
  RandomMovementTime = engine().random().rangeFloat(MinTime, MaxTime);
}

void CarAI::onStep(float dt) {
  CheckFails();
  CheckWaypointDistance();
  ApplySteer();
  Drive();
  CarTimeControl(dt);
}

void CarAI::CheckFails() {
  if (gameObject().position().y < FarmLayout::kCarFallY) ResetCar();
}

void CarAI::CheckWaypointDistance() {
  if (!waypointValid()) return;
  if (glm::length(gameObject().position() - nodes[std::size_t(currentNode)]->position()) >= kReachDistance) return;
  // lastNode - 2 is the last index in nodes, 10 for 11 waypoints.
  if (currentNode == lastNode - 2)
    ResetCar();
  else
    ++currentNode;
}

void CarAI::ApplySteer() {
  if (!waypointValid()) return;
  const GameObject& car = gameObject();
  // Brings the target into the car's own axes: an offset of (3, 0, -4) has length 5 and gives -0.6
  // * 45 = -27 degrees.
  const Vec3 p = glm::inverse(car.rotation()) * (nodes[std::size_t(currentNode)]->position() - car.position());
  const float len = glm::length(p);
  if (len <= 0) return;
  const float steer = -(p.x / len) * maxSteerAngle;
  wheelFL.steer(steer);
  wheelFR.steer(steer);
}

void CarAI::Drive() {
  if (StopCar) {
    // The motor torque stays as it was; the brakes hold the car.
    wheelFL.brakeTorque(kBrakeTorque);
    wheelFR.brakeTorque(kBrakeTorque);
    return;
  }
  // One third of the torque while heading for the last waypoint but one, index 9 of 0 to 10.
  const float torque = currentNode == lastNode - 3 ? -maxSpeed * kSlowShare : -maxSpeed;
  for (const PhysicsWheel* w : {&wheelFL, &wheelFR}) {
    w->motorTorque(torque);
    // Releases the brakes left on by the wait.
    w->brakeTorque(0.0f);
  }
}

void CarAI::CarTimeControl(float dt) {
  if (!StopCar) return;
  RandomMovementTime -= dt;
  if (RandomMovementTime <= 0) StopCar = false;
}

void CarAI::ResetCar() {
  currentNode = 0;
  GameObject& car = gameObject();
  // The quaternion (0, 1, 0, 0): a half turn about the vertical axis.
  const Quat halfTurn(0.0f, 0.0f, 1.0f, 0.0f);
  car.setPosition(FarmLayout::carResetPoint());
  car.setRotation(halfTurn);
  // Without this the car would keep the speed of its fall or drive after being moved.
  if (Body* b = car.body()) {
    b->setVelocity(Vec3(0.0f));
    b->setAngularVelocity(Vec3(0.0f));
  }
  StopCar = true;
  RandomMovementTime = engine().random().rangeFloat(MinTime, MaxTime);
}

void CarAI::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_CARAI_FIELDS);
  r.op("CheckFails", [this] { CheckFails(); });
  r.op("CheckWaypointDistance", [this] { CheckWaypointDistance(); });
  r.op("ApplySteer", [this] { ApplySteer(); });
  r.op("Drive", [this] { Drive(); });
  r.op("ResetCar", [this] { ResetCar(); });
}

}  // namespace tv
