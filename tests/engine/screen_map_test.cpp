// A phone's screen: a 1080x2340 drawable in a 360x780 window. Touches arrive
// 0 to 1 across the window and are taken in points; the frame is drawn in
// pixels. A tap must land on what is drawn under the finger.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/screen_map.h"

namespace tv {
namespace {

TEST(ScreenMap, TouchesArriveInPointsAndLandOnThePixelsDrawnUnderThem) {
  struct Case {
    const char* name;
    ScreenMap map;
    Vec2 touch, points, pixels;
  };
  const Case cases[] = {
      {"phone", {360, 780, 1080, 2340}, {0.5f, 0.25f}, {180, 195}, {540, 585}},
      {"phone corner", {360, 780, 1080, 2340}, {1, 1}, {360, 780}, {1080, 2340}},
      {"HiDPI desktop", {540, 960, 1080, 1920}, {0.1f, 0.9f}, {54, 864}, {108, 1728}},
      {"plain desktop", {540, 960, 540, 960}, {0.3f, 0.6f}, {162, 576}, {162, 576}},
      // Drags run off the window's edge: held to it.
      {"past the edge", {360, 780, 1080, 2340}, {-0.2f, 1.3f}, {0, 780}, {0, 2340}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec2 p = c.map.fromTouch(c.touch);
    EXPECT_NEAR(p.x, c.points.x, 1e-3f);
    EXPECT_NEAR(p.y, c.points.y, 1e-3f);
    const Vec2 px = c.map.toDrawable(p);
    EXPECT_NEAR(px.x, c.pixels.x, 1e-3f);
    EXPECT_NEAR(px.y, c.pixels.y, 1e-3f);
    const Vec2 back = c.map.toTouch(p);
    EXPECT_NEAR(back.x, std::clamp(c.touch.x, 0.0f, 1.0f), 1e-6f);
    EXPECT_NEAR(back.y, std::clamp(c.touch.y, 0.0f, 1.0f), 1e-6f);
  }
}

// The camera's viewport is the window in points while the frame is drawn in
// pixels: the ray through a point must be the ray through its pixels, so the
// tap drops its coin where the player sees the finger.
TEST(ScreenMap, TheRayThroughAPointIsTheRayThroughItsPixels) {
  const ScreenMap phone{360, 780, 1080, 2340};
  Camera points, pixels;
  points.lookAt(Vec3(-12, 9, 0), Vec3(-3, 0, 0));
  pixels.lookAt(Vec3(-12, 9, 0), Vec3(-3, 0, 0));
  points.viewportWidth = phone.windowWidth;
  points.viewportHeight = phone.windowHeight;
  pixels.viewportWidth = phone.drawableWidth;
  pixels.viewportHeight = phone.drawableHeight;
  for (const Vec2 touch : {Vec2(0.5f, 0.5f), Vec2(0.1f, 0.8f), Vec2(0.93f, 0.05f)}) {
    const Vec2 p = phone.fromTouch(touch);
    const Ray a = points.screenPointToRay(p);
    const Ray b = pixels.screenPointToRay(phone.toDrawable(p));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(a.origin[i], b.origin[i], 1e-4f);
      EXPECT_NEAR(a.direction[i], b.direction[i], 1e-5f);
    }
    // And what lies along it is drawn back at the same pixels.
    const Vec3 seen = pixels.worldToScreen(b.origin + b.direction * 10.0f);
    EXPECT_NEAR(seen.x, phone.toDrawable(p).x, 0.05f);
    EXPECT_NEAR(seen.y, phone.toDrawable(p).y, 0.05f);
  }
}

}  // namespace
}  // namespace tv
