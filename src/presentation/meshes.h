#pragma once
// Every model of the game, generated in code: the table, harvester, walls,
// coins, the six prizes, the tornado and the lightning. The renderer uploads
// these once and draws each geometry with one instanced call; a scene object
// names what it looks like in `visual.mesh`, and `look` turns that name into a
// geometry with its tint, finish and face mark.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "table/layout.h"

namespace tv {

// Shading recipes the renderer's fragment shader knows.
enum class Material : int {
  Paint = 0,     // painted or plastic: vertex colour, soft highlight
  Metal = 1,     // polished metal: tinted reflection of the sky
  Wood = 2,      // planks with grain, along local x
  Emissive = 3,  // lamps, the bolt: unlit and bright
  CoinFace = 4,  // coin face: raised rim and embossed mark
  CoinEdge = 5,  // coin edge: reeding
  Grass = 6,
  Glass = 7,
  Rubber = 8,
  Dust = 9,    // the tornado's particles, turned by the shader
  Spark = 10,  // burst particles flying out with the object's age (colour.a: growth)
  Brick = 11,
  Straw = 12,
};

struct MeshVertex {
  Vec3 position{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec4 colour{1.0f};  // a = 1 where a prize's tier finish replaces the paint
  Vec2 uv{0.0f};           // coin faces: decal coordinates; particles: (spin, phase)
  float material = 0.0f;
};

struct MeshData {
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  // The indices drawn on screen, from the first; 0 for all of them.
  std::uint32_t drawCount = 0;
  // The indices drawn into the shadow map: a cheaper outline of the same shape.
  std::uint32_t shadowFirst = 0;
  std::uint32_t shadowCount = 0;
  bool castsShadow = true;
  bool twoSided = false;  // flat effects seen from both sides
  // Large on screen and of several materials: drawn one material at a time,
  // so that no pixel pays for the shading of materials it does not have.
  bool drawPerMaterial = false;
  // The visual.scale at which the mesh shows as built (boxes of the scene
  // carry their full size in their scale).
  Vec3 nominal{1.0f};
};

// How a visual.mesh name is drawn.
struct Look {
  int geometry = -1;
  glm::vec4 tint{1.0f};
  float decal = -1.0f;      // face-mark layer of a coin, -1 none
  bool tierFinish = false;  // visual.param 2 silver, 3 gold
};

// Coin face marks: one square greyscale layer per mark, 1 = raised.
struct DecalSet {
  int size = 128;
  int layers = 0;
  std::vector<std::uint8_t> pixels;  // layer after layer, row after row
  float at(int layer, int x, int y) const { return pixels[std::size_t((layer * size + y) * size + x)] / 255.0f; }
};

// Where the table lies; the scene's own by default.
struct TableShape {
  float backX = layout::kBackX;
  float frontX = layout::kFrontX;
  float halfWidth = layout::kHalfWidth;
  float topY = layout::kTopY;
};

class MeshLibrary {
 public:
  explicit MeshLibrary(const TableShape& shape = {});
  const std::vector<MeshData>& meshes() const { return meshes_; }
  // Null for a name the library does not know.
  const Look* look(std::string_view meshName) const;
  const DecalSet& decals() const { return decals_; }
  int geometryIndex(std::string_view name) const;

 private:
  int add(MeshData m);
  void addLook(std::string name, Look l) { looks_.emplace(std::move(name), l); }
  std::vector<MeshData> meshes_;
  std::unordered_map<std::string, Look> looks_;
  DecalSet decals_;
};

// Face-mark layers by coin, in the order the decal set holds them.
enum CoinMark : int {
  kMarkWheat = 0,
  kMarkShower,
  kMarkStar,
  kMarkBurst,
  kMarkHarvester,
  kMarkBricks,
  kMarkGift,
  kMarkTornado,
  kMark5,
  kMark10,
  kMark20,
  kMark50,
  kMark100,
  kMarkCount
};

DecalSet makeCoinMarks(int size);

}  // namespace tv
