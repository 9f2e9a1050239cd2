#pragma once
// Anti-aliasing for a rasteriser without multisampling to spare: the scene is
// drawn into a texture of the window's size and copied to the window through
// one full-screen pass of fast approximate anti-aliasing, which smooths the
// stair-steps along edges where the brightness jumps and leaves flat areas
// alone (they leave the shader after five unfiltered lookups).
#include <string>

namespace tv {

class PostPass {
 public:
  PostPass() = default;
  ~PostPass();
  PostPass(const PostPass&) = delete;
  PostPass& operator=(const PostPass&) = delete;

  bool init(std::string& why);
  // Points drawing at the scene's texture, sized to the window.
  void begin(int width, int height);
  // Draws the texture into the window's framebuffer, smoothed.
  void end(int width, int height);

 private:
  unsigned program_ = 0, vao_ = 0, fbo_ = 0, colour_ = 0, depth_ = 0;
  int texelLoc_ = -1;
  int width_ = 0, height_ = 0;
};

}  // namespace tv
