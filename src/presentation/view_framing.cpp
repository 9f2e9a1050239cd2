#include "presentation/view_framing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "table/layout.h"

namespace tv {

namespace {

std::vector<Vec3> framedPoints() {
  namespace L = layout;
  std::vector<Vec3> pts;
  for (float z : {-L::kWallZ, L::kWallZ}) {
    pts.emplace_back(L::kCameraBackX, L::kTopY, z);
    pts.emplace_back(L::kCameraBackX, L::kCameraHighY, z);
    pts.emplace_back(L::kFrontX, L::kCameraHighY, z);
    pts.emplace_back(L::kCameraFrontX, L::kCameraFrontY, z);
  }
  // Where the tornado touches down, far back at the harvester's start: the
  // foot of its funnel stays in view.
  for (float z : {-L::kTornadoHalfZ, L::kTornadoHalfZ}) pts.emplace_back(L::kTornadoDropX, L::kCameraTornadoY, z);
  return pts;
}

// Does every point land inside the part of the viewport the HUD leaves free?
bool fits(const Camera& c, const std::vector<Vec3>& pts, const ViewInsets& in) {
  const float w = float(c.viewportWidth), h = float(c.viewportHeight);
  for (const Vec3& p : pts) {
    const Vec3 s = c.worldToScreen(p);
    if (s.z <= 0 || s.x < 0 || s.x > w || s.y < in.top || s.y > h - in.bottom) return false;
  }
  return true;
}

Vec3 direction(float degrees) {
  const float a = glm::radians(degrees);
  return Vec3(std::cos(a), std::sin(a), 0.0f);
}

// The eye stands over the aim at the table's pitch; it looks `tilt` degrees
// less steeply down than that.
void place(Camera& c, float aimX, float distance, float tilt) {
  const Vec3 eye = Vec3(aimX, layout::kTopY, 0.0f) + direction(layout::kCameraPitchDegrees) * distance;
  c.lookAt(eye, eye - direction(layout::kCameraPitchDegrees - tilt));
}

struct Framing {
  float aimX = 0.0f, distance = 1e9f, tilt = 0.0f;
};

// The nearest framing for one tilt, over the aims along the table.
Framing nearest(Camera& c, const std::vector<Vec3>& pts, const ViewInsets& in, float tilt) {
  Framing best;
  for (float x = layout::kCameraBackX; x <= layout::kFrontX + 2.0f; x += 0.5f) {
    float lo = 2.0f, hi = std::min(best.distance, 200.0f);
    place(c, x, hi, tilt);
    if (!fits(c, pts, in)) continue;
    for (int i = 0; i < 20; ++i) {
      const float mid = (lo + hi) / 2;
      place(c, x, mid, tilt);
      (fits(c, pts, in) ? hi : lo) = mid;
    }
    if (hi < best.distance) best = Framing{x, hi, tilt};
  }
  return best;
}

}  // namespace

void frameTable(Camera& c, const ViewInsets& insets) {
  c.fovYDegrees = layout::kCameraFovYDegrees;
  const std::vector<Vec3> pts = framedPoints();
  // A HUD taller than the window leaves no room: frame the whole window then.
  ViewInsets in = insets;
  if (in.top + in.bottom > 0.6f * float(c.viewportHeight)) in = ViewInsets{0.0f, 0.0f};
  // Where the window is taller than the table needs (portrait), the slack
  // goes above it: the camera looks up a little, so the front edge comes down
  // towards the HUD's bottom row, nearest the player, and more of the
  // harvester and the farm shows at the top; the table shrinks two percent
  // at most for it.
  const Vec3 front(layout::kFrontX, layout::kTopY, 0.0f);
  const Framing straight = nearest(c, pts, in, 0.0f);
  Framing chosen = straight;
  float lowest = -1.0f;
  for (float tilt = 0.0f; tilt <= 16.0f; tilt += 1.0f) {
    const Framing f = tilt == 0.0f ? straight : nearest(c, pts, in, tilt);
    if (f.distance > straight.distance * 1.02f) continue;
    place(c, f.aimX, f.distance, f.tilt);
    const float y = c.worldToScreen(front).y;
    if (y > lowest) {
      lowest = y;
      chosen = f;
    }
  }
  place(c, chosen.aimX, chosen.distance < 1e8f ? chosen.distance : 40.0f, chosen.tilt);
}

}  // namespace tv
