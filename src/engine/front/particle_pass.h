#pragma once
// Draws the engine's particles: camera-facing quads made in the vertex shader,
// every live particle in one instanced draw, sorted far to near and blended
// with premultiplied alpha, so additive light and "over" dust share the draw.
// Reads the depth buffer of the scene drawn before it and writes none.
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/particles.h"

namespace tv {

class ParticlePass {
 public:
  ParticlePass() = default;
  ~ParticlePass();
  ParticlePass(const ParticlePass&) = delete;
  ParticlePass& operator=(const ParticlePass&) = delete;

  bool init(std::string& why);
  // Draws the particles alive at `now` into the current framebuffer; returns
  // the number drawn.
  int draw(Particles& particles, double now, const glm::mat4& view, const glm::mat4& projection);

 private:
  struct Instance {
    float position[4];  // xyz, size
    float colour[4];    // premultiplied; alpha 0 adds
    float motion[4];    // xyz in view space, shape
  };
  unsigned program_ = 0, vao_ = 0, instances_ = 0;
  int viewLoc_ = -1, projLoc_ = -1;
  std::size_t capacity_ = 0;
  std::vector<ParticleView> views_;
  std::vector<Instance> batch_;
  std::vector<std::pair<float, std::uint32_t>> order_;
};

}  // namespace tv
