#pragma once
// Two-dimensional drawing over the scene through Dear ImGui's draw lists, in
// the HUD's canvas units: the canvas keeps the phone's portrait proportions
// and grows with the window, and its fonts are rasterised at the window's
// scale so text stays sharp at any size.
#include <string>

#include "engine/ui.h"

struct ImDrawList;
struct ImFont;

namespace tv {

class Log;

class ImGuiLayer : public UiPainter {
 public:
  static constexpr float kCanvasWidth = 540.0f;
  static constexpr float kCanvasHeight = 960.0f;

  ImGuiLayer() = default;
  ~ImGuiLayer() override;
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  bool init(Log& log, std::string& why);
  // Window size in points and the framebuffer's in pixels.
  void beginFrame(int width, int height, int drawableWidth, int drawableHeight, float dt);
  void endFrame();
  // Window points to canvas units and back.
  Vec2 toCanvas(Vec2 window) const { return window / scale_; }
  float scale() const { return scale_; }
  bool usingFallbackFont() const { return fallback_; }

  Vec2 size() const override { return canvas_; }
  void rect(Vec2 min, Vec2 max, Colour c, float rounding) override;
  void rectGradient(Vec2 min, Vec2 max, Colour top, Colour bottom) override;
  void outline(Vec2 min, Vec2 max, Colour c, float rounding, float thickness) override;
  void circle(Vec2 centre, float radius, Colour c) override;
  void ring(Vec2 centre, float radius, Colour c, float thickness) override;
  void line(Vec2 a, Vec2 b, Colour c, float thickness) override;
  void polygon(const std::vector<Vec2>& points, Colour c) override;
  Vec2 textSize(std::string_view text, float height, bool bold) override;
  void text(Vec2 at, std::string_view text, float height, Colour c, bool bold, Align align) override;

 private:
  static constexpr int kSizes = 4;
  void buildFonts(float scale);
  ImFont* pick(float height, bool bold) const;

  Log* log_ = nullptr;
  bool started_ = false;
  bool fallback_ = false;
  std::string regularPath_, boldPath_;
  float scale_ = 1.0f;
  float fontScale_ = 0.0f;
  Vec2 canvas_{kCanvasWidth, kCanvasHeight};
  ImDrawList* list_ = nullptr;
  ImFont* regular_[kSizes] = {};
  ImFont* bold_[kSizes] = {};
};

// The first of the usual places that holds the font file, or empty.
std::string findFont(const std::string& file);

}  // namespace tv
