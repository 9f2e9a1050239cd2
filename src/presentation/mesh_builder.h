#pragma once
// The small geometry kit every model of the game is built with: boxes,
// frusta, wedges, wheels and particle blobs, written into a MeshData under a
// transform.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "presentation/meshes.h"

namespace tv::mesh {

inline constexpr float kPi = 3.14159265358979f;

// Deterministic scatter for particles and the bolt's zigzag (not game randomness).
inline float hash01(std::uint32_t i, std::uint32_t seed) {
  std::uint32_t x = i * 0x9E3779B1u ^ (seed * 0x85EBCA77u + 0x165667B1u);
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return float(x & 0xFFFFFF) / float(0xFFFFFF);
}

inline Vec3 rgb(int hex) {
  return Vec3(float((hex >> 16) & 255) / 255.0f, float((hex >> 8) & 255) / 255.0f, float(hex & 255) / 255.0f);
}

class Builder {
 public:
  explicit Builder(MeshData& m) : m_(m) {}

  glm::mat4 xf{1.0f};

  Builder& paint(Vec3 colour, Material mat = Material::Paint, bool finish = false) {
    colour_ = glm::vec4(colour, finish ? 1.0f : 0.0f);
    mat_ = mat;
    return *this;
  }
  Builder& uvSet(Vec2 uv) {
    uv_ = uv;
    return *this;
  }

