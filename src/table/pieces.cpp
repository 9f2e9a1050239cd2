#include "table/pieces.h"

#include <string>

#include "engine/engine.h"
#include "table/giant_coin.h"
#include "table/piece.h"
#include "table/piece_kinds.h"

namespace tv {

void Piece::onStart() {
  ++engine().counters[kEntered];
}

namespace {

constexpr float kFriction = 0.5f;
constexpr float kRestitution = 0.1f;

BodyDef coinBody(float radius, float halfHeight, float mass) {
  BodyDef d;
  d.type = BodyType::Dynamic;
  d.mass = mass;
  d.friction = kFriction;
  d.restitution = kRestitution;
  d.continuous = true;  // dropped from height 11-14: thin coins must not tunnel
  ShapeDef s;
  s.kind = ShapeDef::Kind::Cylinder;
  s.size = Vec3(radius, halfHeight, radius);
  d.shapes.push_back(s);
  return d;
}

ShapeDef box(Vec3 half, Vec3 offset) {
  ShapeDef s;
  s.kind = ShapeDef::Kind::Box;
  s.size = half;
  s.offset = offset;
  return s;
}

ShapeDef cylinderX(float radius, float halfWidth, Vec3 offset) {
  // A wheel or a roller: a cylinder lying across the piece.
  ShapeDef s;
  s.kind = ShapeDef::Kind::Cylinder;
  s.size = Vec3(radius, halfWidth, radius);
  s.offset = offset;
  s.rotation = eulerToQuat(Vec3(90, 0, 0));
  return s;
}

// Prize bodies: compound shapes about the size of a model farm vehicle or
// barn, low enough that the harvester pushes them rather than climbing them.
BodyDef prizeBody(int kind) {
  BodyDef d;
  d.type = BodyType::Dynamic;
  d.mass = 3.0f;
  d.friction = kFriction;
  d.restitution = kRestitution;
  d.continuous = true;
  switch (kind) {
    case 0:  // tractor: body, cab, big rear wheels
      d.shapes = {box({0.6f, 0.22f, 0.35f}, {0, 0.32f, 0}), box({0.22f, 0.22f, 0.3f}, {-0.2f, 0.76f, 0}),
                  cylinderX(0.3f, 0.45f, {-0.3f, 0.3f, 0}), cylinderX(0.2f, 0.42f, {0.4f, 0.2f, 0})};
      break;
    case 1:  // car
      d.shapes = {box({0.65f, 0.18f, 0.32f}, {0, 0.3f, 0}), box({0.35f, 0.14f, 0.3f}, {-0.05f, 0.62f, 0}),
                  cylinderX(0.16f, 0.36f, {-0.42f, 0.16f, 0}), cylinderX(0.16f, 0.36f, {0.42f, 0.16f, 0})};
      break;
    case 2:  // baler
      d.shapes = {box({0.55f, 0.35f, 0.4f}, {0, 0.5f, 0}), cylinderX(0.18f, 0.45f, {0, 0.18f, 0}),
                  box({0.25f, 0.05f, 0.05f}, {0.75f, 0.3f, 0})};
      break;
    case 3:  // combine: body, header, cab
      d.shapes = {box({0.6f, 0.3f, 0.35f}, {0, 0.45f, 0}), box({0.15f, 0.12f, 0.6f}, {0.72f, 0.2f, 0}),
                  box({0.2f, 0.18f, 0.22f}, {0.25f, 0.93f, 0})};
      break;
    case 4:  // barn: walls and roof
      d.shapes = {box({0.55f, 0.4f, 0.45f}, {0, 0.4f, 0}), box({0.5f, 0.15f, 0.4f}, {0, 0.95f, 0})};
      d.mass = 4.0f;
      break;
    default:  // plow: frame and blades
      d.shapes = {box({0.6f, 0.08f, 0.35f}, {0, 0.3f, 0}), box({0.12f, 0.2f, 0.3f}, {-0.3f, 0.15f, 0}),
                  box({0.12f, 0.2f, 0.3f}, {0.2f, 0.15f, 0})};
      break;
  }
  return d;
}

Vec3 tierColour(int tier) {
  switch (tier) {
    case 2: return {0.78f, 0.8f, 0.84f};  // rare: silver
    case 3: return {0.95f, 0.75f, 0.2f};  // legendary: gold
    default: return {1.0f, 1.0f, 1.0f};   // common: the kind's own paint
  }
}

}  // namespace

void registerPieceTemplates(Engine& engine) {
  for (const PieceKind& k : kPieceKinds) {
    const std::string tag(k.tag);
    const std::string name(k.templateName);
    const int prizeKind = k.prizeKind;
    const int tier = k.prizeTier;
    engine.registerTemplate("Prefabs/" + name, [tag, name, prizeKind, tier](GameObject& root) {
      root.setTag(tag);
      root.add<Piece>();
      Engine& e = root.engine();
      if (prizeKind >= 0) {
        root.visual.mesh = "prize" + std::to_string(prizeKind);
        root.visual.colour = tierColour(tier);
        root.visual.param = float(tier);
        e.physics().createBody(root, prizeBody(prizeKind));
      } else if (tag == "CoinGiant") {
        root.visual.mesh = "coin_giant";
        e.physics().createBody(root, coinBody(1.5f, 0.18f, 10.0f));
        GiantCoin::of(root);  // its fuse, armed when it lands in a TriggerGC zone
      } else {
        root.visual.mesh = "coin_" + name;
        e.physics().createBody(root, coinBody(CoinShape::kRadius, CoinShape::kHalfHeight, CoinShape::kMass));
      }
    });
  }
}

}  // namespace tv
