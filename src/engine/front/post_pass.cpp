/*
 * Redirects the scene into an offscreen colour texture with a depth buffer, then draws that
 * texture to framebuffer 0 through an edge-smoothing shader. init makes the program and an empty
 * framebuffer once; a frame then calls begin, draws the scene and calls end with the same size.
 * begin allocates the attachments only when the size changes. It does not touch the viewport,
 * which the caller sets after it.
 */
#include "engine/front/post_pass.h"

#include "engine/front/gl.h"

namespace tv {

namespace {

// Needs no vertex buffer: ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), so corners at (-1,-1),
// (3,-1) and (-1,3). What is left after clipping fills the screen, with vUV from 0 to 1.
const char* kVertex = R"(
out vec2 vUV;
void main() {
  // One triangle over the whole screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The edge's direction from the four diagonal neighbours' brightness, then a
// blend of samples along it: two near ones, or four when they stay within the
// neighbourhood's range.
const char* kFragment = R"(
in vec2 vUV;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColour;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  // Unfiltered reads of the pixel and its diagonal neighbours: most pixels
  // need no more, and a software rasteriser's filtered lookups cost several
  // times as much.
  ivec2 q = ivec2(gl_FragCoord.xy);
  ivec2 hi = textureSize(uScene, 0) - 1;
  vec3 m = texelFetch(uScene, q, 0).rgb;
  float lM = luma(m);
  float lNW = luma(texelFetch(uScene, clamp(q + ivec2(-1, 1), ivec2(0), hi), 0).rgb);
  float lNE = luma(texelFetch(uScene, clamp(q + ivec2(1, 1), ivec2(0), hi), 0).rgb);
  float lSW = luma(texelFetch(uScene, clamp(q + ivec2(-1, -1), ivec2(0), hi), 0).rgb);
  float lSE = luma(texelFetch(uScene, clamp(q + ivec2(1, -1), ivec2(0), hi), 0).rgb);
  float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
  float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
  if (lMax - lMin < max(0.05, lMax * 0.125)) {
    fragColour = vec4(m, 1.0);
    return;
  }
  vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
  float reduce = max((lNW + lNE + lSW + lSE) * (0.25 / 8.0), 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
  vec3 a = 0.5 * (texture(uScene, vUV + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, vUV + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUV - dir * 0.5).rgb + texture(uScene, vUV + dir * 0.5).rgb);
  float lB = luma(b);
  fragColour = vec4(lB < lMin || lB > lMax ? a : b, 1.0);
}
)";

}  // namespace

PostPass::~PostPass() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (colour_) glDeleteTextures(1, &colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

bool PostPass::init(std::string& why) {
  program_ = linkShaderProgram(glslPreamble() + kVertex, glslPreamble() + kFragment, "anti-aliasing", why);
  if (!program_) return false;
  texelLoc_ = glGetUniformLocation(program_, "uTexel");
  glUseProgram(program_);
  // glUniform acts on the program in use, hence the bind around it; end() puts the texture on unit
  // 0 to match.
  glUniform1i(glGetUniformLocation(program_, "uScene"), 0);
  glUseProgram(0);
  // Holds no attributes, but a core profile refuses to draw without a vertex array bound.
  glGenVertexArrays(1, &vao_);
  glGenFramebuffers(1, &fbo_);
  return true;
}

void PostPass::begin(int width, int height) {
  // The stored size starts at 0 by 0, so the first call with a real size allocates.
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    if (!colour_) glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps, which this texture lacks; linear also gives the
    // shader its in-between samples along an edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!depth_) glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // A renderbuffer will do, as end() samples only the colour.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void PostPass::end(int width, int height) {
  // Leaving the scene's framebuffer comes first: sampling a texture while drawing into it is
  // undefined.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Set here because the shadow pass drawn in between leaves its own viewport.
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(program_);
  glUniform2f(texelLoc_, 1.0f / float(width), 1.0f / float(height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

}  // namespace tv
