#include "table/effect_templates.h"

#include "engine/engine.h"
#include "table/trigger_gc.h"

namespace tv {

namespace {

constexpr double kCoinChangeLife = 1.5;
constexpr double kFireworkLife = 2.5;
// A giant coin falls from 14 in about 1.7 s; the mark outlives that with room
// for a coin that lands on the pile or the harvester first.
constexpr double kGiantMarkLife = 4.0;
// The mark is created at y = 2 over the drop point; its zone lies on the
// table, from just below the top to above a pile or the harvester's deck.
constexpr float kZoneBottom = -0.2f;
constexpr float kZoneTop = 1.6f;
constexpr float kZoneHalfWidth = 2.5f;
constexpr float kMarkY = 2.0f;

void visualOnly(GameObject& root, const char* mesh, double life) {
  root.visual.mesh = mesh;
  root.engine().destroyAfter(root, life);
}

}  // namespace

void registerEffectTemplates(Engine& engine) {
  engine.registerTemplate("CoinChange", [](GameObject& root) { visualOnly(root, "coin_change", kCoinChangeLife); });
  engine.registerTemplate("Firework", [](GameObject& root) { visualOnly(root, "firework", kFireworkLife); });
  engine.registerTemplate("GiantCoin", [](GameObject& root) {
    visualOnly(root, "giant_coin_mark", kGiantMarkLife);
    root.add<TriggerGC>();
    BodyDef d;
    d.type = BodyType::Static;
    d.trigger = true;
    ShapeDef zone;
    zone.kind = ShapeDef::Kind::Box;
    zone.size = Vec3(kZoneHalfWidth, (kZoneTop - kZoneBottom) / 2, kZoneHalfWidth);
    zone.offset = Vec3(0, (kZoneTop + kZoneBottom) / 2 - kMarkY, 0);
    d.shapes = {zone};
    root.engine().physics().createBody(root, d);
  });
}

}  // namespace tv
