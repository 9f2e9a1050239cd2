/*
 * Paints the icon from back to front in coordinates relative to the centre and scaled by the
 * radius, with smaller y higher up, so that it keeps its shape at any size.
 */
#include "presentation/tornado_icon.h"

#include <cmath>
#include <vector>

namespace tv {

void paintTornadoIcon(UiPainter& p, Vec2 c, float r) {
  const Colour body{0.55f, 0.52f, 0.68f, 1.0f}, dark{0.36f, 0.33f, 0.48f, 1.0f}, wind{1.0f, 1.0f, 1.0f, 0.85f};
  const Colour dust{0.72f, 0.6f, 0.42f, 1.0f};
  // The funnel in slices, each a little narrower and further to one side.
  const int n = 7;
  for (int i = 0; i < n; ++i) {
    const float t0 = float(i) / n, t1 = float(i + 1) / n;
    // The half-width shrinks from 0.82 at the top to 0.10 at the tip. Neighbouring slices share an
    // edge, because one's t1 is the next one's t0.
    auto half = [](float t) { return 0.82f - 0.72f * t; };
    auto lean = [](float t) { return 0.22f * std::sin(t * 2.6f); };
    const float y0 = -0.78f + 1.42f * t0, y1 = -0.78f + 1.42f * t1;
    const std::vector<Vec2> slice{c + r * Vec2(lean(t0) - half(t0), y0), c + r * Vec2(lean(t0) + half(t0), y0),
                                  c + r * Vec2(lean(t1) + half(t1), y1), c + r * Vec2(lean(t1) - half(t1), y1)};
    p.polygon(slice, i % 2 ? dark : body);
  }
  // Streaks of wind across it, slanting.
  for (int i = 0; i < 3; ++i) {
    const float y = -0.55f + 0.42f * float(i), w = 0.62f - 0.16f * float(i);
    // The minimum width keeps streaks visible on small icons: a radius of 10 would give 0.9, so
    // 1.5 is used.
    p.line(c + r * Vec2(-w, y + 0.08f), c + r * Vec2(w * 0.6f, y - 0.06f), wind, std::max(1.5f, r * 0.09f));
  }
  p.circle(c + r * Vec2(-0.02f, 0.72f), r * 0.2f, dust);
  p.circle(c + r * Vec2(0.2f, 0.76f), r * 0.14f, dust);
}

}  // namespace tv
