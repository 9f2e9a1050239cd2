#include "world/tornado.h"

#include "engine/engine.h"
#include "table/layout.h"

namespace tv {

namespace {
// Where the lift-off begins and the travel ends, on our table.
constexpr float kLiftOffX = layout::kTornadoLiftOffX;
constexpr float kPathEndX = layout::kTornadoEndX;
constexpr float kVanishY = 30.0f;
constexpr float kRiseSpeed = 75.0f;

// The funnel's zone: a column standing on the tornado's origin. Its size
// decides which pieces are thrown; the push itself is almost straight up.
constexpr float kZoneRadius = 1.6f;
constexpr float kZoneHeight = 3.0f;
// Strength of the push stored in the template: the default would hurl a coin
// some fifty units up; this lifts coins a few units and prizes a little.
constexpr int kTemplateExplosion = 45;
}  // namespace

void Tornado::onCreate() {
  engine().startSequence(*this, movement());
  TargetPos = target();
}

Vec3 Tornado::target() {
  Random& r = engine().random();
  posx += r.rangeFloat(0.5f, 4.0f);
  const float z = r.rangeFloat(-layout::kTornadoDrawnHalfZ, layout::kTornadoDrawnHalfZ);
  // posx counts along the path as the rules lay it out; the target is where
  // that lies on our table.
  return layout::tornadoPoint(posx, 0.0f, z);
}

Sequence Tornado::movement() {
  for (;;) {
    GameObject& o = gameObject();
    // The frame's duration, not the 0.1 s between passes: the descent and
    // the lift-off follow the frame rate.
    const float frame = engine().time().deltaTime;
    bool landed = true;
    if (!BStartTornado) {
      if (o.position().y > 0) o.translate(Vec3(0, -float(DownSpeed) * frame, 0), Space::World);
      if (o.position().y <= 0)
        BStartTornado = true;
      else
        landed = false;
    }
    if (landed && o.position().x >= kLiftOffX) o.translate(Vec3(0, kRiseSpeed * frame, 0), Space::World);
    if (o.position().y > kVanishY) {
      engine().destroy(o);
      co_return;
    }
    co_await waitSeconds(0.1);
  }
}

void Tornado::onStep(float dt) {
  GameObject& o = gameObject();
  const Vec3 p = o.position();
  if (!BStartTornado || p.x >= kPathEndX) return;
  const float speed = engine().random().rangeFloat(1.0f, 3.0f);
  const float maxMove = speed * dt;
  const Vec3 d = TargetPos - p;
  const float dist = glm::length(d);
  const Vec3 next = dist <= maxMove ? TargetPos : p + d * (maxMove / dist);
  o.setPosition(next);
  if (glm::length(TargetPos - next) < 0.001f) TargetPos = target();
}

void Tornado::push(GameObject& other) {
  Body* b = other.body();
  if (!b || b->type() != BodyType::Dynamic) return;
  const float up = engine().random().rangeFloat(60000.0f, 90000.0f);
  b->addExplosionForce(float(Explosion), gameObject().position(), float(Radius), up);
}

void Tornado::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_TORNADO_FIELDS);
}

void registerTornadoTemplate(Engine& engine) {
  engine.registerTemplate("Tornado", [](GameObject& root) {
    root.visual.mesh = "tornado";
    root.visual.scale = Vec3(kZoneRadius, kZoneRadius, kZoneHeight);
    Tornado& t = root.add<Tornado>();
    t.Explosion = kTemplateExplosion;
    // The template is created turned -90 degrees about x, so its own z axis
    // points up: the column stands along own z.
    BodyDef d;
    d.type = BodyType::Kinematic;
    d.trigger = true;
    ShapeDef column;
    column.kind = ShapeDef::Kind::Cylinder;
    column.size = Vec3(kZoneRadius, kZoneHeight / 2, kZoneRadius);
    column.offset = Vec3(0, 0, kZoneHeight / 2);
    column.rotation = eulerToQuat(Vec3(90, 0, 0));
    d.shapes = {column};
    root.engine().physics().createBody(root, d);
  });
}

}  // namespace tv
