#include "presentation/meshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "presentation/coin_styles.h"
#include "presentation/farm_meshes.h"
#include "presentation/mesh_builder.h"

namespace tv {

namespace {

using namespace mesh;

// ---- Coins -------------------------------------------------------------------

// The decal coordinates of a point on a coin of radius r. The mark's upright
// is the coin's -x: a coin lying unturned reads the right way up from behind
// the harvester; the lower face is mirrored.
Vec2 coinFaceUv(Vec3 p, float r, bool lower) {
  const float u = 0.5f + 0.5f * p.z / r, v = 0.5f - 0.5f * p.x / r;
  return Vec2(lower ? 1.0f - u : u, v);
}

// A bevelled disc of radius r and half height h about local y; both faces carry
// the decal coordinates (the lower one mirrored, so a coin lying upside down
// reads the right way round).
//
// Without `bevelled` the faces run to the edge and the shader rounds the rim:
// half the triangles, for the many coins of a full table.
MeshData coinMesh(const char* name, float r, float h, int seg, int shadowSeg, bool bevelled) {
  Model b(name);
  const float bevel = bevelled ? r * 0.07f : 0.0f, bevelH = bevelled ? h * 0.4f : 0.0f;
  auto ringPoint = [&](float rad, float t) { return Vec3(rad * std::cos(t), 0.0f, rad * std::sin(t)); };
  for (int side = 0; side < 2; ++side) {
    const bool lower = side == 1;
    const float s = lower ? -1.0f : 1.0f;
    b.paint(Vec3(1.0f), Material::CoinFace);
    // The face.
    const std::uint32_t c = b.vertex(Vec3(0, s * h, 0), Vec3(0, s, 0), coinFaceUv(Vec3(0), r, lower));
    std::vector<std::uint32_t> inner, outer;
    for (int i = 0; i <= seg; ++i) {
      const float t = 2.0f * kPi * float(i) / float(seg);
      const Vec3 p = ringPoint(r - bevel, t) + Vec3(0, s * h, 0);
      inner.push_back(b.vertex(p, Vec3(0, s, 0), coinFaceUv(p, r, lower)));
    }
    for (int i = 0; i < seg; ++i) {
      if (lower)
        b.tri(c, inner[std::size_t(i)], inner[std::size_t(i + 1)]);
      else
        b.tri(c, inner[std::size_t(i + 1)], inner[std::size_t(i)]);
    }
    if (!bevelled) continue;
    // The bevel down to the edge.
    std::vector<std::uint32_t> bi, bo;
    for (int i = 0; i <= seg; ++i) {
      const float t = 2.0f * kPi * float(i) / float(seg);
      const Vec3 radial(std::cos(t), 0, std::sin(t));
      const Vec3 n = glm::normalize(radial * bevelH + Vec3(0, s * bevel, 0));
      const Vec3 pi = ringPoint(r - bevel, t) + Vec3(0, s * h, 0);
      const Vec3 po = ringPoint(r, t) + Vec3(0, s * (h - bevelH), 0);
      bi.push_back(b.vertex(pi, n, coinFaceUv(pi, r, lower)));
      bo.push_back(b.vertex(po, n, coinFaceUv(po, r, lower)));
    }
    for (int i = 0; i < seg; ++i) {
      const auto i0 = bi[std::size_t(i)], i1 = bi[std::size_t(i + 1)], o0 = bo[std::size_t(i)],
                 o1 = bo[std::size_t(i + 1)];
      if (lower) {
        b.tri(i0, o0, i1);
        b.tri(i1, o0, o1);
      } else {
        b.tri(i0, i1, o0);
        b.tri(i1, o1, o0);
      }
    }
    (void)outer;
  }
  // The edge, with reeding in the shader.
  b.paint(Vec3(1.0f), Material::CoinEdge);
  b.frustum(Vec3(0, -(h - bevelH), 0), Vec3(0, h - bevelH, 0), r, r, seg, false, false);
  // The shadow's outline: a low prism.
  b.mesh.drawCount = std::uint32_t(b.mesh.indices.size());
  b.mesh.shadowFirst = b.mesh.drawCount;
  b.paint(Vec3(1.0f), Material::CoinEdge);
  b.frustum(Vec3(0, -h, 0), Vec3(0, h, 0), r, r, shadowSeg, false, true);
  b.mesh.shadowCount = std::uint32_t(b.mesh.indices.size()) - b.mesh.shadowFirst;
  return b.done();
}

// The coin the table holds by the hundred, in few triangles: square faces
// drawn around the circle, which the shader trims to the round, and a
// hexagonal edge inside it. From above, as the camera sees the pile, it reads
// as a round coin; a software rasteriser pays for every triangle it sets up,
// and a square costs two where a turned face costs one per segment.
MeshData cutCoinMesh(const char* name, float r, float h) {
  Model b(name);
  const int seg = 6;
  const float inner = r * std::cos(kPi / float(seg));
  b.paint(Vec3(1.0f), Material::CoinFace);
  for (int side = 0; side < 2; ++side) {
    const bool lower = side == 1;
    const float s = lower ? -1.0f : 1.0f;
    std::uint32_t c[4];
    for (int i = 0; i < 4; ++i) {
      const Vec3 p(i == 1 || i == 2 ? r : -r, s * h, i >= 2 ? r : -r);
      c[i] = b.vertex(p, Vec3(0, s, 0), coinFaceUv(p, r, lower));
    }
    if (lower) {
      b.tri(c[0], c[1], c[2]);
      b.tri(c[0], c[2], c[3]);
    } else {
      b.tri(c[0], c[2], c[1]);
      b.tri(c[0], c[3], c[2]);
    }
  }
  // The edge's decal coordinates say "edge" to the shader, which has no
  // material or normal per vertex for this mesh, and how far round the edge
  // the vertex lies, for the reeding.
  b.paint(Vec3(1.0f), Material::CoinEdge);
  const std::size_t edge = b.mesh.vertices.size();
  b.frustum(Vec3(0, -h * 0.98f, 0), Vec3(0, h * 0.98f, 0), inner, inner, seg, false, false);
  for (std::size_t i = edge; i < b.mesh.vertices.size(); ++i)
    b.mesh.vertices[i].uv = Vec2(-1.0f, float((i - edge) / 2) / float(seg));
  b.mesh.drawCount = std::uint32_t(b.mesh.indices.size());
  // The shadow: a hexagon of the coin's area on the top face, as the sun sees
  // it, in four triangles (a square's shadow would show its corners; at the
  // shadow map's texels a hexagon's do not show).
  b.mesh.shadowFirst = b.mesh.drawCount;
  const int sides = 6;
  const float outer = r * std::sqrt(2.0f * kPi / (3.0f * std::sqrt(3.0f)));
  std::vector<std::uint32_t> ring;
  for (int i = 0; i < sides; ++i) {
    const float t = 2.0f * kPi * (float(i) + 0.5f) / float(sides);
    ring.push_back(b.vertex(Vec3(outer * std::cos(t), h, outer * std::sin(t)), Vec3(0, 1, 0), Vec2(0.5f)));
  }
  for (int i = 2; i < sides; ++i) b.tri(ring[0], ring[std::size_t(i)], ring[std::size_t(i - 1)]);
  b.mesh.shadowCount = std::uint32_t(b.mesh.indices.size()) - b.mesh.shadowFirst;
  return b.done();
}

// ---- Prizes ------------------------------------------------------------------

MeshData tractor() {
  Model b("prize0");
  const Vec3 red = rgb(0xd8342a), yellow = rgb(0xf2c230);
  b.paint(red, Material::Paint, true);
  b.box({-0.6f, 0.14f, -0.2f}, {0.1f, 0.3f, 0.2f});       // chassis
  b.box({-0.05f, 0.2f, -0.2f}, {0.6f, 0.5f, 0.2f});       // bonnet
  b.box({-0.55f, 0.3f, -0.36f}, {-0.05f, 0.5f, -0.26f});  // fenders
  b.box({-0.55f, 0.3f, 0.26f}, {-0.05f, 0.5f, 0.36f});
  b.paint(rgb(0x303030));
  b.box({0.58f, 0.24f, -0.16f}, {0.62f, 0.46f, 0.16f});              // grille
  b.cylinder({0.35f, 0.5f, 0.1f}, {0.35f, 0.82f, 0.1f}, 0.035f, 8);  // exhaust
  // Cab: posts, roof and glass.
  b.paint(red, Material::Paint, true);
  for (float x : {-0.42f, 0.0f})
    for (float z : {-0.27f, 0.27f}) b.box({x - 0.025f, 0.5f, z - 0.025f}, {x + 0.025f, 0.96f, z + 0.025f});
  b.paint(rgb(0xf4f1ea), Material::Paint, true);
  b.box({-0.46f, 0.94f, -0.31f}, {0.04f, 1.0f, 0.31f});
  b.paint(rgb(0x9fd0e8), Material::Glass);
  b.box({-0.4f, 0.52f, -0.25f}, {-0.02f, 0.92f, 0.25f});
  b.paint(rgb(0x303030));
  b.box({-0.32f, 0.5f, -0.1f}, {-0.2f, 0.62f, 0.1f});  // seat
  b.wheel({-0.3f, 0.3f, -0.36f}, 0.3f, 0.18f, yellow);
  b.wheel({-0.3f, 0.3f, 0.36f}, 0.3f, 0.18f, yellow);
  b.wheel({0.4f, 0.2f, -0.3f}, 0.2f, 0.12f, yellow);
  b.wheel({0.4f, 0.2f, 0.3f}, 0.2f, 0.12f, yellow);
  return b.done();
}

MeshData car() {
  Model b("prize1");
  const Vec3 blue = rgb(0x2f6fd6);
  b.paint(blue, Material::Paint, true);
  b.box({-0.65f, 0.14f, -0.32f}, {0.65f, 0.46f, 0.32f});
  b.box({-0.38f, 0.46f, -0.3f}, {0.28f, 0.5f, 0.3f});
  b.box({-0.36f, 0.72f, -0.28f}, {0.24f, 0.76f, 0.28f});  // roof
  for (float x : {-0.36f, 0.2f})
    for (float z : {-0.28f, 0.24f}) b.box({x, 0.5f, z}, {x + 0.04f, 0.72f, z + 0.04f});
  b.paint(rgb(0xa8d8f0), Material::Glass);
  b.box({-0.33f, 0.5f, -0.27f}, {0.22f, 0.72f, 0.27f});
  b.paint(rgb(0xc8c8c8), Material::Metal);
  b.box({0.64f, 0.14f, -0.33f}, {0.69f, 0.24f, 0.33f});  // bumpers
  b.box({-0.69f, 0.14f, -0.33f}, {-0.64f, 0.24f, 0.33f});
  b.paint(rgb(0xfff4c0), Material::Emissive);
  b.box({0.64f, 0.32f, -0.28f}, {0.66f, 0.4f, -0.16f});
  b.box({0.64f, 0.32f, 0.16f}, {0.66f, 0.4f, 0.28f});
  b.paint(rgb(0xd01010), Material::Emissive);
  b.box({-0.66f, 0.32f, -0.28f}, {-0.64f, 0.4f, -0.18f});
  b.box({-0.66f, 0.32f, 0.18f}, {-0.64f, 0.4f, 0.28f});
  for (float x : {-0.42f, 0.42f})
    for (float z : {-0.3f, 0.3f}) b.wheel({x, 0.16f, z}, 0.16f, 0.1f, rgb(0xd0d0d0), 8);
  return b.done();
}

MeshData baler() {
  Model b("prize2");
  const Vec3 body = rgb(0xe8a317);
  b.paint(body, Material::Paint, true);
  b.box({-0.55f, 0.2f, -0.4f}, {0.45f, 0.7f, 0.4f});
  b.cylinder({-0.05f, 0.7f, -0.4f}, {-0.05f, 0.7f, 0.4f}, 0.5f * 0.55f, 14);  // the chamber's round top
  b.paint(rgb(0xc0392b), Material::Paint, true);
  b.box({0.45f, 0.18f, -0.42f}, {0.58f, 0.42f, 0.42f});  // pick-up housing
  b.paint(rgb(0x505050), Material::Metal);
  for (int i = 0; i < 7; ++i) {
    const float z = -0.36f + 0.12f * float(i);
    b.box({0.55f, 0.06f, z - 0.01f}, {0.6f, 0.2f, z + 0.01f});  // tines
  }
  b.box({0.58f, 0.27f, -0.04f}, {1.0f, 0.33f, 0.04f});  // draw-bar
  b.paint(rgb(0xe3c565), Material::Straw);
  b.box({-0.78f, 0.22f, -0.22f}, {-0.55f, 0.52f, 0.22f});  // a bale on its way out
  b.wheel({-0.1f, 0.18f, -0.45f}, 0.18f, 0.12f, rgb(0xe0e0e0), 8);
  b.wheel({-0.1f, 0.18f, 0.45f}, 0.18f, 0.12f, rgb(0xe0e0e0), 8);
  return b.done();
}

MeshData combine() {
  Model b("prize3");
  const Vec3 green = rgb(0x3e9b3a), yellow = rgb(0xf0c419);
  b.paint(green, Material::Paint, true);
  b.box({-0.6f, 0.22f, -0.33f}, {0.55f, 0.75f, 0.33f});
  b.box({-0.5f, 0.75f, -0.28f}, {0.05f, 0.95f, 0.28f});  // grain tank
  b.paint(yellow, Material::Paint, true);
  b.box({0.57f, 0.08f, -0.6f}, {0.87f, 0.16f, 0.6f});    // header floor
  b.box({0.57f, 0.16f, -0.6f}, {0.63f, 0.34f, 0.6f});    // header back
  b.box({0.57f, 0.08f, -0.62f}, {0.87f, 0.3f, -0.58f});  // sides
  b.box({0.57f, 0.08f, 0.58f}, {0.87f, 0.3f, 0.62f});
  b.paint(rgb(0xb03a2e), Material::Paint, true);
  b.cylinder({0.76f, 0.27f, -0.56f}, {0.76f, 0.27f, 0.56f}, 0.07f, 8);  // reel
  b.paint(green, Material::Paint, true);
  b.box({0.05f, 0.75f, -0.2f}, {0.45f, 0.8f, 0.2f});
  b.box({0.04f, 1.07f, -0.23f}, {0.46f, 1.12f, 0.23f});  // cab roof
  b.paint(rgb(0x9fd0e8), Material::Glass);
  b.box({0.08f, 0.8f, -0.19f}, {0.43f, 1.07f, 0.19f});
  b.paint(rgb(0x5a5a5a), Material::Metal);
  b.cylinder({-0.3f, 0.9f, 0.3f}, {-0.3f, 0.9f, 0.62f}, 0.04f, 8);  // unloading pipe
  b.wheel({0.3f, 0.25f, -0.36f}, 0.25f, 0.14f, yellow);
  b.wheel({0.3f, 0.25f, 0.36f}, 0.25f, 0.14f, yellow);
  b.wheel({-0.45f, 0.15f, -0.3f}, 0.15f, 0.1f, yellow, 8);
  b.wheel({-0.45f, 0.15f, 0.3f}, 0.15f, 0.1f, yellow, 8);
  return b.done();
}

MeshData barn() {
  Model b("prize4");
  const Vec3 red = rgb(0xb8322a), white = rgb(0xf4f0e6);
  b.paint(red, Material::Paint, true);
  b.box({-0.55f, 0.0f, -0.45f}, {0.55f, 0.8f, 0.45f});
  // Gable ends under the roof.
  b.prismX(-0.55f, 0.55f, {0.8f, -0.45f}, {0.8f, 0.45f}, {1.12f, 0.0f});
  b.paint(rgb(0x5b4636), Material::Paint, true);
  b.xf = glm::translate(glm::mat4(1), Vec3(0, 0.8f, 0));
  b.prismX(-0.6f, 0.6f, {-0.02f, -0.52f}, {0.04f, -0.52f}, {0.36f, 0.0f});
  b.prismX(-0.6f, 0.6f, {-0.02f, 0.52f}, {0.04f, 0.52f}, {0.36f, 0.0f});
  b.xf = glm::mat4(1);
  // Doors with their white cross, trim and the loft window, on the front (+x).
  b.paint(white, Material::Paint, false);
  b.box({0.55f, 0.0f, -0.22f}, {0.57f, 0.5f, -0.19f});
  b.box({0.55f, 0.0f, 0.19f}, {0.57f, 0.5f, 0.22f});
  b.box({0.55f, 0.47f, -0.22f}, {0.57f, 0.5f, 0.22f});
  b.xf = glm::translate(glm::mat4(1), Vec3(0.565f, 0.25f, 0));
  b.xf = glm::rotate(b.xf, 0.83f, Vec3(1, 0, 0));
  b.box({-0.008f, -0.015f, -0.3f}, {0.008f, 0.015f, 0.3f});
  b.xf = glm::translate(glm::mat4(1), Vec3(0.565f, 0.25f, 0));
  b.xf = glm::rotate(b.xf, -0.83f, Vec3(1, 0, 0));
  b.box({-0.008f, -0.015f, -0.3f}, {0.008f, 0.015f, 0.3f});
  b.xf = glm::mat4(1);
  for (float z : {-0.45f, 0.43f}) b.box({-0.56f, 0.0f, z}, {0.56f, 0.04f, z + 0.02f});
  b.paint(rgb(0x3a2a20));
  b.box({0.55f, 0.62f, -0.1f}, {0.56f, 0.78f, 0.1f});
  b.paint(rgb(0xe3c565), Material::Straw);
  b.box({0.555f, 0.64f, -0.08f}, {0.565f, 0.7f, 0.08f});
  return b.done();
}

MeshData plow() {
  Model b("prize5");
  const Vec3 blue = rgb(0x2d5fa8);
  b.paint(blue, Material::Paint, true);
  b.box({-0.6f, 0.24f, -0.08f}, {0.6f, 0.36f, 0.08f});  // beam
  b.box({0.5f, 0.24f, -0.3f}, {0.6f, 0.36f, 0.3f});     // hitch bar
  b.box({0.6f, 0.27f, -0.03f}, {0.75f, 0.33f, 0.03f});
  for (float x : {-0.35f, 0.05f, 0.42f}) {
    b.paint(blue, Material::Paint, true);
    b.box({x - 0.04f, 0.05f, -0.04f}, {x + 0.04f, 0.26f, 0.04f});  // leg
    // The mouldboard: a steel blade turned across the furrow.
    b.paint(rgb(0xb8bcc4), Material::Metal);
    b.xf = glm::translate(glm::mat4(1), Vec3(x - 0.02f, 0.1f, 0.08f));
    b.xf = glm::rotate(b.xf, 0.55f, Vec3(0, 1, 0));
    b.xf = glm::rotate(b.xf, -0.35f, Vec3(1, 0, 0));
    b.box({-0.16f, -0.13f, -0.015f}, {0.16f, 0.13f, 0.015f});
    b.xf = glm::mat4(1);
    b.box({x, -0.05f, -0.08f}, {x + 0.18f, 0.0f, 0.1f});  // share
  }
  b.paint(blue, Material::Paint, true);
  b.box({-0.3f, 0.2f, 0.08f}, {-0.24f, 0.3f, 0.28f});
  b.wheel({-0.27f, 0.12f, 0.3f}, 0.12f, 0.07f, rgb(0xd0d0d0), 8);
  return b.done();
}

// ---- Table and harvester -------------------------------------------------------

// The table as the scene lays it out, about its own centre: the top, and around
// it the gutters that take lost pieces, the tray beyond the front edge and the
// cabinet down to the field (the farm's meshes carry the field).
MeshData table(const TableShape& t) {
  Model b("table");
  b.mesh.drawPerMaterial = true;
  const float length = t.frontX - t.backX;
  b.mesh.nominal = Vec3(length, 0.5f, 2.0f * t.halfWidth);
  const Vec3 centre((t.frontX + t.backX) / 2, t.topY - 0.25f, 0.0f);
  const float top = 0.25f;
  const float fx = length / 2, bx = -fx, hw = t.halfWidth;
  const Vec3 wood = rgb(0xc08a52), darkWood = rgb(0x7a4a28), rail = rgb(0x8c5a32), steel = rgb(0x9aa3ab);
  b.paint(wood, Material::Wood);
  b.box({bx, -0.25f, -hw}, {fx, top, hw});
  // Brass nosing on the front edge, flush with the top.
  b.paint(rgb(0xd9a441), Material::Metal);
  b.box({fx - 0.02f, -0.35f, -hw}, {fx + 0.1f, top, hw});
  // Side gutters: steel troughs, low enough that a lost piece is gone before it lands.
  for (float s : {-1.0f, 1.0f}) {
    b.paint(steel, Material::Metal);
    b.box({bx, -1.25f, s > 0 ? hw : -hw - 1.2f}, {fx + 1.6f, -1.15f, s > 0 ? hw + 1.2f : -hw});
    b.paint(darkWood, Material::Wood);
    b.box({bx, -1.25f, s > 0 ? hw + 1.2f : -hw - 1.4f}, {fx + 1.6f, 0.7f, s > 0 ? hw + 1.4f : -hw - 1.2f});
    b.paint(rail, Material::Wood);
    b.box({bx, 0.7f, s > 0 ? hw + 1.15f : -hw - 1.45f}, {fx + 1.6f, 0.82f, s > 0 ? hw + 1.45f : -hw - 1.15f});
    b.paint(darkWood, Material::Wood);
    b.box({bx, -1.25f, s > 0 ? hw - 0.02f : -hw - 0.1f}, {fx, -0.25f, s > 0 ? hw + 0.1f : -hw + 0.02f});
  }
  // The collection tray beyond the front edge.
  b.paint(rgb(0x6b3d20), Material::Wood);
  b.box({fx + 0.1f, -1.25f, -hw}, {fx + 1.6f, -1.15f, hw});
  b.paint(darkWood, Material::Wood);
  b.box({fx + 1.45f, -1.25f, -hw - 1.4f}, {fx + 1.65f, 0.3f, hw + 1.4f});
  b.paint(rail, Material::Wood);
  b.box({fx + 1.4f, 0.3f, -hw - 1.45f}, {fx + 1.7f, 0.42f, hw + 1.45f});
  // The cabinet below, down to the field.
  const float ground = -6.0f - centre.y;
  b.paint(rgb(0x9b2f25), Material::Wood);
  b.box({bx + 0.2f, ground, -hw - 1.3f}, {fx + 1.5f, -1.25f, hw + 1.3f});
  b.paint(rgb(0xf2e6c8), Material::Paint);
  b.box({fx + 1.5f, -1.6f, -hw - 1.3f}, {fx + 1.56f, -1.3f, hw + 1.3f});  // trim
  b.box({fx + 1.5f, ground, -hw - 1.3f}, {fx + 1.56f, ground + 0.25f, hw + 1.3f});
  b.mesh.shadowFirst = 0;
  b.mesh.shadowCount = std::uint32_t(b.mesh.indices.size());

  return b.done();
}

MeshData scraper() {
  Model b("scraper");
  b.mesh.nominal = Vec3(0.6f, 1.5f, 11.0f);
  b.paint(rgb(0x4b5560), Material::Metal);
  b.box({-0.3f, -0.55f, -5.5f}, {0.3f, 0.75f, 5.5f});
  // Hazard stripes along its lower edge, which the harvester's deck passes under.
  for (int i = 0; i < 22; ++i) {
    const float z0 = -5.5f + 0.5f * float(i);
    b.paint(i % 2 ? rgb(0x222222) : rgb(0xf2c12e), Material::Paint);
    b.box({-0.31f, -0.75f, z0}, {0.31f, -0.55f, z0 + 0.5f});
  }
  b.paint(rgb(0x4b5560), Material::Metal);
  for (float z : {-5.65f, 5.65f}) b.box({-0.2f, -2.9f, z - 0.15f}, {0.2f, 0.75f, z + 0.15f});
  return b.done();
}

MeshData backWall() {
  Model b("backwall");
  b.mesh.nominal = Vec3(0.5f, 3.0f, 11.0f);
  for (int i = 0; i < 11; ++i) {
    const float z0 = -5.5f + float(i);
    b.paint(i % 2 ? rgb(0xa3362b) : rgb(0xb53c2f), Material::Wood);
    b.box({-0.25f, -1.5f, z0 + 0.02f}, {0.25f, 1.5f, z0 + 0.98f});
  }
  b.paint(rgb(0xf2e6c8), Material::Wood);
  b.box({-0.3f, 1.35f, -5.6f}, {0.3f, 1.55f, 5.6f});
  b.box({-0.3f, -1.5f, -5.6f}, {0.3f, -1.3f, 5.6f});
  return b.done();
}

// The combine harvester, origin on the table top, driving along +x. Its
// header spans the table; everything taller than the deck scraper's lower
// edge stays behind x = -2.1 so that it never meets the scraper.
MeshData harvester() {
  Model b("harvester");
  b.mesh.drawPerMaterial = true;
  const Vec3 green = rgb(0x3f9a3c), darkGreen = rgb(0x2c6e2a), yellow = rgb(0xf1c21b), grey = rgb(0x5d646b);
  const float hw = 5.45f;
  // Header: floor, back wall, canopy, sides and cutter bar.
  b.paint(yellow, Material::Paint);
  b.box({-1.5f, -0.3f, -hw}, {2.35f, -0.18f, hw});
  // The floor plate as seen above the table (the blade's bottom runs below it).
  b.paint(rgb(0x4d5a47), Material::Paint);
  b.box({-1.2f, 0.0f, -hw + 0.06f}, {2.3f, 0.03f, hw - 0.06f});
  b.paint(rgb(0x3a4436), Material::Paint);
  for (int i = 0; i < 12; ++i) {
    const float z = -hw + 0.5f + float(i) * (2.0f * hw - 1.0f) / 11.0f;
    b.box({-1.1f, 0.03f, z - 0.03f}, {2.2f, 0.05f, z + 0.03f});  // ribs
  }
  b.box({-1.5f, -0.18f, -hw}, {-1.2f, 0.78f, hw});
  b.box({-1.6f, 0.66f, -hw}, {-1.1f, 0.8f, hw});
  for (float s : {-1.0f, 1.0f}) {
    b.box({-1.5f, -0.3f, s * hw - 0.06f}, {2.2f, 0.78f, s * hw + 0.06f});
    // Crop divider: a pointed nose.
    b.frustum({2.2f, 0.24f, s * hw}, {2.55f, -0.2f, s * hw}, 0.09f, 0.02f, 6, true, false);
  }
  b.paint(grey, Material::Metal);
  b.box({2.3f, -0.3f, -hw}, {2.5f, -0.16f, hw});
  for (int i = 0; i < 44; ++i) {
    const float z = -hw + 0.15f + 0.247f * float(i);
    b.frustum({2.45f, -0.23f, z}, {2.62f, -0.23f, z}, 0.05f, 0.0f, 4, true, false);
  }
  // Auger inside the header, its flights turning the crop to the middle.
  b.paint(rgb(0xd9d9d9), Material::Metal);
  b.cylinder({-0.85f, 0.3f, -hw + 0.1f}, {-0.85f, 0.3f, hw - 0.1f}, 0.12f, 10);
  b.paint(yellow, Material::Paint);
  for (int i = 0; i < 20; ++i) {
    const float z = -hw + 0.3f + float(i) * 0.53f;
    b.xf = glm::rotate(glm::translate(glm::mat4(1), Vec3(-0.85f, 0.3f, z)), (z < 0 ? 0.35f : -0.35f), Vec3(1, 0, 0));
    b.cylinder({0, 0, -0.015f}, {0, 0, 0.015f}, 0.28f, 7);
    b.xf = glm::mat4(1);
  }
  // Feeder house, kept below the scraper.
  b.paint(darkGreen, Material::Paint);
  b.box({-2.4f, -0.1f, -0.85f}, {-1.45f, 0.78f, 0.85f});
  // Body, grain tank, cab.
  b.paint(green, Material::Paint);
  b.box({-5.6f, 0.35f, -1.55f}, {-2.2f, 1.4f, 1.55f});
  b.box({-5.4f, 1.4f, -1.35f}, {-3.35f, 2.25f, 1.35f});
  b.paint(darkGreen, Material::Paint);
  b.box({-5.45f, 2.25f, -1.4f}, {-3.3f, 2.33f, 1.4f});
  b.paint(yellow, Material::Paint);
  b.box({-5.62f, 1.2f, -1.57f}, {-2.18f, 1.3f, 1.57f});  // a yellow stripe round the body
  b.paint(darkGreen, Material::Paint);
  b.box({-5.7f, 0.35f, -1.6f}, {-5.5f, 1.4f, 1.6f});  // engine grille
  b.paint(green, Material::Paint);
  for (float x : {-3.2f, -2.2f})
    for (float z : {-0.98f, 0.98f}) b.box({x - 0.05f, 1.4f, z - 0.05f}, {x + 0.05f, 2.36f, z + 0.05f});
  b.paint(rgb(0xf5f5f5), Material::Paint);
  b.box({-3.35f, 2.36f, -1.15f}, {-2.1f, 2.44f, 1.15f});  // roof
  b.paint(rgb(0x9fd0e8), Material::Glass);
  b.box({-3.15f, 1.4f, -0.93f}, {-2.2f, 2.36f, 0.93f});
  b.paint(grey, Material::Metal);
  b.cylinder({-4.9f, 2.25f, 0.95f}, {-4.9f, 3.1f, 0.95f}, 0.08f, 8);  // exhaust
  b.cylinder({-4.2f, 2.0f, 1.35f}, {-5.8f, 2.3f, 2.4f}, 0.12f, 8);    // unloading auger, folded back
  b.paint(rgb(0x4a2f14));
  b.boxAt({-2.5f, 2.47f, 1.0f}, {0.1f, 0.03f, 0.1f});  // beacon bases
  b.boxAt({-2.5f, 2.47f, -1.0f}, {0.1f, 0.03f, 0.1f});
  b.wheel({-2.9f, 0.75f, -1.9f}, 0.75f, 0.6f, yellow, 16);
  b.wheel({-2.9f, 0.75f, 1.9f}, 0.75f, 0.6f, yellow, 16);
  b.wheel({-5.0f, 0.45f, -1.6f}, 0.45f, 0.35f, yellow);
  b.wheel({-5.0f, 0.45f, 1.6f}, 0.45f, 0.35f, yellow);
  return b.done();
}

// The reel across the header, turned about z by the harvester.
MeshData reel() {
  Model b("reel");
  const float hw = 5.3f, r = 0.32f;
  b.paint(rgb(0x8a8f94), Material::Metal);
  b.cylinder({0, 0, -hw}, {0, 0, hw}, 0.05f, 8);
  b.paint(rgb(0xc0392b), Material::Paint);
  for (int i = 0; i < 6; ++i) {
    const float t = 2.0f * kPi * float(i) / 6.0f;
    const Vec3 at(r * std::cos(t), r * std::sin(t), 0);
    b.boxAt(at, {0.035f, 0.035f, hw});
  }
  b.paint(rgb(0x8a8f94), Material::Metal);
  for (float z : {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f})
    for (int i = 0; i < 3; ++i) {
      b.xf = glm::rotate(glm::translate(glm::mat4(1), Vec3(0, 0, z)), kPi * float(i) / 3.0f, Vec3(0, 0, 1));
      b.box({-r, -0.02f, -0.02f}, {r, 0.02f, 0.02f});
      b.xf = glm::mat4(1);
    }
  return b.done();
}

// The side rails along the harvester's channel: a unit box the scene scales.
MeshData rail() {
  Model b("rail");
  b.paint(rgb(0x9c6434), Material::Wood);
  b.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  b.paint(rgb(0xd9a441), Material::Metal);
  b.box({-0.5f, 0.42f, -0.56f}, {0.5f, 0.5f, 0.56f});
  return b.done();
}

MeshData beacon() {
  Model b("beacon");
  b.mesh.castsShadow = false;
  b.paint(rgb(0xff9a1f), Material::Emissive);
  b.frustum({0, 0, 0}, {0, 0.16f, 0}, 0.13f, 0.1f, 10, false, true);
  b.paint(rgb(0xfff2b0), Material::Emissive);
  b.box({-0.02f, 0.02f, -0.14f}, {0.02f, 0.14f, 0.14f});  // the turning mirror shows the spin
  return b.done();
}

// A side wall the length of the table; the object's y is the tested height,
// the wall stands 1.4 above it.
MeshData sideWall(const TableShape& t) {
  Model b("wall");
  const float half = (t.frontX - t.backX) / 2;
  b.paint(rgb(0xb5654a), Material::Brick);
  b.box({-half, -2.6f, -0.2f}, {half, 1.4f, 0.2f});
  b.paint(rgb(0xe8dcc0), Material::Paint);
  b.box({-half - 0.05f, 1.4f, -0.26f}, {half + 0.05f, 1.52f, 0.26f});
  return b.done();
}

// ---- Effects -------------------------------------------------------------------

// The tornado stands along its own z (its template is turned -90 degrees
// about x); its scale carries the zone's radius and height.
MeshData tornado() {
  Model b("tornado");
  b.mesh.castsShadow = false;
  const int n = 900;
  for (int i = 0; i < n; ++i) {
    const float h = std::pow(hash01(std::uint32_t(i), 11), 1.15f) * 3.4f;  // up to 3.4 zone heights
    // A funnel: narrow at the ground, opening up, with the dust thick on its wall.
    const float radius = (0.16f + 0.3f * std::pow(h, 1.4f)) * (0.8f + 0.35f * hash01(std::uint32_t(i), 12));
    const float a = 2.0f * kPi * hash01(std::uint32_t(i), 13);
    const float spin = 2.5f + 3.0f / (0.4f + h);  // faster near the ground
    const float grey = (0.62f - 0.1f * h) + 0.22f * hash01(std::uint32_t(i), 14);
    const bool straw = hash01(std::uint32_t(i), 15) < 0.07f;
    b.paint(straw ? rgb(0xd9b75a) : Vec3(grey * 1.02f, grey, grey * 0.93f), Material::Dust);
    b.uvSet(Vec2(spin, 0.0f));
    const float sz = 0.05f + 0.07f * hash01(std::uint32_t(i), 16) + 0.03f * h;
    b.blob(Vec3(radius * std::cos(a), radius * std::sin(a), h), Vec3(sz, sz, sz * 0.6f));
  }
  // A skirt of dust where it touches the table.
  for (int i = 0; i < 90; ++i) {
    const float a = 2.0f * kPi * hash01(std::uint32_t(i), 21);
    const float radius = 0.5f + 0.6f * hash01(std::uint32_t(i), 22);
    b.paint(rgb(0xa08a6a), Material::Dust);
    b.uvSet(Vec2(2.0f + hash01(std::uint32_t(i), 23), 0.0f));
    b.blob(Vec3(radius * std::cos(a), radius * std::sin(a), 0.08f * hash01(std::uint32_t(i), 24)),
           Vec3(0.12f, 0.12f, 0.05f));
  }
  return b.done();
}

// The bolt from the sky down to the strike point at the object's origin.
MeshData bolt() {
  Model b("bolt");
  b.mesh.castsShadow = false;
  b.paint(rgb(0xeef4ff), Material::Emissive);
  b.uvSet(Vec2(1.0f, 0.0f));  // flickers
  Vec3 p(0.0f);
  for (int i = 0; i < 16; ++i) {
    const Vec3 q =
        Vec3((hash01(std::uint32_t(i), 31) - 0.5f) * 1.6f, p.y + 1.8f, (hash01(std::uint32_t(i), 32) - 0.5f) * 1.6f);
    const Vec3 next = i == 15 ? Vec3(q.x, 30.0f, q.z) : q;
    b.paint(rgb(0xeef4ff), Material::Emissive);
    b.uvSet(Vec2(1.0f, 0.0f));
    b.cylinder(p, next, i < 3 ? 0.12f : 0.08f, 5, false);
    b.paint(rgb(0x9fc4ff), Material::Emissive);
    b.uvSet(Vec2(3.0f, 0.0f));  // the glow around it
    b.cylinder(p, next, i < 3 ? 0.45f : 0.32f, 6, false);
    b.paint(rgb(0xeef4ff), Material::Emissive);
    b.uvSet(Vec2(1.0f, 0.0f));
    if (i % 4 == 1) {
      const Vec3 fork = next + Vec3((hash01(std::uint32_t(i), 33) - 0.5f) * 4.0f, -1.5f,
                                    (hash01(std::uint32_t(i), 34) - 0.5f) * 4.0f);
      b.cylinder(next, fork, 0.04f, 4, false);
    }
    p = next;
  }
  b.paint(rgb(0xbfd9ff), Material::Emissive);
  b.uvSet(Vec2(1.0f, 0.0f));
  b.frustum({0, 0.02f, 0}, {0, 0.03f, 0}, 1.2f, 1.2f, 16, false, true);
  return b.done();
}

// Burst particles: each blob's centre flies out along the normal slot with the
// object's age; uv carries the lifetime and the gravity.
MeshData burst(const char* name, int count, std::uint32_t seed, float speed, float life, float gravity, float size,
               const std::vector<Vec3>& colours, float upBias, float growth = 0.0f) {
  Model b(name);
  b.mesh.castsShadow = false;
  b.mesh.twoSided = true;
  for (int i = 0; i < count; ++i) {
    const float u = hash01(std::uint32_t(i), seed), v = hash01(std::uint32_t(i), seed + 1);
    const float theta = 2.0f * kPi * u, z = std::clamp(2.0f * v - 1.0f + upBias, -1.0f, 1.0f);
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vec3 dir(s * std::cos(theta), z, s * std::sin(theta));
    const float sp = speed * (0.5f + 0.5f * hash01(std::uint32_t(i), seed + 2));
    b.paint(colours[std::size_t(i) % colours.size()], Material::Spark);
    b.uvSet(Vec2(life * (0.6f + 0.4f * hash01(std::uint32_t(i), seed + 3)), gravity));
    const std::size_t first = b.mesh.vertices.size();
    b.blob(Vec3(0.0f), Vec3(size));
    for (std::size_t k = first; k < b.mesh.vertices.size(); ++k) {
      b.mesh.vertices[k].normal = dir * sp;
      b.mesh.vertices[k].colour.a = growth;
    }
  }
  return b.done();
}

// A glowing ring and a column of light where a giant coin will land; the
// mark object hangs 2 units above the table.
MeshData giantCoinMark() {
  Model b("giant_coin_mark");
  b.mesh.castsShadow = false;
  b.mesh.twoSided = true;
  b.paint(rgb(0xffc43a), Material::Emissive);
  const int seg = 32;
  for (int i = 0; i < seg; ++i) {
    const float t0 = 2.0f * kPi * float(i) / float(seg), t1 = 2.0f * kPi * float(i + 1) / float(seg);
    for (float r : {1.55f, 1.15f}) {
      const float w = 0.09f;
      b.quad({(r - w) * std::cos(t0), -1.96f, (r - w) * std::sin(t0)},
             {(r + w) * std::cos(t0), -1.96f, (r + w) * std::sin(t0)},
             {(r + w) * std::cos(t1), -1.96f, (r + w) * std::sin(t1)},
             {(r - w) * std::cos(t1), -1.96f, (r - w) * std::sin(t1)}, {0, 1, 0});
    }
  }
  b.paint(rgb(0xffe9a0), Material::Emissive);
  b.uvSet(Vec2(2.0f, 0.0f));  // pulses
  for (int i = 0; i < 4; ++i) {
    const float t = kPi * float(i) / 4.0f;
    b.quad({-1.5f * std::cos(t), -1.95f, -1.5f * std::sin(t)}, {1.5f * std::cos(t), -1.95f, 1.5f * std::sin(t)},
           {1.5f * std::cos(t), 9.0f, 1.5f * std::sin(t)}, {-1.5f * std::cos(t), 9.0f, -1.5f * std::sin(t)},
           {std::sin(t), 0, -std::cos(t)});
  }
  return b.done();
}

// ---- Coin marks ------------------------------------------------------------------

class Canvas {
 public:
  Canvas(DecalSet& d, int layer) : d_(d), layer_(layer) {}
  // Coverage of a signed distance (negative inside), anti-aliased over one pixel.
  template <class F>
  void fill(F sdf, float value = 1.0f) {
    const int n = d_.size;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const Vec2 p((float(x) + 0.5f) / float(n) * 2.0f - 1.0f, (float(y) + 0.5f) / float(n) * 2.0f - 1.0f);
        const float dist = sdf(p) * float(n) * 0.5f;
        const float cover = std::clamp(0.5f - dist, 0.0f, 1.0f) * value;
        std::uint8_t& px = d_.pixels[std::size_t((layer_ * n + y) * n + x)];
        px = std::uint8_t(std::max(float(px), cover * 255.0f));
      }
  }
  void erase(const std::function<float(Vec2)>& sdf) {
    const int n = d_.size;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const Vec2 p((float(x) + 0.5f) / float(n) * 2.0f - 1.0f, (float(y) + 0.5f) / float(n) * 2.0f - 1.0f);
        const float cover = std::clamp(0.5f - sdf(p) * float(n) * 0.5f, 0.0f, 1.0f);
        std::uint8_t& px = d_.pixels[std::size_t((layer_ * n + y) * n + x)];
        px = std::uint8_t(float(px) * (1.0f - cover));
      }
  }
  static float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
  static float segment(Vec2 p, Vec2 a, Vec2 b, float w) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / std::max(1e-6f, glm::dot(ba, ba)), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - w;
  }
  static float box(Vec2 p, Vec2 c, Vec2 half) {
    const Vec2 d = glm::abs(p - c) - half;
    return glm::length(glm::max(d, Vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
  }
  void stroke(const std::vector<Vec2>& pts, float w) {
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const Vec2 a = pts[i - 1], b = pts[i];
      fill([=](Vec2 p) { return segment(p, a, b, w); });
    }
  }

 private:
  DecalSet& d_;
  int layer_;
};

