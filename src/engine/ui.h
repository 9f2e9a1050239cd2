#pragma once
// The engine's UI elements, as plain data that the game's components own and
// set: what is shown, which artwork an image carries, a label's text and
// colour, a slider's value, a rectangle's size. Nothing here draws: the front
// end paints these elements through `UiPainter`, so the HUD's rules run and
// are tested without a window.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace tv {

class Reflector;

struct Colour {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// A piece of artwork, known by its name ("MenuITA", "SShower"). Panels whose
// wording was artwork are painted in code from this name.
struct Sprite {
  std::string name;
};

// A UI scene object: a panel, badge or banner that is shown or hidden.
class UiObject {
 public:
  bool shown = false;

  void show() { shown = true; }
  void hide() { shown = false; }
  bool showing() const { return shown; }
  void setActive(bool on) { shown = on; }
};

// An image; its scene object is what opens and closes.
class Image : public UiObject {
 public:
  std::string sprite;  // name of the artwork it shows, empty for none
  void setSprite(const Sprite& s) { sprite = s.name; }
};

class TextLabel : public UiObject {
 public:
  std::string text;
  Colour colour{0.0f, 0.0f, 0.0f, 1.0f};
  TextLabel() { shown = true; }
};

class Slider : public UiObject {
 public:
  float value = 0.0f;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  Slider() { shown = true; }
  void set(float v) { value = v < minValue ? minValue : (v > maxValue ? maxValue : v); }
};

class UiRect : public UiObject {
 public:
  Vec2 size{0.0f};
  UiRect() { shown = true; }
};

// Console names for UI elements: a label reads as its text (NAME.alpha is its
// colour's alpha), anything else as its shown flag (an image's artwork as NAME.sprite).
void reflectUi(Reflector& r, const char* name, UiObject& o);
void reflectUi(Reflector& r, const char* name, Image& o);
void reflectUi(Reflector& r, const char* name, TextLabel& o);
void reflectUi(Reflector& r, const char* name, Slider& o);
void reflectUi(Reflector& r, const char* name, UiRect& o);

// Two-dimensional drawing on the window, in canvas units: the canvas keeps
// the phone's portrait proportions (540 units across at the default size) and
// grows with the window; origin top left.
// The corner radius, in pixels, that a filled or outlined rectangle of this
// size in pixels is drawn with: none below a pixel, never more than half its
// shorter side less a pixel. The drawing library divides by a corner's
// segment count, which is 0 for a radius that rounds to nothing, so a small
// window would otherwise crash the HUD.
float drawableRounding(float width, float height, float rounding);
// A circle's radius in pixels, at least one pixel (the same division).
float drawableRadius(float radius);

class UiPainter {
 public:
  enum class Align { Left, Centre, Right };
  virtual ~UiPainter() = default;
  virtual Vec2 size() const = 0;
  virtual void rect(Vec2 min, Vec2 max, Colour c, float rounding = 0.0f) = 0;
  virtual void rectGradient(Vec2 min, Vec2 max, Colour top, Colour bottom) = 0;
  virtual void outline(Vec2 min, Vec2 max, Colour c, float rounding, float thickness) = 0;
  virtual void circle(Vec2 centre, float radius, Colour c) = 0;
  virtual void ring(Vec2 centre, float radius, Colour c, float thickness) = 0;
  virtual void line(Vec2 a, Vec2 b, Colour c, float thickness) = 0;
  // A convex polygon, points in either winding.
  virtual void polygon(const std::vector<Vec2>& points, Colour c) = 0;
  virtual Vec2 textSize(std::string_view text, float height, bool bold = false) = 0;
  // `at` is the top of the text; Align picks which of its ends lies at at.x.
  virtual void text(Vec2 at, std::string_view text, float height, Colour c, bool bold = false,
                    Align align = Align::Left) = 0;
};

}  // namespace tv
