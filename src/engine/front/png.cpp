/*
 * Turns RGB pixels into a PNG file and back, and copies the window's pixels out of GL so that they
 * can be saved. writePng builds the file in memory from chunks, lets one helper add each chunk's
 * length and checksum, then writes it beside the target and renames it. readPng walks the same
 * chunks, joins the compressed data, inflates it once and strips the filter bytes. Images run from
 * top to bottom throughout, so readBackBuffer has to flip GL's rows.
 */
#include "engine/front/png.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/front/gl.h"

namespace tv {

namespace {

// Most significant byte first, as PNG stores its numbers: 0x01020304 goes out as 1, 2, 3, 4.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The length counts the data alone, while the checksum runs over the type and the data; start is
// therefore taken after the length is out.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, std::uint32_t(crc32(0L, out.data() + start, uInt(out.size() - start))));
}

const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

}  // namespace

bool writePng(const std::string& path, const RgbImage& image, std::string& why) {
  // The exact size matters: the row loop below walks the pixels by width and height without
  // further checks.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 3) {
    why = "empty image";
    return false;
  }
  // Each row starts with filter 0 (none).
  const std::size_t rowBytes = std::size_t(image.width) * 3;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * std::size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    const auto* row = image.pixels.data() + std::size_t(y) * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  // compressBound gives the worst case to allocate; compress2 then overwrites packedSize with the
  // real length, to which the buffer is cut.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) {
    why = "compression failed";
    return false;
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> file(kSignature, kSignature + 8);
  std::vector<std::uint8_t> header;
  put32(header, std::uint32_t(image.width));
  put32(header, std::uint32_t(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  chunk(file, "IHDR", header);
  chunk(file, "IDAT", packed);
  chunk(file, "IEND", {});

  const std::string tmp = path + ".tmp";
  {
    // The stream sits in its own block so that it is closed before the rename.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()))) {
      why = "cannot write " + tmp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    why = "cannot write " + path + ": " + ec.message();
    // The reason is built first because remove reuses ec.
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<RgbImage> readPng(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return std::nullopt;
  RgbImage img;
  std::vector<std::uint8_t> packed;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t len = get32(&file[at]);
    // Twelve bytes frame the data: length, type and checksum, four each. Checking the end here
    // keeps the reads of data below inside the file.
    if (at + 12 + len > file.size()) return std::nullopt;
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const std::uint8_t* data = &file[at + 8];
    if (type == "IHDR") {
      if (len < 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return std::nullopt;
      img.width = int(get32(data));
      img.height = int(get32(data + 4));
    } else if (type == "IDAT") {
      // A PNG may split its one compressed stream over several of these chunks, so they are joined
      // before inflating.
      packed.insert(packed.end(), data, data + len);
    }
    at += 12 + len;
  }
  // Also catches a file without a header chunk, whose sizes are still 0, and bounds the allocation
  // below.
  if (img.width <= 0 || img.height <= 0 || img.width > 16384 || img.height > 16384) return std::nullopt;
  const std::size_t rowBytes = std::size_t(img.width) * 3;
  std::vector<std::uint8_t> raw((rowBytes + 1) * std::size_t(img.height));
  uLongf rawSize = uLongf(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK || rawSize != raw.size())
    return std::nullopt;
  img.pixels.resize(rowBytes * std::size_t(img.height));
  for (int y = 0; y < img.height; ++y) {
    // Only the files written above: every row unfiltered.
    if (raw[std::size_t(y) * (rowBytes + 1)] != 0) return std::nullopt;
    // With two pixels a row, rowBytes is 6 and row 1 begins at raw byte 7; its pixels start at 8,
    // after the filter byte.
    std::memcpy(&img.pixels[std::size_t(y) * rowBytes], &raw[std::size_t(y) * (rowBytes + 1) + 1], rowBytes);
  }
  return img;
}

RgbImage readBackBuffer(int width, int height) {
  RgbImage img;
  img.width = width;
  img.height = height;
  // RGBA: the one layout every ES 3.0 driver reads back.
  std::vector<std::uint8_t> upside(std::size_t(width) * std::size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upside.data());
  // GL's rows run bottom to top.
  img.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
  std::size_t o = 0;
  for (int y = 0; y < height; ++y) {
    // Output row 0 comes from GL's row height - 1.
    const std::uint8_t* row = &upside[std::size_t(height - 1 - y) * std::size_t(width) * 4];
    for (int x = 0; x < width; ++x, o += 3) std::memcpy(&img.pixels[o], row + std::size_t(x) * 4, 3);
  }
  return img;
}

}  // namespace tv
