#pragma once
// PNG files of 8-bit RGB pixels: screenshots out, and back in for tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tv {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

// Writes through a temporary file; false (and the reason) when it cannot.
bool writePng(const std::string& path, const RgbImage& image, std::string& why);
// Reads the 8-bit RGB, non-interlaced files writePng makes; nullopt otherwise.
std::optional<RgbImage> readPng(const std::string& path);

// The current framebuffer's back buffer as an image (call before the swap).
RgbImage readBackBuffer(int width, int height);

}  // namespace tv
