/*
 * Serves as a `UiPainter` whose calls only record. Every `text` call appends one entry to four
 * vectors in step, so one index describes the same text in each, and shape calls just raise a
 * counter. Tests then ask by wording or by horizontal extent, which rests on the made-up but
 * repeatable metric of `textSize`.
 */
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
  std::vector<float> textHeight;
  std::vector<Align> textAlign;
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
    // Width grows by 0.55 of the height per byte, whatever the letters or weight: ten bytes at
    // height 20 measure 110 by 20.
    return Vec2(0.55f * height * float(t.size()), height);
  }
  void text(Vec2 at, std::string_view t, float height, Colour, bool, Align align) override {
    texts.emplace_back(t);
    textAt.push_back(at);
    textHeight.push_back(height);
    textAlign.push_back(align);
  }
  // Empties the four vectors together, which keeps their indexes matched; `shapes` keeps its
  // running count.
  void clear() {
    texts.clear();
    textAt.clear();
    textHeight.clear();
    textAlign.clear();
  }
  // The left and right ends of the i-th text, as textSize measures it.
  Vec2 textSpan(std::size_t i) {
    const float w = textSize(texts[i], textHeight[i], true).x;
    // With a width of 110 painted at x = 270, centred text spans 215 to 325, right-aligned 160 to
    // 270, and otherwise 270 to 380.
    const float left = textAlign[i] == Align::Centre  ? textAt[i].x - w / 2
                       : textAlign[i] == Align::Right ? textAt[i].x - w
                                                      : textAt[i].x;
    return Vec2(left, left + w);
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