// Stroke figures for the digits the experience coins need, on a box from
// (0, 0) top left to (1, 1.6) bottom right.
std::vector<std::vector<Vec2>> digitStrokes(char c) {
  auto arc = [](Vec2 centre, Vec2 radius, float from, float to, int n) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= n; ++i) {
      const float t = (from + (to - from) * float(i) / float(n)) * kPi / 180.0f;
      pts.push_back(centre + Vec2(radius.x * std::cos(t), radius.y * std::sin(t)));
    }
    return pts;
  };
  switch (c) {
    case '0': return {arc({0.5f, 0.8f}, {0.45f, 0.75f}, 0, 360, 28)};
    case '1': return {{{0.2f, 0.35f}, {0.55f, 0.05f}, {0.55f, 1.55f}}, {{0.2f, 1.55f}, {0.9f, 1.55f}}};
    case '2': {
      auto a = arc({0.5f, 0.45f}, {0.42f, 0.4f}, 200, 380, 14);
      a.push_back({0.08f, 1.55f});
      a.push_back({0.95f, 1.55f});
      return {a};
    }
    case '5': {
      std::vector<Vec2> s{{0.9f, 0.05f}, {0.15f, 0.05f}, {0.1f, 0.72f}};
      auto bowl = arc({0.48f, 1.05f}, {0.45f, 0.5f}, 235, 485, 18);
      s.insert(s.end(), bowl.begin(), bowl.end());
      return {s};
    }
    case 'X': return {{{0.05f, 0.05f}, {0.95f, 1.55f}}, {{0.95f, 0.05f}, {0.05f, 1.55f}}};
    case 'P': {
      std::vector<Vec2> s{{0.1f, 1.55f}, {0.1f, 0.05f}, {0.5f, 0.05f}};
      auto bowl = arc({0.5f, 0.45f}, {0.42f, 0.4f}, -90, 90, 12);
      s.insert(s.end(), bowl.begin(), bowl.end());
      s.push_back({0.1f, 0.85f});
      return {s};
    }
    default: return {};
  }
}

