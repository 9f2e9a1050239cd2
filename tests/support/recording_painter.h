#pragma once
// A painter that draws nothing and keeps the texts, for tests of panel wording.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui.h"

namespace tv::test {

class RecordingPainter : public UiPainter {
 public:
  Vec2 canvas{540.0f, 960.0f};
  std::vector<std::string> texts;
  std::vector<Vec2> textAt;  // where each of `texts` was painted
  int shapes = 0;

  Vec2 size() const override { return canvas; }
  void rect(Vec2, Vec2, Colour, float) override { ++shapes; }
  void rectGradient(Vec2, Vec2, Colour, Colour) override { ++shapes; }
  void outline(Vec2, Vec2, Colour, float, float) override { ++shapes; }
  void circle(Vec2, float, Colour) override { ++shapes; }
  void ring(Vec2, float, Colour, float) override { ++shapes; }
  void line(Vec2, Vec2, Colour, float) override { ++shapes; }
  void polygon(const std::vector<Vec2>&, Colour) override { ++shapes; }
  Vec2 textSize(std::string_view t, float height, bool) override {
    return Vec2(0.55f * height * float(t.size()), height);
  }
  void text(Vec2 at, std::string_view t, float, Colour, bool, Align) override {
    texts.emplace_back(t);
    textAt.push_back(at);
  }
  bool drew(std::string_view t) const {
    for (const auto& s : texts)
      if (s == t) return true;
    return false;
  }
  bool drewContaining(std::string_view part) const {
    for (const auto& s : texts)
      if (s.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace tv::test
