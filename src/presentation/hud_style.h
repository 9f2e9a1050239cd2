/*
 * Colours are plain float RGBA values, and the helpers take one by value and return a changed
 * copy, so the shared constants stay as they are.
 */
#pragma once
// The HUD's colours and the prize kinds' names, shared by the painter's files.
#include "engine/ui.h"

namespace tv::hud {

inline constexpr Colour kWoodDark{0.36f, 0.21f, 0.11f, 1.0f};
inline constexpr Colour kWood{0.58f, 0.37f, 0.2f, 1.0f};
inline constexpr Colour kWoodLight{0.74f, 0.52f, 0.3f, 1.0f};
inline constexpr Colour kCream{1.0f, 0.96f, 0.86f, 1.0f};
inline constexpr Colour kInk{0.2f, 0.12f, 0.06f, 1.0f};
inline constexpr Colour kRed{0.78f, 0.2f, 0.15f, 1.0f};
inline constexpr Colour kGreen{0.27f, 0.6f, 0.22f, 1.0f};
inline constexpr Colour kGold{1.0f, 0.78f, 0.2f, 1.0f};
inline constexpr Colour kSky{0.3f, 0.58f, 0.86f, 1.0f};
inline constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Colour kShadow{0.0f, 0.0f, 0.0f, 0.35f};

// Multiplies the alpha already there instead of replacing it: kShadow with a = 0.5 ends at 0.175.
inline Colour withAlpha(Colour c, float a) {
  c.a *= a;
  return c;
}
// Alpha is kept, and channels are not clamped: kGold at f = 1.2 has red 1.2.
inline Colour shade(Colour c, float f) {
  return Colour{c.r * f, c.g * f, c.b * f, c.a};
}
// Takes 0xRRGGBB, ignores higher bits and returns an opaque colour: 0xFF8000 gives 1, 0.502, 0.
inline Colour hex(int h) {
  return Colour{float((h >> 16) & 255) / 255.0f, float((h >> 8) & 255) / 255.0f, float(h & 255) / 255.0f, 1.0f};
}

// By GameManager's kind index: tractor, car, baler, combine, barn, plow.
struct PrizeName {
  const char* it;
  const char* en;
};
// Position is the kind, so reordering entries would mislabel prizes.
inline constexpr PrizeName kPrizeNames[] = {{"Trattore", "Tractor"},     {"Auto", "Car"},     {"Imballatrice", "Baler"},
                                            {"Mietitrebbia", "Combine"}, {"Fienile", "Barn"}, {"Aratro", "Plough"}};

}  // namespace tv::hud