  std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    MeshVertex v;
    v.position = Vec3(xf * glm::vec4(p, 1.0f));
    v.normal = glm::normalize(Vec3(xf * glm::vec4(n, 0.0f)));
    v.colour = colour_;
    v.uv = uv;
    v.material = float(int(mat_));
    m_.vertices.push_back(v);
    return std::uint32_t(m_.vertices.size() - 1);
  }
  std::uint32_t vertex(Vec3 p, Vec3 n) { return vertex(p, n, uv_); }

  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m_.indices.push_back(a);
    m_.indices.push_back(b);
    m_.indices.push_back(c);
  }

  // A flat quad; the corners may come in either winding, `n` says which side is out.
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    const Vec3 wa = Vec3(xf * glm::vec4(a, 1)), wb = Vec3(xf * glm::vec4(b, 1)), wc = Vec3(xf * glm::vec4(c, 1));
    const Vec3 wn = Vec3(xf * glm::vec4(n, 0));
    if (glm::dot(glm::cross(wb - wa, wc - wa), wn) < 0) std::swap(b, d);
    const std::uint32_t i0 = vertex(a, n, uv_), i1 = vertex(b, n, uv_), i2 = vertex(c, n, uv_), i3 = vertex(d, n, uv_);
    tri(i0, i1, i2);
    tri(i0, i2, i3);
  }

  void box(Vec3 mn, Vec3 mx) {
    const Vec3 p[8] = {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mx.y, mn.z}, {mn.x, mx.y, mn.z},
                       {mn.x, mn.y, mx.z}, {mx.x, mn.y, mx.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}};
    quad(p[0], p[1], p[2], p[3], {0, 0, -1});
    quad(p[4], p[5], p[6], p[7], {0, 0, 1});
    quad(p[0], p[4], p[7], p[3], {-1, 0, 0});
    quad(p[1], p[5], p[6], p[2], {1, 0, 0});
    quad(p[0], p[1], p[5], p[4], {0, -1, 0});
    quad(p[3], p[2], p[6], p[7], {0, 1, 0});
  }
  void boxAt(Vec3 centre, Vec3 half) { box(centre - half, centre + half); }

  // A cone frustum along a -> b with smooth sides and optional flat caps.
  void frustum(Vec3 a, Vec3 b, float ra, float rb, int seg, bool capA, bool capB) {
    const Vec3 axis = b - a;
    const float len = glm::length(axis);
    if (len <= 0) return;
    const Vec3 d = axis / len;
    const Vec3 ref = std::abs(d.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 u = glm::normalize(glm::cross(d, ref));
    const Vec3 v = glm::cross(d, u);
    std::vector<std::uint32_t> ia, ib;
    for (int i = 0; i <= seg; ++i) {
      const float t = 2.0f * kPi * float(i) / float(seg);
      const Vec3 radial = u * std::cos(t) + v * std::sin(t);
      const Vec3 n = glm::normalize(radial * len + d * (ra - rb));
      ia.push_back(vertex(a + radial * ra, n));
      ib.push_back(vertex(b + radial * rb, n));
    }
    for (int i = 0; i < seg; ++i) {
      tri(ia[std::size_t(i)], ia[std::size_t(i + 1)], ib[std::size_t(i)]);
      tri(ia[std::size_t(i + 1)], ib[std::size_t(i + 1)], ib[std::size_t(i)]);
    }
    auto cap = [&](Vec3 c, float r, Vec3 n, bool flip) {
      const std::uint32_t ic = vertex(c, n);
      std::vector<std::uint32_t> ring;
      for (int i = 0; i <= seg; ++i) {
        const float t = 2.0f * kPi * float(i) / float(seg);
        ring.push_back(vertex(c + (u * std::cos(t) + v * std::sin(t)) * r, n));
      }
      for (int i = 0; i < seg; ++i) {
        if (flip)
          tri(ic, ring[std::size_t(i + 1)], ring[std::size_t(i)]);
        else
          tri(ic, ring[std::size_t(i)], ring[std::size_t(i + 1)]);
      }
    };
    if (capA && ra > 0) cap(a, ra, -d, true);
    if (capB && rb > 0) cap(b, rb, d, false);
  }
  void cylinder(Vec3 a, Vec3 b, float r, int seg, bool caps = true) { frustum(a, b, r, r, seg, caps, caps); }

  // A wheel across z: tyre and rim, centred at c with its faces at c.z +- width/2.
  // Few sides: a table holds many prizes and each has four wheels.
  void wheel(Vec3 c, float r, float width, Vec3 rimColour, int seg = 10) {
    const Vec3 a = c - Vec3(0, 0, width / 2), b = c + Vec3(0, 0, width / 2);
    paint(rgb(0x262422), Material::Rubber);
    cylinder(a, b, r, seg);
    paint(rimColour, Material::Paint);
    cylinder(a - Vec3(0, 0, 0.01f), b + Vec3(0, 0, 0.01f), r * 0.58f, 8);
  }

  // An octahedron, the cheapest blob for a particle.
  void blob(Vec3 c, Vec3 half) {
    const Vec3 px = c + Vec3(half.x, 0, 0), nx = c - Vec3(half.x, 0, 0), py = c + Vec3(0, half.y, 0),
               ny = c - Vec3(0, half.y, 0), pz = c + Vec3(0, 0, half.z), nz = c - Vec3(0, 0, half.z);
    const Vec3 faces[8][3] = {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
                              {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
    for (const auto& f : faces) {
      Vec3 p0 = f[0], p1 = f[1], p2 = f[2];
      Vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
      if (glm::dot(n, (p0 + p1 + p2) / 3.0f - c) < 0) {
        std::swap(p1, p2);
        n = -n;
      }
      const std::uint32_t a = vertex(p0, n), b = vertex(p1, n), cc = vertex(p2, n);
      tri(a, b, cc);
    }
  }

  // A roof or wedge: the triangle profile (y, z) extruded along x.
  void prismX(float x0, float x1, Vec2 p0, Vec2 p1, Vec2 p2) {
    const Vec3 a0(x0, p0.x, p0.y), b0(x0, p1.x, p1.y), c0(x0, p2.x, p2.y);
    const Vec3 a1(x1, p0.x, p0.y), b1(x1, p1.x, p1.y), c1(x1, p2.x, p2.y);
    auto tri3 = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 out) {
      Vec3 n = glm::normalize(glm::cross(b - a, c - a));
      if (glm::dot(n, out) < 0) {
        std::swap(b, c);
        n = -n;
      }
      const std::uint32_t i = vertex(a, n), j = vertex(b, n), k = vertex(c, n);
      tri(i, j, k);
    };
    const Vec3 centre = (a0 + b0 + c0 + a1 + b1 + c1) / 6.0f;
    tri3(a0, b0, c0, {-1, 0, 0});
    tri3(a1, b1, c1, {1, 0, 0});
    const Vec3 e[3][2] = {{a0, b0}, {b0, c0}, {c0, a0}};
    const Vec3 f[3][2] = {{a1, b1}, {b1, c1}, {c1, a1}};
    for (int i = 0; i < 3; ++i) {
      const Vec3 mid = (e[i][0] + e[i][1] + f[i][0] + f[i][1]) / 4.0f;
      quad(e[i][0], e[i][1], f[i][1], f[i][0], glm::normalize(mid - centre));
    }
  }

 private:
  MeshData& m_;
  glm::vec4 colour_{1.0f};
  Material mat_ = Material::Paint;
  Vec2 uv_{0.0f};
};

// A model under way: its mesh and the builder that writes into it, so that
// each model starts with its name alone. The mesh is a base, built before the
// builder that holds on to it.
struct ModelMesh {
  MeshData mesh;
};
class Model : private ModelMesh, public Builder {
 public:
  explicit Model(std::string name) : Builder(ModelMesh::mesh) { mesh.name = std::move(name); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  using ModelMesh::mesh;
  MeshData done() { return std::move(mesh); }
};

}  // namespace tv::mesh
