/*
 * Draws the frame's particles in one instanced call, over a scene whose depth is already in the
 * framebuffer. `init` builds the program and ties the instance buffer's layout to a vertex array;
 * `draw` then evaluates the particles, sorts them by depth, packs them into instances and uploads
 * them. The member vectors are cleared and refilled on each draw, which saves allocating them
 * anew. Both need the GL context current.
 */
#include "engine/front/particle_pass.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "engine/front/gl.h"

namespace tv {

namespace {

// There is no vertex buffer: six vertices per instance pick their corner by gl_VertexID. For a
// streak of size 0.02 moving at 2 units a second, `reach` is 0.01 + 0.05 = 0.06 either way along
// the motion, and the half width is 0.004.
const char* kVertex = R"(
layout(location = 0) in vec4 iPosition;  // xyz, size
layout(location = 1) in vec4 iColour;
layout(location = 2) in vec4 iMotion;    // view-space motion, shape
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vUV;
out vec4 vColour;
flat out int vShape;

const vec2 kCorners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));

void main() {
  vec2 c = kCorners[gl_VertexID];
  int shape = int(iMotion.w + 0.5);
  float half_ = iPosition.w * 0.5;
  vUV = c;
  vColour = iColour;
  vShape = shape;
  if (shape == 2) {
    // A ring on the ground: the quad lies in the world's x-z plane.
    gl_Position = uProj * uView * vec4(iPosition.xyz + vec3(c.x, 0.0, c.y) * half_, 1.0);
    return;
  }
  vec4 v = uView * vec4(iPosition.xyz, 1.0);
  if (shape == 3) {
    // A streak: stretched along its motion on screen, as long as a
    // twentieth of a second of it.
    vec2 m = iMotion.xy;
    float len = length(m);
    vec2 along = len > 1e-4 ? m / len : vec2(1.0, 0.0);
    vec2 across = vec2(-along.y, along.x);
    float reach = half_ + 0.5 * len * 0.05;
    v.xy += along * c.x * reach + across * c.y * half_ * 0.4;
  } else {
    v.xy += c * half_;
  }
  gl_Position = uProj * v;
}
)";

// Shapes 1 and 2 are a soft band, brightest at 0.78 of the radius; at 0.9, d is 1 and the strength
// about 0.37. The default disc fades as (1 - r²)², so halfway out it is 0.5625.
const char* kFragment = R"(
in vec2 vUV;
in vec4 vColour;
flat in int vShape;
out vec4 fragColour;
void main() {
  float r2 = dot(vUV, vUV);
  if (r2 >= 1.0 && vShape != 4) discard;
  float a;
  if (vShape == 1 || vShape == 2) {
    float d = (sqrt(r2) - 0.78) / 0.12;
    a = exp(-d * d);
  } else if (vShape == 3) {
    float x = 1.0 - vUV.x * vUV.x, y = 1.0 - vUV.y * vUV.y;
    a = x * y * y;
  } else if (vShape == 4) {
    vec2 q = abs(vUV);
    a = max(exp(-q.x * 12.0) * (1.0 - q.y), exp(-q.y * 12.0) * (1.0 - q.x)) + exp(-r2 * 16.0);
  } else {
    a = 1.0 - r2;
    a *= a;
  }
  // Premultiplied: the alpha of additive light is 0, so it only adds.
  fragColour = vColour * a;
}
)";

}  // namespace

ParticlePass::~ParticlePass() {
  if (program_) glDeleteProgram(program_);
  if (instances_) glDeleteBuffers(1, &instances_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool ParticlePass::init(std::string& why) {
  program_ = linkShaderProgram(glslPreamble() + kVertex, glslPreamble() + kFragment, "particle", why);
  if (!program_) return false;
  viewLoc_ = glGetUniformLocation(program_, "uView");
  projLoc_ = glGetUniformLocation(program_, "uProj");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &instances_);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  for (int i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(GLuint(i));
    // Three groups of four floats at bytes 0, 16 and 32, so Instance must keep position, colour
    // and motion in that order. The divisor below advances them once per particle, not per vertex.
    glVertexAttribPointer(GLuint(i), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(std::size_t(i) * 16));
    glVertexAttribDivisor(GLuint(i), 1);
  }
  glBindVertexArray(0);
  return true;
}

int ParticlePass::draw(Particles& particles, double now, const glm::mat4& view, const glm::mat4& projection) {
  views_.clear();
  particles.evaluate(now, views_);
  if (views_.empty() || !program_) return 0;
  // Far to near by view depth, for the "over" particles; light adds in any order.
  order_.clear();
  for (std::uint32_t i = 0; i < views_.size(); ++i) {
    const glm::vec4 p = view * glm::vec4(views_[i].position, 1.0f);
    order_.emplace_back(p.z, i);
  }
  // View space looks down negative z, so ascending order puts -10 before -2, the farther first.
  // Equal depths fall back to the index, which keeps their order steady.
  std::sort(order_.begin(), order_.end());
  batch_.clear();
  // The 3 by 3 part drops the camera's translation, which must not affect a direction such as
  // motion.
  const glm::mat3 turn(view);
  for (const auto& [depth, i] : order_) {
    const ParticleView& p = views_[i];
    const float a = std::clamp(p.colour.a, 0.0f, 1.0f);
    const Vec3 m = turn * p.motion;
    Instance in{};
    in.position[0] = p.position.x;
    in.position[1] = p.position.y;
    in.position[2] = p.position.z;
    in.position[3] = p.size;
    in.colour[0] = p.colour.r * a;
    in.colour[1] = p.colour.g * a;
    in.colour[2] = p.colour.b * a;
    in.colour[3] = p.blend == ParticleBlend::Over ? a : 0.0f;
    in.motion[0] = m.x;
    in.motion[1] = m.y;
    in.motion[2] = m.z;
    in.motion[3] = float(int(p.shape));
    batch_.push_back(in);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  const std::size_t bytes = batch_.size() * sizeof(Instance);
  // At least doubling keeps regrowth rare: from 4800 bytes, a need of 4848 gives 9600.
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  // Null data asks for fresh storage, so the upload need not wait for the GPU to finish with the
  // last frame's. The buffer's name stays the same, so the vertex array remains valid.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), batch_.data());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Solids in front still hide particles, but particles leave no depth and so do not cut into one
  // another.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // One blend function serves both kinds, so they share a sorted batch: red 0.8 at alpha 0.5 adds
  // 0.4 either way, but Over also halves what lies behind.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniformMatrix4fv(viewLoc_, 1, GL_FALSE, glm::value_ptr(view));
  glUniformMatrix4fv(projLoc_, 1, GL_FALSE, glm::value_ptr(projection));
  glBindVertexArray(vao_);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(batch_.size()));
  glBindVertexArray(0);
  // The next pass finds blending and depth testing off and depth writes on; face culling stays
  // off.
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  return int(batch_.size());
}

}  // namespace tv
