#pragma once
// Looking at a screenshot: a pixel's colour, and how many pixels of a box
// pass a test, for the window tests that tell a panel, a light or an effect
// by its colours.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "engine/front/png.h"

namespace tv::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  static Rgb hex(int rgb) { return {rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255}; }
  // The sum of the channels' differences.
  int distance(Rgb o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

inline Rgb pixel(const RgbImage& img, int x, int y) {
  const std::size_t i = (std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 3;
  return {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2]};
}

// [x0, x1) x [y0, y1); the whole image by default.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
};

struct PixelCount {
  int kept = 0, all = 0;
  double share() const { return all ? double(kept) / all : 0.0; }
};

// The pixels of the box (inside the image), every `step`th across and down,
// that `keep` takes.
template <class Keep>
PixelCount countPixels(const RgbImage& img, Keep keep, PixelBox box = {}, int step = 1) {
  PixelCount n;
  for (int y = std::max(0, box.y0); y < std::min(img.height, box.y1); y += step)
    for (int x = std::max(0, box.x0); x < std::min(img.width, box.x1); x += step) {
      n.kept += keep(pixel(img, x, y)) ? 1 : 0;
      ++n.all;
    }
  return n;
}

}  // namespace tv::test