void text(Canvas& c, const std::string& s, Vec2 centre, float height, float w) {
  const float cw = height / 1.6f, gap = cw * 0.28f;
  const float total = float(s.size()) * cw + float(s.size() - 1) * gap;
  float x = centre.x - total / 2;
  for (char ch : s) {
    for (const auto& stroke : digitStrokes(ch)) {
      std::vector<Vec2> pts;
      for (Vec2 p : stroke) pts.push_back(Vec2(x + p.x * cw, centre.y - height / 2 + p.y * cw));
      c.stroke(pts, w);
    }
    x += cw + gap;
  }
}

void drawMark(Canvas& c, int mark) {
  using C = Canvas;
  switch (mark) {
    case kMarkWheat: {
      c.stroke({{0.0f, 0.62f}, {0.0f, -0.5f}}, 0.045f);
      for (int i = 0; i < 4; ++i) {
        const float y = 0.22f - 0.22f * float(i);
        for (float s : {-1.0f, 1.0f})
          c.fill([=](Vec2 p) {
            const Vec2 q = p - Vec2(s * 0.13f, y);
            const Vec2 r(q.x * 0.8f + q.y * 0.6f * s, -q.x * 0.6f * s + q.y * 0.8f);
            return (glm::length(r / Vec2(0.075f, 0.16f)) - 1.0f) * 0.075f;
          });
      }
      c.fill([](Vec2 p) { return (glm::length((p - Vec2(0.0f, -0.6f)) / Vec2(0.07f, 0.15f)) - 1.0f) * 0.07f; });
      break;
    }
    case kMarkShower: {
      c.fill([](Vec2 p) {
        return std::min({C::circle(p, {-0.25f, -0.2f}, 0.25f), C::circle(p, {0.1f, -0.32f}, 0.3f),
                         C::circle(p, {0.38f, -0.15f}, 0.22f), C::box(p, {0.05f, -0.08f}, {0.45f, 0.12f})});
      });
      for (int i = 0; i < 5; ++i) {
        const float x = -0.42f + 0.21f * float(i), y = 0.3f + 0.14f * float(i % 2);
        c.fill([=](Vec2 p) { return C::circle(p, {x, y}, 0.075f); });
      }
      break;
    }
    case kMarkStar:
    case kMarkBurst: {
      const int points = mark == kMarkStar ? 5 : 8;
      const float outer = 0.62f, inner = mark == kMarkStar ? 0.26f : 0.38f;
      c.fill([=](Vec2 p) {
        // Distance to a star by its angle: the outline between the tips.
        const float a = std::atan2(p.y, p.x) + kPi / 2;
        const float sector = 2.0f * kPi / float(points);
        const float f = std::abs(std::fmod(a + 100.0f * sector, sector) - sector / 2) / (sector / 2);
        const float edge = inner + (outer - inner) * (1.0f - f);
        return (glm::length(p) - edge) * 0.7f;
      });
      if (mark == kMarkBurst) c.erase([](Vec2 p) { return C::circle(p, {0, 0}, 0.2f); });
      break;
    }
    case kMarkHarvester: {
      c.fill([](Vec2 p) {
        return std::min({C::box(p, {-0.12f, -0.02f}, {0.34f, 0.2f}), C::box(p, {-0.02f, -0.3f}, {0.14f, 0.12f}),
                         C::box(p, {0.42f, 0.2f}, {0.16f, 0.06f})});
      });
      c.fill([](Vec2 p) { return C::circle(p, {-0.22f, 0.3f}, 0.2f); });
      c.fill([](Vec2 p) { return C::circle(p, {0.18f, 0.34f}, 0.13f); });
      c.erase([](Vec2 p) { return C::circle(p, {-0.22f, 0.3f}, 0.07f); });
      break;
    }
    case kMarkBricks: {
      for (int row = 0; row < 5; ++row) {
        const float y = -0.48f + 0.24f * float(row);
        for (int k = -2; k <= 2; ++k) {
          const float x = 0.3f * float(k) + (row % 2 ? 0.15f : 0.0f);
          c.fill([=](Vec2 p) { return std::max(C::box(p, {x, y}, {0.13f, 0.095f}), glm::length(p) - 0.64f); });
        }
      }
      break;
    }
    case kMarkGift: {
      c.fill([](Vec2 p) { return C::box(p, {0, 0.12f}, {0.42f, 0.36f}); });
      c.erase([](Vec2 p) {
        return std::min(C::box(p, {0, 0.12f}, {0.06f, 0.37f}), C::box(p, {0, 0.0f}, {0.43f, 0.05f}));
      });
      c.fill([](Vec2 p) { return C::box(p, {0, 0.12f}, {0.035f, 0.36f}); });
      c.fill([](Vec2 p) {
        return std::min(C::circle(p, {-0.16f, -0.36f}, 0.13f), C::circle(p, {0.16f, -0.36f}, 0.13f));
      });
      c.erase([](Vec2 p) {
        return std::min(C::circle(p, {-0.16f, -0.36f}, 0.05f), C::circle(p, {0.16f, -0.36f}, 0.05f));
      });
      break;
    }
    case kMarkTornado: {
      for (int i = 0; i < 5; ++i) {
        const float y = -0.45f + 0.21f * float(i);
        const float half = 0.5f - 0.085f * float(i);
        const float off = 0.06f * std::sin(float(i) * 1.7f);
        c.fill([=](Vec2 p) { return C::segment(p, {-half + off, y}, {half + off, y}, 0.06f); });
      }
      break;
    }
    default: {
      static const char* values[] = {"5", "10", "20", "50", "100"};
      const std::string v = values[mark - kMark5];
      text(c, v, {0.0f, -0.12f}, v.size() > 2 ? 0.5f : 0.62f, 0.07f);
      text(c, "XP", {0.0f, 0.42f}, 0.28f, 0.045f);
      break;
    }
  }
}

}  // namespace

