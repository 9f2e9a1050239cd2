/*
 * Registers the parts of UI elements under console names, and limits corner and circle radii to
 * sizes that can be drawn. The suffixed names are temporary strings, which is enough because the
 * table copies them.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect.h"

namespace tv {

void reflectUi(Reflector& r, const char* name, UiObject& o) {
  r.field(name, o.shown);
}

void reflectUi(Reflector& r, const char* name, Image& o) {
  r.field(name, o.shown);
  r.field((std::string(name) + ".sprite").c_str(), o.sprite);
}

void reflectUi(Reflector& r, const char* name, TextLabel& o) {
  r.field(name, o.text);
  r.field((std::string(name) + ".alpha").c_str(), o.colour.a);
  r.field((std::string(name) + ".shown").c_str(), o.shown);
}

void reflectUi(Reflector& r, const char* name, Slider& o) {
  r.field(name, o.value);
  r.field((std::string(name) + ".shown").c_str(), o.shown);
}

// The bare name is the width.
void reflectUi(Reflector& r, const char* name, UiRect& o) {
  r.field(name, o.size.x);
  r.field((std::string(name) + ".height").c_str(), o.size.y);
}

float drawableRounding(float width, float height, float rounding) {
  // Written as a negation so that NaN also gives 0.
  if (!(rounding >= 1.0f)) return 0.0f;
  // abs allows for corners given in reverse. A 10 by 6 rectangle allows 2; a 4 by 3 one allows
  // 0.5, so it gets square corners.
  const float most = std::min(std::abs(width), std::abs(height)) * 0.5f - 1.0f;
  return most >= 1.0f ? std::min(rounding, most) : 0.0f;
}

float drawableRadius(float radius) {
  return radius >= 1.0f ? radius : 1.0f;
}

}  // namespace tv
