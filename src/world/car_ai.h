#pragma once
// The farm's car: on physics wheels it drives a fixed loop of waypoints,
// waits a random time at its start point, and is put back there when it
// finishes the loop or falls off the world.
#include <vector>

#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class Vehicle;

// One wheel of a car's physics wheels.
struct PhysicsWheel {
  Vehicle* vehicle = nullptr;
  int index = -1;
  void steer(float degrees) const;
  void motorTorque(float torque) const;
  void brakeTorque(float torque) const;
};

#define TV_CARAI_FIELDS(F, M)                                       \
  F(ObjectRef, path, )        /* parent of the waypoints */         \
  F(float, maxSteerAngle, 45) /* degrees */                         \
  F(float, maxSpeed, 100)     /* motor torque at full drive */      \
  M(PhysicsWheel, wheelFL)                                          \
  M(PhysicsWheel, wheelFR)                                          \
  F(std::vector<GameObject*>, nodes)                                \
  F(int, currentNode, 0)                                            \
  F(int, lastNode, 0) /* waypoints + 1: `path` itself is counted */ \
  F(bool, StopCar, true)                                            \
  F(float, RandomMovementTime, 30)                                  \
  F(float, MinTime, 30)                                             \
  F(float, MaxTime, 300)

class CarAI : public Component {
 public:
  TV_DECLARE_FIELDS(TV_CARAI_FIELDS)

  const char* typeName() const override { return "CarAI"; }
  void onStart() override;
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  void CheckFails();
  void CheckWaypointDistance();
  void ApplySteer();
  void Drive();
  void CarTimeControl(float dt);
  void ResetCar();

 private:
  void collect(GameObject& o, std::vector<GameObject*>& out);
  bool waypointValid() const { return currentNode >= 0 && currentNode < int(nodes.size()); }
};

}  // namespace tv
