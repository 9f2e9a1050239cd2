#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tv {

// One table piece as the legacy single-file save held it. Only read, never written.
struct CoinList {
  std::optional<std::string> tipo;
  float pX = 0.0f;
  float pY = 0.0f;
  float pZ = 0.0f;
  float rX = 0.0f;
  float rY = 0.0f;
  float rZ = 0.0f;

  CoinList() = default;
  CoinList(std::optional<std::string> t, float px, float py, float pz, float rx, float ry, float rz)
      : tipo(std::move(t)), pX(px), pY(py), pZ(pz), rX(rx), rY(ry), rZ(rz) {}

  bool operator==(const CoinList&) const = default;
};

}  // namespace tv
