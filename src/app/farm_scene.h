#pragma once
// The farm around the table as scene objects: the static farm, the road's
// ground for the car, the car on its physics wheels with its waypoints, the
// windmill's head and blades, the two snowfalls and the decorations.
// `buildScene` wires them to their components.
namespace tv {

class Engine;
class GameObject;
class Vehicle;

struct FarmParts {
  GameObject* farm = nullptr;
  GameObject* car = nullptr;
  Vehicle* wheels = nullptr;
  int wheelFL = -1, wheelFR = -1;
  GameObject* path = nullptr;
  GameObject* windmill = nullptr;
  GameObject* head = nullptr;
  GameObject* blades = nullptr;
  GameObject* snow1 = nullptr;
  GameObject* snow2 = nullptr;
  GameObject* winter = nullptr;
  GameObject* christmas = nullptr;
};

FarmParts buildFarm(Engine& engine);

}  // namespace tv
