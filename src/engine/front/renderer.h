#pragma once
// The scene renderer: OpenGL 3.3 core, one instanced draw per geometry (and
// one more into the shadow map of the sun), procedural materials in one
// fragment shader. Bodies are drawn between their last two physics states, so
// motion is smooth while the simulation keeps its fixed step.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/front/particle_pass.h"
#include "engine/front/post_pass.h"
#include "engine/math.h"
#include "engine/pose_track.h"
#include "presentation/meshes.h"

namespace tv {

class Engine;
class Log;

struct RenderStats {
  int drawCalls = 0;
  int instances = 0;
  long triangles = 0;
  int particles = 0;
  double cpuSeconds = 0;  // time spent in draw(), on this thread
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and uploads the meshes; false with the reason.
  bool init(const MeshLibrary& library, Log& log, std::string& why);
  // Draws the scene into the current framebuffer of the given size; alpha is
  // the fraction of the way from the last physics step to the next.
  void draw(Engine& engine, float alpha, int width, int height);
  const RenderStats& stats() const { return stats_; }
  // Smooths the scene's edges in a pass after it (where the window has no
  // multisampling of its own).
  void setAntialias(bool on) { antialias_ = on && postReady_; }
  bool antialias() const { return antialias_; }
  // Brightness of a lightning flash in this frame, 0 to 1.
  float flash() const { return flash_; }

 private:
  struct Instance {
    float row0[4], row1[4], row2[4];
    float tint[4];
    float params[4];  // finish, decal layer, visual.param, age in seconds
  };
  struct Program {
    unsigned id = 0;
    int viewProj = -1, lightVP = -1, camPos = -1, sunDir = -1, time = -1, shadow = -1, decals = -1, noise = -1;
  };
  // A run of the geometry's indices drawn with one program.
  struct Part {
    const Program* program = nullptr;
    std::uint32_t first = 0, count = 0;
  };
  struct Geometry {
    std::vector<Part> parts;
    unsigned vao = 0, vbo = 0, ibo = 0, instances = 0;
    std::uint32_t shadowFirst = 0, shadowCount = 0;
    bool castsShadow = true, twoSided = false, blended = false;
    std::size_t capacity = 0;
    std::vector<Instance> batch;
  };
  void collect(Engine& engine, float alpha);
  void upload(const Vec3& eye);
  void shadowPass(const glm::mat4& lightVP);
  void mainPass(Engine& engine, const glm::mat4& lightVP, int width, int height);
  const Program* program(const std::string& variant, std::string& why);

  const MeshLibrary* library_ = nullptr;
  Log* log_ = nullptr;
  std::vector<Geometry> geometries_;
  std::unordered_map<std::string, Program> programs_;  // by the defines of their variant
  unsigned shadowProgram_ = 0;
  unsigned shadowFbo_ = 0, shadowTex_ = 0, decalTex_ = 0, noiseTex_ = 0;
  // 27 texels a unit over the sun's box: prizes' and the harvester's shadows
  // stay crisp, and the software rasteriser fills half the texels of 1536.
  int shadowSize_ = 1024;
  bool shadowDrawn_ = false;
  bool es_ = false;  // an OpenGL ES context
  std::unordered_map<std::uint64_t, PoseTrack> tracks_;
  std::unordered_map<std::string, const Look*> lookCache_;
  std::unordered_set<std::string> unknown_;
  std::uint64_t frame_ = 0;
  float flash_ = 0;
  float time_ = 0;
  RenderStats stats_;
  std::vector<float> order_;
  std::vector<std::uint32_t> index_;
  std::vector<Instance> sorted_;
  ParticlePass particles_;
  PostPass post_;
  bool postReady_ = false, antialias_ = false;
};

}  // namespace tv
