#include "app/farm_scene.h"

#include "engine/engine.h"
#include "world/farm_layout.h"
#include "world/snowfall.h"

namespace tv {

namespace {

using F = FarmLayout;

// The car: a light pickup whose front is its own -z, so that it drives on
// negative torque; its front wheels steer and drive.
void buildCar(Engine& e, FarmParts& f) {
  GameObject& car = e.create("Car");
  car.setPosition(F::carResetPoint());
  car.setRotation(Quat(0.0f, 0.0f, 1.0f, 0.0f));
  car.visual.mesh = "farm_car";
  BodyDef d;
  d.type = BodyType::Dynamic;
  d.scenery = true;
  d.mass = 150.0f;
  // Damping stands in for the air and the rolling resistance the wheels lack:
  // at full torque the car cruises at a few units per second.
  d.linearDamping = 0.45f;
  d.angularDamping = 0.5f;
  ShapeDef chassis;
  chassis.size = Vec3(0.95f, 0.35f, 2.1f);
  d.shapes = {chassis};
  Body* body = e.physics().createBody(car, d);
  f.car = &car;
  f.wheels = body ? e.physics().createVehicle(*body) : nullptr;
  if (!f.wheels) return;
  auto wheel = [&](float x, float z, bool front) {
    return f.wheels->addWheel(WheelDef{Vec3(x, -0.1f, z), 0.4f, 0.3f, front, front});
  };
  f.wheelFL = wheel(-0.95f, -1.35f, true);
  f.wheelFR = wheel(0.95f, -1.35f, true);
  wheel(-0.95f, 1.35f, false);
  wheel(0.95f, 1.35f, false);
}

void buildRoadGround(Engine& e) {
  // One slab under the whole farm for the car's wheels; being scenery, the
  // table's zones do not see it and pieces fall through it.
  GameObject& o = e.create("FarmGround");
  o.setPosition(Vec3(-8.0f, F::kGroundY - 0.5f, 0.0f));
  BodyDef d;
  d.type = BodyType::Static;
  d.scenery = true;
  d.friction = 0.9f;
  ShapeDef slab;
  slab.size = Vec3(60.0f, 0.5f, 60.0f);
  d.shapes = {slab};
  e.physics().createBody(o, d);
}

GameObject& effect(Engine& e, const char* name, const char* mesh, Vec3 at = Vec3(0.0f)) {
  GameObject& o = e.create(name);
  o.setPosition(at);
  if (*mesh) o.visual.mesh = mesh;
  o.setActive(false);
  return o;
}

}  // namespace

FarmParts buildFarm(Engine& e) {
  FarmParts f;
  GameObject& field = e.create("FarmField");
  field.visual.mesh = "farm_ground";
  GameObject& farm = e.create("Farm");
  farm.visual.mesh = "farm";
  f.farm = &farm;
  buildRoadGround(e);

  GameObject& path = e.create("CarPath");
  f.path = &path;
  int i = 0;
  for (const Vec2& w : F::kWaypoint) {
    GameObject& node = e.create("Waypoint" + std::to_string(i++), &path);
    node.setPosition(Vec3(w.x, F::kGroundY + F::kCarResetHeight, w.y));
  }
  buildCar(e, f);

  // The windmill turned to face the table: its head's own z points to -z.
  GameObject& mill = e.create("Mulino");
  mill.setPosition(F::kWindmill);
  mill.setRotation(Quat(0.0f, 0.0f, 1.0f, 0.0f));
  f.windmill = &mill;
  GameObject& head = e.create("Asta", &mill);
  head.setLocalPosition(Vec3(0, F::kWindmillHeadY, 0));
  head.visual.mesh = "windmill_head";
  f.head = &head;
  GameObject& blades = e.create("Pale", &head);
  blades.setLocalPosition(Vec3(0, 0.2f, F::kBladeOffset + 0.2f));
  blades.visual.mesh = "windmill_blades";
  f.blades = &blades;

  // Fine snow over the whole farm in view, and big flakes nearer the table;
  // both stop well below the camera, where a flake would blot the view.
  f.snow1 = &effect(e, "Snow1", "", Vec3(-4.0f, F::kGroundY + 10.0f, 0.0f));
  f.snow1->add<Snowfall>();
  f.snow2 = &effect(e, "Snow2", "", Vec3(-6.0f, F::kGroundY + 9.0f, 0.0f));
  Snowfall& big = f.snow2->add<Snowfall>();
  big.FlakesPerSecond = 50;
  big.FlakeLife = 6;
  big.FlakeSize = 0.36f;
  big.FallSpeed = 1.0f;
  big.BoxHalf = Vec3(18.0f, 8.0f, 13.0f);
  f.winter = &effect(e, "Inverno", "farm_winter");
  f.christmas = &effect(e, "Natale", "farm_christmas");
  return f;
}

}  // namespace tv
