#pragma once
// Draws the payoff's events over the table: "+N" and "+N XP" where a piece
// was collected with its coins flying into the purse, a prize's kind and
// tier, the combo building up, the level-up banner with its reward, why a tap
// dropped nothing (near the pointer), and what the purse's blinking means.
// Everything is painted through the UI painter, which batches it into the
// HUD's few draw calls.
#include "engine/math.h"
#include "engine/ui.h"

namespace tv {

class Payoff;
class GameManager;
class ScreenEffects;
class TextManager;
class Camera;
class TableEffects;

class PayoffPainter {
 public:
  struct Refs {
    const Payoff* payoff = nullptr;
    const GameManager* gm = nullptr;
    const ScreenEffects* sceff = nullptr;
    const TextManager* tm = nullptr;
    const Camera* camera = nullptr;
    const TableEffects* effects = nullptr;
  };
  explicit PayoffPainter(Refs refs) : r_(refs) {}

  // `now` is game time in seconds, the clock the events carry.
  void paint(UiPainter& p, double now);

 private:
  Vec2 toCanvas(UiPainter& p, const Vec3& world) const;
  bool italian() const;
  void popups(UiPainter& p, double now);
  void flyingCoins(UiPainter& p, double now);
  void combo(UiPainter& p, double now);
  void levelUp(UiPainter& p, double now);
  void refusals(UiPainter& p, double now);
  void purseFull(UiPainter& p, double now);
  void tornadoBanner(UiPainter& p, double now);
  bool tornadoBannerShowing(double now) const;
  // Where a banner under the HUD's event banners showing now would start.
  float hudBannersEnd() const;

  Refs r_;
  int lastCombo_ = 0;
  double comboChanged_ = -10;
};

}  // namespace tv
