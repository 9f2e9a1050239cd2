/*
 * Draws the HUD by turning canvas units into window points and adding shapes and text to one ImGui
 * draw list. `beginFrame` derives the scale and canvas size from the window, rebuilds the fonts
 * when needed and fetches the list; the drawing methods multiply by that scale, and `endFrame`
 * renders the list and drops it. Shapes and text may therefore be drawn only between the two,
 * after a successful `init`. Measuring text needs just the fonts and the scale.
 */
#include "engine/front/imgui_layer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "engine/front/gl.h"
#include "engine/log.h"

namespace tv {

namespace {

// Font sizes, in canvas units, rasterised for each window scale.
constexpr float kFontSizes[] = {16.0f, 26.0f, 40.0f, 64.0f};

ImU32 col(Colour c) {
  // Clamping first keeps an overbright channel from spilling into its neighbour's bits: 1.5 gives
  // 255, and 0.5 rounds to 128.
  auto ch = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// Latin with the accents Italian needs, and a few symbols the HUD uses.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2022, 0x2022, 0x2190, 0x2193, 0x2605,
                           0x2606, 0x266A, 0x266B, 0x2713, 0x2716, 0};

}  // namespace

std::string findFont(const std::string& file) {
  std::vector<std::string> dirs;
  // The environment's folder comes first, so it wins over an installed copy of the same file.
  if (const char* env = std::getenv("TILLVANE_FONT_DIR")) dirs.emplace_back(env);
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  dirs.emplace_back("/usr/share/fonts/TTF");
  dirs.emplace_back("/usr/share/fonts/dejavu");
  dirs.emplace_back("/usr/local/share/fonts");
  if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.local/share/fonts");
  for (const auto& d : dirs) {
    // With an error code, a folder that is missing or cannot be read just fails to match instead
    // of throwing.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::path(d) / file;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

// Does nothing unless `init` succeeded. The GL context must still be current, since the backend
// deletes its GL objects here.
ImGuiLayer::~ImGuiLayer() {
  if (!started_) return;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}

bool ImGuiLayer::init(Log& log, std::string& why) {
  log_ = &log;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files into the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The UI's own shaders follow the context: ES 3.0 on a phone (and under
  // --gles), GL 3.3 core on a desktop.
  if (!ImGui_ImplOpenGL3_Init(glIsEs() ? "#version 300 es" : "#version 330 core")) {
    // `started_` is still false here, so the destructor will not destroy the context a second
    // time.
    ImGui::DestroyContext();
    why = "the UI renderer could not start";
    return false;
  }
  started_ = true;
  regularPath_ = findFont("DejaVuSans.ttf");
  boldPath_ = findFont("DejaVuSans-Bold.ttf");
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) {
    fallback_ = true;
    log.warning("font DejaVuSans.ttf not found (package fonts-dejavu-core); using the built-in font");
  }
  // The window's scale is not known yet; building at 1 gives `pick` real fonts, so text can be
  // measured before the first frame.
  buildFonts(1.0f);
  return true;
}

// Rasterises each size for `scale` pixels per canvas unit and replaces the whole atlas, so ImFont
// pointers from before the call are dead. It must run outside a frame, because ImGui locks the
// atlas from NewFrame to Render.
void ImGuiLayer::buildFonts(float scale) {
  ImGuiIO& io = ImGui::GetIO();
  // `fontScale_` stays 0 until a first build has finished, so until then there is no texture to
  // drop.
  if (fontScale_ > 0) ImGui_ImplOpenGL3_DestroyFontsTexture();
  io.Fonts->Clear();
  for (int i = 0; i < kSizes; ++i) {
    // At scale 1.5 the sizes become 24, 39, 60 and 96 pixels; at 0.25 the smallest would be 4 and
    // is held at 8.
    const float px = std::max(8.0f, std::round(kFontSizes[i] * scale));
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    if (fallback_) {
      cfg.SizePixels = px;
      regular_[i] = io.Fonts->AddFontDefault(&cfg);
      bold_[i] = regular_[i];
    } else {
      // ImGui keeps the pointer to the ranges, not a copy, so the array has to outlive the atlas
      // build.
      regular_[i] = io.Fonts->AddFontFromFileTTF(regularPath_.c_str(), px, &cfg, kRanges);
      bold_[i] = io.Fonts->AddFontFromFileTTF(boldPath_.c_str(), px, &cfg, kRanges);
      if (!regular_[i] || !bold_[i]) {
        // A damaged font file: fall back once, for good.
        fallback_ = true;
        log_->warning("font {} could not be read; using the built-in font", regularPath_);
        // The second call clears the half-filled atlas and, with `fallback_` set, takes the other
        // branch, so it goes no deeper.
        buildFonts(scale);
        return;
      }
    }
  }
  io.Fonts->Build();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  fontScale_ = scale;
}

void ImGuiLayer::beginFrame(int width, int height, int drawableWidth, int drawableHeight, float dt) {
  ImGuiIO& io = ImGui::GetIO();
  const float w = float(std::max(width, 1)), h = float(std::max(height, 1));
  // The tighter side sets the scale, so the canvas is never smaller than 540 by 960 and only one
  // side grows: a 1000 by 960 window has scale 1 and a canvas of 1000 by 960.
  scale_ = std::min(w / kCanvasWidth, h / kCanvasHeight);
  canvas_ = Vec2(w / scale_, h / scale_);
  // Fonts are rasterised in framebuffer pixels though drawn in points: at scale 1 with two pixels
  // to a point, this is 2.
  const float pixelScale = scale_ * float(drawableWidth) / w;
  // Re-rasterise when the window has grown or shrunk noticeably.
  if (std::abs(pixelScale - fontScale_) > 0.08f * fontScale_) buildFonts(pixelScale);
  io.DisplaySize = ImVec2(w, h);
  io.DisplayFramebufferScale = ImVec2(float(drawableWidth) / w, float(drawableHeight) / h);
  io.FontGlobalScale = 1.0f;
  // ImGui asserts on a step that is not positive once the first frame is past.
  io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  list_ = ImGui::GetForegroundDrawList();
}

void ImGuiLayer::endFrame() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  list_ = nullptr;
}

ImFont* ImGuiLayer::pick(float height, bool bold) const {
  // Takes the smallest size that is large enough, so glyphs are shrunk rather than blown up, with
  // 5% of slack: a height of 27 asks for 25.65 and gets the 26 font, while 28 asks for 26.6 and
  // gets 40. Heights beyond the largest size stretch it.
  ImFont* const* set = bold ? bold_ : regular_;
  for (int i = 0; i < kSizes; ++i)
    if (kFontSizes[i] >= height * 0.95f) return set[i];
  return set[kSizes - 1];
}

void ImGuiLayer::rect(Vec2 min, Vec2 max, Colour c, float rounding) {
  const ImVec2 a(min.x * scale_, min.y * scale_), b(max.x * scale_, max.y * scale_);
  list_->AddRectFilled(a, b, col(c), drawableRounding(b.x - a.x, b.y - a.y, rounding * scale_));
}

void ImGuiLayer::rectGradient(Vec2 min, Vec2 max, Colour top, Colour bottom) {
  list_->AddRectFilledMultiColor(ImVec2(min.x * scale_, min.y * scale_), ImVec2(max.x * scale_, max.y * scale_),
                                 col(top), col(top), col(bottom), col(bottom));
}

void ImGuiLayer::outline(Vec2 min, Vec2 max, Colour c, float rounding, float thickness) {
  const ImVec2 a(min.x * scale_, min.y * scale_), b(max.x * scale_, max.y * scale_);
  list_->AddRect(a, b, col(c), drawableRounding(b.x - a.x, b.y - a.y, rounding * scale_), 0, thickness * scale_);
}

void ImGuiLayer::circle(Vec2 centre, float radius, Colour c) {
  list_->AddCircleFilled(ImVec2(centre.x * scale_, centre.y * scale_), drawableRadius(radius * scale_), col(c));
}

void ImGuiLayer::ring(Vec2 centre, float radius, Colour c, float thickness) {
  list_->AddCircle(ImVec2(centre.x * scale_, centre.y * scale_), drawableRadius(radius * scale_), col(c), 0,
                   thickness * scale_);
}

void ImGuiLayer::line(Vec2 a, Vec2 b, Colour c, float thickness) {
  list_->AddLine(ImVec2(a.x * scale_, a.y * scale_), ImVec2(b.x * scale_, b.y * scale_), col(c), thickness * scale_);
}

// The points must outline a convex shape, in either direction; fewer than three draw nothing.
void ImGuiLayer::polygon(const std::vector<Vec2>& points, Colour c) {
  if (points.size() < 3) return;
  std::vector<ImVec2> p;
  p.reserve(points.size());
  for (const Vec2& v : points) p.emplace_back(v.x * scale_, v.y * scale_);
  // Anti-aliased filling wants clockwise points on screen (y down).
  float area = 0;
  // Twice the signed area, positive when clockwise with y down: (0,0), (1,0), (1,1) sums to 1 and
  // keeps its order.
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ImVec2& a = p[i];
    const ImVec2& b = p[(i + 1) % p.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0) std::reverse(p.begin(), p.end());
  list_->AddConvexPolyFilled(p.data(), int(p.size()), col(c));
}

Vec2 ImGuiLayer::textSize(std::string_view text, float height, bool bold) {
  ImFont* f = pick(height, bold);
  const ImVec2 s = f->CalcTextSizeA(height * scale_, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return Vec2(s.x / scale_, s.y / scale_);
}

void ImGuiLayer::text(Vec2 at, std::string_view text, float height, Colour c, bool bold, Align align) {
  ImFont* f = pick(height, bold);
  const float px = height * scale_;
  const ImVec2 s = f->CalcTextSizeA(px, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  float x = at.x * scale_;
  // With a width of 100 points and an anchor at 540, centred text starts at 490 and right-aligned
  // text at 440.
  if (align == Align::Centre) x -= s.x / 2;
  if (align == Align::Right) x -= s.x;
  list_->AddText(f, px, ImVec2(std::round(x), std::round(at.y * scale_)), col(c), text.data(),
                 text.data() + text.size());
}

}  // namespace tv
