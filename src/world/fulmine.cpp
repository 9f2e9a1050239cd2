#include "world/fulmine.h"

#include "engine/engine.h"
#include "world/fulmine_trigger.h"
#include "world/strike_flash.h"

namespace tv {

void Fulmine::onCreate() {
  gameObject().translate(EffettoFulminePos, Space::World);
  Random& r = engine().random();
  const float dx = r.rangeFloat(0.0f, 5.0f);
  const float dz = r.rangeFloat(-random, random);
  shift(dx, dz);
}

void Fulmine::onStep(float dt) {
  if (ele1 && !ele1->activeSelf()) {
    for (const ObjectRef& ref : {ele1, ele2, ele3})
      if (GameObject* e = ref.get()) e->setActive(true);
    // The offsets add up: every strike lands displaced from the previous one.
    Random& r = engine().random();
    const float dz = r.rangeFloat(-random, random);
    const float dx = r.rangeFloat(0.0f, 5.0f);
    shift(dx, dz);
  }
  BoltTime -= dt;
  if (BoltTime <= 0) engine().destroy(gameObject());
}

void Fulmine::shift(float dx, float dz) {
  for (const ObjectRef& ref : {fulmine, ele1, ele2, ele3})
    if (GameObject* o = ref.get()) o->translate(Vec3(dx, 0, dz), Space::World);
  // A strike lands where it lands: the hit zone jumps there instead of
  // sweeping the pieces on its way.
  if (!fulmine) return;
  for (GameObject* c : fulmine->children())
    if (Body* b = c->body()) engine().physics().teleport(*b, c->position(), c->rotation());
}

void Fulmine::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_FULMINE_FIELDS);
}

namespace {

// Where the first strike lands before its scatter, in world space: on the
// pile just ahead of the harvester's stroke. The template's parts sit at this
// point less the offset by which the lightning moves itself at creation.
constexpr Vec3 kFirstStrike{-6.0f, 0.0f, 0.0f};
constexpr float kHitRadius = 1.5f;
constexpr float kHitHeight = 1.2f;

GameObject& part(Engine& e, GameObject& root, const char* name, Vec3 worldAtStrike, const char* mesh) {
  GameObject& o = e.create(name, &root);
  o.setLocalPosition(worldAtStrike - root.get<Fulmine>()->EffettoFulminePos);
  o.visual.mesh = mesh;
  return o;
}

}  // namespace

void registerFulmineTemplate(Engine& engine) {
  engine.registerTemplate("EffettoFulmine", [](GameObject& root) {
    Engine& e = root.engine();
    Fulmine& f = root.add<Fulmine>();
    f.fulmine = &part(e, root, "fulmine", kFirstStrike, "bolt");
    f.ele1 = &part(e, root, "ele1", kFirstStrike + Vec3(0, 0.2f, 0), "strike_flash");
    f.ele2 = &part(e, root, "ele2", kFirstStrike + Vec3(0, 0.1f, 0), "strike_sparks");
    f.ele3 = &part(e, root, "ele3", kFirstStrike + Vec3(0, 0.6f, 0), "strike_smoke");
    for (const ObjectRef& o : {f.ele1, f.ele2, f.ele3}) o->add<StrikeFlash>();
    // The hit zone moves with the bolt.
    GameObject& hit = e.create("FulmineHit", f.fulmine.get());
    hit.setLocalPosition(Vec3(0, kHitHeight / 2, 0));
    hit.add<FulmineTrigger>();
    BodyDef d;
    d.type = BodyType::Kinematic;
    d.trigger = true;
    ShapeDef s;
    s.kind = ShapeDef::Kind::Cylinder;
    s.size = Vec3(kHitRadius, kHitHeight / 2, kHitRadius);
    d.shapes = {s};
    e.physics().createBody(hit, d);
  });
}

}  // namespace tv