DecalSet makeCoinMarks(int size) {
  DecalSet d;
  d.size = size;
  d.layers = kMarkCount;
  d.pixels.assign(std::size_t(size * size * kMarkCount), 0);
  for (int layer = 0; layer < kMarkCount; ++layer) {
    Canvas c(d, layer);
    drawMark(c, layer);
  }
  return d;
}

int MeshLibrary::add(MeshData m) {
  if (m.drawCount == 0) m.drawCount = std::uint32_t(m.indices.size());
  if (m.shadowCount == 0 && m.shadowFirst == 0) m.shadowCount = m.drawCount;
  meshes_.push_back(std::move(m));
  return int(meshes_.size() - 1);
}

int MeshLibrary::geometryIndex(std::string_view name) const {
  for (std::size_t i = 0; i < meshes_.size(); ++i)
    if (meshes_[i].name == name) return int(i);
  return -1;
}

const Look* MeshLibrary::look(std::string_view meshName) const {
  auto it = looks_.find(std::string(meshName));
  return it == looks_.end() ? nullptr : &it->second;
}

MeshLibrary::MeshLibrary(const TableShape& shape) {
  decals_ = makeCoinMarks(128);
  const int coin = add(cutCoinMesh("coin", 0.5f, 0.06f));
  // The giant coin's body is three times a coin: radius 1.5, half height 0.18.
  const int giant = add(coinMesh("coin_giant", 1.5f, 0.18f, 40, 12, true));
  for (const CoinStyle& c : kCoinStyles)
    addLook(c.mesh, Look{coin, glm::vec4(rgb(c.colour), 1.0f), float(c.mark), false});
  addLook("coin_giant", Look{giant, glm::vec4(rgb(0xffcc33), 1.0f), float(kMarkStar), false});

  MeshData (*prizes[])() = {tractor, car, baler, combine, barn, plow};
  for (int k = 0; k < 6; ++k)
    addLook("prize" + std::to_string(k), Look{add(prizes[k]()), glm::vec4(1.0f), -1.0f, true});

  addLook("table", Look{add(table(shape))});
  addLook("scraper", Look{add(scraper())});
  addLook("backwall", Look{add(backWall())});
  addLook("rail", Look{add(rail())});
  addLook("harvester", Look{add(harvester())});
  addLook("reel", Look{add(reel())});
  addLook("beacon", Look{add(beacon())});
  addLook("wall", Look{add(sideWall(shape))});
  addLook("tornado", Look{add(tornado())});
  addLook("bolt", Look{add(bolt())});
  addLook("giant_coin_mark", Look{add(giantCoinMark())});
  const Vec3 white = rgb(0xffffff), gold = rgb(0xffd34d), amber = rgb(0xffa02a);
  addLook("strike_sparks",
          Look{add(burst("strike_sparks", 70, 41, 7.0f, 0.7f, 9.0f, 0.05f, {white, gold, rgb(0xbfe0ff)}, 0.6f))});
  addLook("strike_smoke", Look{add(burst("strike_smoke", 26, 51, 1.2f, 1.5f, -1.5f, 0.22f,
                                         {rgb(0x5a5550), rgb(0x77716a), rgb(0x3f3b38)}, 0.9f, 1.5f))});
  addLook("strike_flash",
          Look{add(burst("strike_flash", 40, 61, 3.5f, 0.35f, 0.0f, 0.09f, {white, rgb(0xdde9ff)}, 0.2f))});
  addLook("coin_change", Look{add(burst("coin_change", 40, 71, 2.0f, 1.2f, -1.0f, 0.05f, {gold, white, amber}, 0.8f))});
  addLook("firework",
          Look{add(burst("firework", 140, 81, 6.0f, 2.5f, 3.0f, 0.09f,
                         {rgb(0xff4d4d), rgb(0xffd34d), rgb(0x4dd2ff), rgb(0x7dff6a), rgb(0xff7bd5), white}, 0.3f))});
  for (MeshData& m : farmMeshes()) {
    std::string name = m.name;
    addLook(std::move(name), Look{add(std::move(m))});
  }
}

const CoinStyle* coinStyle(const char* mesh) {
  for (const CoinStyle& c : kCoinStyles)
    if (std::strcmp(c.mesh, mesh) == 0) return &c;
  return nullptr;
}

}  // namespace tv
