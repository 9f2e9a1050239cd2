#pragma once
// The game's version, written once: the project() line of CMakeLists.txt,
// which passes it to the compiler as TILLVANE_VERSION.
#include <string_view>

namespace tv {

#ifndef TILLVANE_VERSION
#error "TILLVANE_VERSION comes from the build (CMakeLists.txt)"
#endif

inline constexpr std::string_view kGameVersion = TILLVANE_VERSION;  // "major.minor.patch"

// Major and minor as one number (0.8 for "0.8.0"), the form the game shows
// and saves.
constexpr float versionNumber(std::string_view v) {
  double major = 0, minor = 0, scale = 1;
  std::size_t i = 0;
  for (; i < v.size() && v[i] != '.'; ++i) major = major * 10 + (v[i] - '0');
  for (++i; i < v.size() && v[i] != '.'; ++i) {
    minor = minor * 10 + (v[i] - '0');
    scale *= 10;
  }
  return static_cast<float>(major + minor / scale);
}
inline constexpr float kGameVersionNumber = versionNumber(kGameVersion);

}  // namespace tv
