#pragma once
// The screen's two sizes: the window's in points, which pointers, touches, the
// camera's rays and the HUD's canvas all use, and the drawable's in pixels,
// which frames are drawn in. On a HiDPI desktop or a phone they differ (a
// 1080x2340 drawable in a 360x780 window); input is never taken in pixels.
#include <algorithm>

#include "engine/math.h"

namespace tv {

struct ScreenMap {
  int windowWidth = 1, windowHeight = 1;
  int drawableWidth = 1, drawableHeight = 1;

  // A touch's position, 0 to 1 across the window as SDL gives it, in points.
  Vec2 fromTouch(Vec2 normalised) const {
    return Vec2(std::clamp(normalised.x, 0.0f, 1.0f) * float(windowWidth),
                std::clamp(normalised.y, 0.0f, 1.0f) * float(windowHeight));
  }
  Vec2 toTouch(Vec2 point) const {
    return Vec2(point.x / float(std::max(windowWidth, 1)), point.y / float(std::max(windowHeight, 1)));
  }
  Vec2 pixelsPerPoint() const {
    return Vec2(float(drawableWidth) / float(std::max(windowWidth, 1)),
                float(drawableHeight) / float(std::max(windowHeight, 1)));
  }
  Vec2 toDrawable(Vec2 point) const { return point * pixelsPerPoint(); }
};

}  // namespace tv
