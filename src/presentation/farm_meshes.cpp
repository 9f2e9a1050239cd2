#include "presentation/farm_meshes.h"

#include <algorithm>
#include <cmath>

#include "presentation/mesh_builder.h"
#include "world/farm_layout.h"

namespace tv {

namespace {

using namespace mesh;
using F = FarmLayout;

constexpr float g = F::kGroundY;

// The table's own footprint with its gutters, tray and cabinet: nothing of
// the farm stands there.
// The fences: round the farmyard (open to the road), beyond the road at the
// front and the back, and between the table and the road at the sides. The
// lit ones carry the Christmas lights.
struct FenceRun {
  Vec2 a, c;
  bool lit;
};
const FenceRun kFences[] = {
    {{-16, -17}, {-16, -34}, false}, {{-16, -34}, {8, -34}, false},      {{8, -34}, {8, -17}, false},
    {{-16, -17}, {-10, -17}, true},  {{-2, -17}, {8, -17}, true},        {{17, -12}, {17, 12}, true},
    {{-31, -12}, {-31, 12}, true},   {{-16, -10.8f}, {2, -10.8f}, true}, {{-16, 10.8f}, {2, 10.8f}, true},
};

bool underTable(float x, float z) {
  return x > -19.0f && x < 5.5f && std::abs(z) < 7.5f;
}

// Inside the road loop the table stands on a lawn; the farmyard lies beside
// the barn; fields all round beyond the road.
bool insideLoop(float x, float z) {
  return x > -30.0f && x < 16.0f && std::abs(z) < 16.0f;
}
bool inFarmyard(float x, float z) {
  return x >= -16.0f && x < 8.0f && z >= -32.0f && z < -16.0f;
}

Vec3 fieldColour(int cx, int cz) {
  static const int kCrops[] = {0xd8b64a, 0x5f9e3a, 0x7b5a3c, 0x8fbf45, 0xc9a040, 0x4f8a34};
  const float h = hash01(std::uint32_t(cx * 73 + cz * 191 + 1000), 7);
  return rgb(kCrops[std::size_t(h * 5.999f)]);
}

void ground(Builder& b) {
  // 8-unit tiles near the table, 32-unit ones beyond: a software rasteriser
  // pays dearly for a huge triangle clipped against the view.
  for (int i = -4; i < 4; ++i)
    for (int k = -4; k < 4; ++k) {
      const float x0 = float(i) * 32.0f, z0 = float(k) * 32.0f;
      const bool near = i >= -2 && i < 2 && k >= -2 && k < 2;
      const int n = near ? 4 : 1;
      const float s = 32.0f / float(n);
      for (int a = 0; a < n; ++a)
        for (int c = 0; c < n; ++c) {
          const float x = x0 + float(a) * s, z = z0 + float(c) * s;
          const float mx = x + s / 2, mz = z + s / 2;
          Vec3 colour = rgb(0x6fae3c);
          if (inFarmyard(mx, mz))
            colour = rgb(0x9c8262);
          else if (!insideLoop(mx, mz))
            colour = fieldColour(int(std::floor(mx / 16.0f)), int(std::floor(mz / 16.0f)));
          b.paint(colour, Material::Grass);
          b.quad({x, g, z}, {x + s, g, z}, {x + s, g, z + s}, {x, g, z + s}, {0, 1, 0});
        }
    }
}

// A flat strip along a -> b, a little above the ground.
void strip(Builder& b, Vec2 a, Vec2 c, float width, float lift) {
  const Vec2 d = c - a;
  const float len = glm::length(d);
  if (len <= 0) return;
  const Vec2 side = Vec2(-d.y, d.x) / len * (width / 2);
  const float y = g + lift;
  b.quad({a.x + side.x, y, a.y + side.y}, {c.x + side.x, y, c.y + side.y}, {c.x - side.x, y, c.y - side.y},
         {a.x - side.x, y, a.y - side.y}, {0, 1, 0});
}

void road(Builder& b) {
  b.paint(rgb(0x8d8478), Material::Paint);
  const Vec2 start(F::kCarResetX, F::kCarResetZ);
  Vec2 from = start;
  for (const Vec2& w : F::kWaypoint) {
    strip(b, from, w, F::kRoadWidth, 0.03f);
    // A round patch at each bend so the corners do not gape.
    b.frustum({w.x, g, w.y}, {w.x, g + 0.03f, w.y}, F::kRoadWidth / 2, F::kRoadWidth / 2, 10, false, true);
    from = w;
  }
  strip(b, from, start, F::kRoadWidth, 0.03f);
}

void fence(Builder& b, Vec2 a, Vec2 c) {
  const Vec2 d = c - a;
  const float len = glm::length(d);
  const int posts = std::max(1, int(len / 3.0f));
  const Vec3 wood = rgb(0xe9e2d0);
  b.paint(wood, Material::Paint);
  for (int i = 0; i <= posts; ++i) {
    const Vec2 p = a + d * (float(i) / float(posts));
    b.boxAt({p.x, g + 0.9f, p.y}, {0.12f, 0.9f, 0.12f});
  }
  const float angle = std::atan2(d.y, d.x);
  for (float y : {0.8f, 1.4f}) {
    b.xf =
        glm::rotate(glm::translate(glm::mat4(1), Vec3((a.x + c.x) / 2, g + y, (a.y + c.y) / 2)), -angle, Vec3(0, 1, 0));
    b.box({-len / 2, -0.1f, -0.06f}, {len / 2, 0.1f, 0.06f});
    b.xf = glm::mat4(1);
  }
}

struct Barn {
  Vec3 centre{-6.0f, g, -27.0f};
  float halfX = 6.0f, halfZ = 4.0f, wall = 5.0f, ridge = 8.6f;
};

void barn(Builder& b, const Barn& n) {
  const Vec3 red = rgb(0xa8322a), white = rgb(0xf4f0e6), roof = rgb(0x4f4a48);
  const Vec3 c = n.centre;
  b.paint(red, Material::Paint);
  b.box({c.x - n.halfX, g, c.z - n.halfZ}, {c.x + n.halfX, g + n.wall, c.z + n.halfZ});
  // Gables across z, the ridge along x.
  b.prismX(c.x - n.halfX, c.x + n.halfX, {g + n.wall, c.z - n.halfZ}, {g + n.wall, c.z + n.halfZ}, {g + n.ridge, c.z});
  b.paint(roof, Material::Paint);
  b.xf = glm::translate(glm::mat4(1), Vec3(0, 0.05f, 0));
  b.prismX(c.x - n.halfX - 0.3f, c.x + n.halfX + 0.3f, {g + n.wall - 0.2f, c.z - n.halfZ - 0.5f},
           {g + n.wall, c.z - n.halfZ - 0.5f}, {g + n.ridge + 0.1f, c.z});
  b.prismX(c.x - n.halfX - 0.3f, c.x + n.halfX + 0.3f, {g + n.wall - 0.2f, c.z + n.halfZ + 0.5f},
           {g + n.wall, c.z + n.halfZ + 0.5f}, {g + n.ridge + 0.1f, c.z});
  b.xf = glm::mat4(1);
  // The big doors face the table (+z), white trim and cross.
  const float fz = c.z + n.halfZ + 0.02f;
  b.paint(rgb(0x7d2620), Material::Paint);
  b.box({c.x - 2.0f, g, fz}, {c.x + 2.0f, g + 3.6f, fz + 0.05f});
  b.paint(white, Material::Paint);
  b.box({c.x - 2.2f, g, fz + 0.05f}, {c.x - 2.0f, g + 3.8f, fz + 0.12f});
  b.box({c.x + 2.0f, g, fz + 0.05f}, {c.x + 2.2f, g + 3.8f, fz + 0.12f});
  b.box({c.x - 2.2f, g + 3.6f, fz + 0.05f}, {c.x + 2.2f, g + 3.8f, fz + 0.12f});
  for (float s : {-1.0f, 1.0f}) {
    b.xf = glm::rotate(glm::translate(glm::mat4(1), Vec3(c.x, g + 1.8f, fz + 0.08f)), s * 0.73f, Vec3(0, 0, 1));
    b.box({-2.5f, -0.1f, -0.03f}, {2.5f, 0.1f, 0.03f});
    b.xf = glm::mat4(1);
  }
  b.paint(rgb(0x3a2a20), Material::Paint);
  b.box({c.x - 0.8f, g + 5.6f, fz}, {c.x + 0.8f, g + 6.9f, fz + 0.05f});  // the loft door
}

void silo(Builder& b, Vec3 at) {
  b.paint(rgb(0xc9ccd0), Material::Paint);
  b.cylinder(at, at + Vec3(0, 11, 0), 2.4f, 14, false);
  b.paint(rgb(0x8f969c), Material::Paint);
  b.frustum(at + Vec3(0, 11, 0), at + Vec3(0, 13, 0), 2.5f, 0.3f, 14, true, false);
  b.paint(rgb(0x9aa1a7), Material::Paint);
  for (float y : {2.5f, 5.5f, 8.5f}) b.cylinder(at + Vec3(0, y, 0), at + Vec3(0, y + 0.2f, 0), 2.45f, 14, false);
}

void windmillTower(Builder& b) {
  const Vec3 at = F::kWindmill;
  b.paint(rgb(0xe8e1d2), Material::Paint);
  b.frustum(at, at + Vec3(0, F::kWindmillHeadY - 0.6f, 0), 2.8f, 1.6f, 12, false, true);
  b.paint(rgb(0x6b4a2b), Material::Paint);
  b.box(at + Vec3(-0.7f, 0, -2.9f), at + Vec3(0.7f, 2.4f, -2.5f));  // the door, towards the table
  for (float y : {5.0f, 9.0f}) b.boxAt(at + Vec3(0, y, -2.2f + 0.09f * y), {0.4f, 0.5f, 0.12f});
}

// Low-poly trees: a trunk and two cones of leaves.
struct TreeSpot {
  Vec3 at;
  float height;
};

std::vector<TreeSpot> treeSpots() {
  std::vector<TreeSpot> out;
  auto row = [&](Vec2 a, Vec2 c, int n, std::uint32_t seed) {
    for (int i = 0; i < n; ++i) {
      const float t = (float(i) + 0.5f) / float(n);
      const Vec2 p = a + (c - a) * t +
                     Vec2(hash01(std::uint32_t(i), seed) - 0.5f, hash01(std::uint32_t(i), seed + 1) - 0.5f) * 3.0f;
      out.push_back({Vec3(p.x, g, p.y), 5.0f + 3.0f * hash01(std::uint32_t(i), seed + 2)});
    }
  };
  row({21, -24}, {21, 24}, 7, 10);  // beyond the front of the table
  row({27, -30}, {27, 30}, 5, 20);
  row({-35, -24}, {-35, 24}, 7, 30);  // behind it
  row({-41, -30}, {-41, 30}, 5, 40);
  row({-28, -22}, {-20, -26}, 3, 50);  // behind the barn's end
  row({8, 20}, {16, 24}, 3, 60);       // past the windmill
  row({-30, 20}, {-18, 23}, 3, 70);
  return out;
}

void tree(Builder& b, const TreeSpot& t) {
  b.paint(rgb(0x6b4a2b), Material::Paint);
  b.cylinder(t.at, t.at + Vec3(0, t.height * 0.4f, 0), 0.35f, 4, false);
  b.paint(rgb(0x2f7d32), Material::Paint);
  b.frustum(t.at + Vec3(0, t.height * 0.25f, 0), t.at + Vec3(0, t.height * 0.8f, 0), t.height * 0.32f, t.height * 0.12f,
            6, true, false);
  b.frustum(t.at + Vec3(0, t.height * 0.6f, 0), t.at + Vec3(0, t.height * 1.15f, 0), t.height * 0.24f, 0.0f, 6, true,
            false);
}

struct Bale {
  Vec3 at;
  bool alongX;
};

std::vector<Bale> bales() {
  return {{{24, g, -12}, true}, {{25, g, -9}, false}, {{24, g, 12}, true}, {{-38, g, -14}, false},
          {{-37, g, 10}, true}, {{6, g, 26}, false},  {{14, g, -24}, true}};
}

// The field round the table: fields, lawn and farmyard, one material.
MeshData farmGround() {
  Model b("farm_ground");
  b.mesh.castsShadow = false;
  ground(b);
  return b.done();
}

// Everything standing on the field, in plain paint: one draw whose shader has
// a single material.
MeshData farm() {
  Model b("farm");
  b.mesh.castsShadow = false;
  road(b);
  barn(b, Barn{});
  silo(b, Vec3(5.0f, g, -27.0f));
  windmillTower(b);
  for (const TreeSpot& t : treeSpots()) tree(b, t);
  b.paint(rgb(0xe3c565), Material::Paint);
  for (const Bale& l : bales()) {
    const Vec3 c = l.at + Vec3(0, 1.0f, 0);
    const Vec3 half = l.alongX ? Vec3(1.0f, 0, 0) : Vec3(0, 0, 1.0f);
    b.cylinder(c - half, c + half, 1.0f, 12);
  }
  for (const FenceRun& f : kFences) fence(b, f.a, f.c);
  return b.done();
}

// The windmill's head, about its vertical axis: a cap on the tower and the
// shaft out to the hub, which faces along its own z.
MeshData windmillHead() {
  Model b("windmill_head");
  b.mesh.castsShadow = false;
  b.paint(rgb(0x7a4b2e), Material::Paint);
  b.box({-1.4f, -0.6f, -1.6f}, {1.4f, 1.0f, 1.8f});
  b.paint(rgb(0x5a3522), Material::Paint);
  b.prismX(-1.5f, 1.5f, {1.0f, -1.8f}, {1.0f, 2.0f}, {2.0f, 0.1f});
  b.paint(rgb(0x4a4a4a), Material::Paint);
  b.cylinder({0, 0.2f, 1.8f}, {0, 0.2f, F::kBladeOffset + 0.2f}, 0.3f, 8);
  return b.done();
}

// Four sails in the blades' xy plane, turning about their own z.
MeshData windmillBlades() {
  Model b("windmill_blades");
  b.mesh.castsShadow = false;
  b.mesh.twoSided = true;
  b.paint(rgb(0x4a4a4a), Material::Paint);
  b.cylinder({0, 0, -0.3f}, {0, 0, 0.3f}, 0.45f, 10);
  for (int i = 0; i < 4; ++i) {
    b.xf = glm::rotate(glm::mat4(1), kPi / 2 * float(i), Vec3(0, 0, 1));
    b.paint(rgb(0x6b4a2b), Material::Paint);
    b.box({-0.12f, 0.3f, -0.1f}, {0.12f, 6.2f, 0.1f});
    b.paint(rgb(0xf2ede0), Material::Paint);
    b.box({0.12f, 1.4f, -0.03f}, {1.1f, 6.0f, 0.03f});
    b.paint(rgb(0x6b4a2b), Material::Paint);
    for (float y : {2.5f, 3.7f, 4.9f}) b.box({0.12f, y, -0.06f}, {1.1f, y + 0.08f, 0.06f});
  }
  b.xf = glm::mat4(1);
  return b.done();
}

// The car, its front towards its own -z: it drives on negative torque.
MeshData farmCar() {
  Model b("farm_car");
  b.mesh.castsShadow = false;
  const Vec3 blue = rgb(0x2e6fb8), dark = rgb(0x1d4c80);
  b.paint(blue, Material::Paint);
  b.box({-0.95f, -0.3f, -2.1f}, {0.95f, 0.35f, 2.1f});
  b.box({-0.9f, 0.35f, -0.6f}, {0.9f, 1.1f, 0.9f});  // cab
  b.paint(dark, Material::Paint);
  b.box({-0.97f, 0.35f, 0.9f}, {0.97f, 0.6f, 2.1f});  // pickup bed sides
  b.paint(rgb(0xa9d4ea), Material::Paint);
  b.box({-0.8f, 0.45f, -0.65f}, {0.8f, 1.0f, -0.58f});  // windscreen
  b.paint(rgb(0xfff2b0), Material::Paint);
  for (float x : {-0.65f, 0.65f}) b.boxAt({x, 0.1f, -2.12f}, {0.18f, 0.1f, 0.03f});  // headlamps
  b.paint(rgb(0xd03a2a), Material::Paint);
  for (float x : {-0.7f, 0.7f}) b.boxAt({x, 0.1f, 2.12f}, {0.15f, 0.08f, 0.03f});
  for (float x : {-0.95f, 0.95f})
    for (float z : {-1.35f, 1.35f}) {
      b.xf = glm::translate(glm::mat4(1), Vec3(x, -0.45f, z));
      b.xf = glm::rotate(b.xf, kPi / 2, Vec3(0, 1, 0));
      b.wheel({0, 0, 0}, 0.4f, 0.3f, rgb(0xd0d0d0), 10);
      b.xf = glm::mat4(1);
    }
  return b.done();
}

// Snow on the roofs, the fence rails, the trees and the windmill, and drifts
// on the ground: shown through the winter.
MeshData winter() {
  Model b("farm_winter");
  b.mesh.castsShadow = false;
  b.paint(rgb(0xf4f8ff), Material::Paint);
  const Barn n;
  const Vec3 c = n.centre;
  // On both slopes of the barn's roof.
  b.xf = glm::translate(glm::mat4(1), Vec3(0, 0.18f, 0));
  b.prismX(c.x - n.halfX - 0.25f, c.x + n.halfX + 0.25f, {g + n.wall + 0.05f, c.z - n.halfZ - 0.45f},
           {g + n.wall + 0.2f, c.z - n.halfZ - 0.45f}, {g + n.ridge + 0.2f, c.z});
  b.prismX(c.x - n.halfX - 0.25f, c.x + n.halfX + 0.25f, {g + n.wall + 0.05f, c.z + n.halfZ + 0.45f},
           {g + n.wall + 0.2f, c.z + n.halfZ + 0.45f}, {g + n.ridge + 0.2f, c.z});
  b.xf = glm::mat4(1);
  b.frustum(Vec3(5.0f, g + 12.9f, -27.0f), Vec3(5.0f, g + 13.3f, -27.0f), 1.2f, 0.2f, 12, true, false);  // silo
  const Vec3 mill = F::kWindmill + Vec3(0, F::kWindmillHeadY - 0.6f, 0);
  b.frustum(mill, mill + Vec3(0, 0.12f, 0), 1.7f, 1.5f, 12, false, true);
  for (const TreeSpot& t : treeSpots())
    b.frustum(t.at + Vec3(0, t.height * 0.92f, 0), t.at + Vec3(0, t.height * 1.17f, 0), t.height * 0.1f, 0.0f, 6, false,
              false);
  // Caps on the top rails of the fences.
  auto rail = [&](Vec2 a, Vec2 e) {
    const Vec2 d = e - a;
    const float len = glm::length(d);
    b.xf = glm::rotate(glm::translate(glm::mat4(1), Vec3((a.x + e.x) / 2, g + 1.55f, (a.y + e.y) / 2)),
                       -std::atan2(d.y, d.x), Vec3(0, 1, 0));
    b.box({-len / 2, -0.05f, -0.09f}, {len / 2, 0.07f, 0.09f});
    b.xf = glm::mat4(1);
  };
  for (const FenceRun& f : kFences) rail(f.a, f.c);
  // Drifts on the lawn round the table and a snowman beside it.
  for (int i = 0; i < 14; ++i) {
    const auto u = std::uint32_t(i);
    float x = -28.0f + 42.0f * hash01(u, 91), z = (hash01(u, 92) * 2 - 1) * 11.0f;
    if (underTable(x, z)) z = z < 0 ? -9.5f : 9.5f;
    const float r = 0.5f + 0.7f * hash01(u, 93);
    b.frustum({x, g, z}, {x, g + 0.12f + 0.12f * hash01(u, 94), z}, r, r * 0.5f, 7, false, true);
  }
  const Vec3 man(-4.0f, g, -9.0f);
  b.frustum(man, man + Vec3(0, 1.3f, 0), 1.0f, 0.9f, 12, false, false);
  b.frustum(man + Vec3(0, 1.3f, 0), man + Vec3(0, 1.6f, 0), 0.9f, 0.4f, 12, false, true);
  b.frustum(man + Vec3(0, 1.6f, 0), man + Vec3(0, 2.5f, 0), 0.7f, 0.6f, 12, false, false);
  b.frustum(man + Vec3(0, 2.5f, 0), man + Vec3(0, 2.75f, 0), 0.6f, 0.2f, 12, false, true);
  b.frustum(man + Vec3(0, 2.75f, 0), man + Vec3(0, 3.3f, 0), 0.45f, 0.42f, 10, false, false);
  b.frustum(man + Vec3(0, 3.3f, 0), man + Vec3(0, 3.5f, 0), 0.42f, 0.1f, 10, false, true);
  b.paint(rgb(0xf08a24), Material::Paint);
  b.frustum(man + Vec3(-0.4f, 3.05f, 0), man + Vec3(-0.95f, 3.05f, 0), 0.08f, 0.0f, 6, true, false);  // the nose
  b.paint(rgb(0x222222), Material::Paint);
  b.box(man + Vec3(-0.55f, 3.45f, -0.5f), man + Vec3(0.45f, 3.55f, 0.5f));
  b.box(man + Vec3(-0.35f, 3.55f, -0.32f), man + Vec3(0.3f, 4.2f, 0.32f));  // the hat
  return b.done();
}

// A lamp of the Christmas lights: a four-faced bead, a few pixels on screen.
void lampAt(Builder& b, Vec3 c, float r) {
  const Vec3 p[4] = {c + Vec3(0, r, 0), c + Vec3(r, -r * 0.5f, 0), c + Vec3(-r * 0.5f, -r * 0.5f, r * 0.87f),
                     c + Vec3(-r * 0.5f, -r * 0.5f, -r * 0.87f)};
  const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  for (const auto& f : faces) {
    Vec3 a = p[f[0]], e = p[f[1]], d = p[f[2]];
    Vec3 n = glm::normalize(glm::cross(e - a, d - a));
    if (glm::dot(n, (a + e + d) / 3.0f - c) < 0) {
      std::swap(e, d);
      n = -n;
    }
    const std::uint32_t i = b.vertex(a, n), j = b.vertex(e, n), k = b.vertex(d, n);
    b.tri(i, j, k);
  }
}

// Lights along the barn's eaves and the fences, a wreath on the barn and a
// decorated tree by the windmill: shown from 8 December to 6 January.
MeshData christmas() {
  Model b("farm_christmas");
  b.mesh.castsShadow = false;
  const int lamps[] = {0xff3b30, 0xffd60a, 0x34c759, 0x0a84ff, 0xff9f0a};
  const Barn n;
  const Vec3 c = n.centre;
  int k = 0;
  auto lamp = [&](Vec3 at, float r) {
    b.paint(rgb(lamps[std::size_t(k++) % 5]), Material::Emissive);
    lampAt(b, at, r);
  };
  for (float x = c.x - n.halfX; x <= c.x + n.halfX + 0.01f; x += 0.6f)
    lamp({x, g + n.wall - 0.15f, c.z + n.halfZ + 0.55f}, 0.14f);
  for (const FenceRun& f : kFences) {
    if (!f.lit) continue;
    const float len = glm::length(f.c - f.a);
    for (float d = 0; d <= len + 0.01f; d += 1.0f) {
      const Vec2 p = f.a + (f.c - f.a) * (d / len);
      lamp({p.x, g + 1.62f, p.y}, 0.12f);
    }
  }
  // The wreath on the loft door.
  b.paint(rgb(0x1f6b2a), Material::Paint);
  const Vec3 w(c.x, g + 6.25f, c.z + n.halfZ + 0.15f);
  for (int i = 0; i < 12; ++i) {
    const float a = 2.0f * kPi * float(i) / 12.0f;
    b.blob(w + Vec3(0.55f * std::cos(a), 0.55f * std::sin(a), 0), Vec3(0.22f));
  }
  b.paint(rgb(0xd11f1f), Material::Paint);
  b.blob(w + Vec3(0, -0.55f, 0.12f), Vec3(0.2f, 0.15f, 0.08f));
  // The tree, behind the table's middle, above its back as seen from the front.
  // Beyond the road on the windmill's side, near the player's end.
  const Vec3 t(-1.0f, g, 17.0f);
  const float grow = 1.2f;
  b.xf = glm::scale(glm::translate(glm::mat4(1), t), Vec3(grow));
  b.paint(rgb(0x6b4a2b), Material::Paint);
  b.cylinder({0, 0, 0}, {0, 1.2f, 0}, 0.35f, 8, false);
  b.paint(rgb(0x1d6b2e), Material::Paint);
  for (int i = 0; i < 4; ++i) {
    const float y0 = 0.9f + 1.5f * float(i), r = 2.6f - 0.55f * float(i);
    b.frustum({0, y0, 0}, {0, y0 + 2.2f, 0}, r, 0.25f, 12, true, false);
  }
  for (int i = 0; i < 28; ++i) {
    const auto u = std::uint32_t(i);
    const float y = 1.2f + 5.6f * hash01(u, 101);
    const float r = (2.6f - 0.55f * (y - 0.9f) / 1.5f) * 0.75f + 0.25f;
    const float a = 2.0f * kPi * hash01(u, 102);
    lamp(Vec3(r * std::cos(a), y, r * std::sin(a)), 0.16f);
  }
  b.paint(rgb(0xffe45c), Material::Emissive);
  b.blob({0, 8.2f, 0}, Vec3(0.45f, 0.45f, 0.15f));  // the star
  b.xf = glm::mat4(1);
  return b.done();
}

}  // namespace

std::vector<MeshData> farmMeshes() {
  std::vector<MeshData> out;
  out.push_back(farmGround());
  out.push_back(farm());
  out.push_back(windmillHead());
  out.push_back(windmillBlades());
  out.push_back(farmCar());
  out.push_back(winter());
  out.push_back(christmas());
  return out;
}

}  // namespace tv
