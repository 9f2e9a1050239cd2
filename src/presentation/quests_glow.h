#pragma once
// Glints rising off the Quests button while the day's quests call for the
// player (DailyQuest.DqParticle): particles drawn by the renderer, set just in
// front of the camera on the rays through the button's edges, so they rise
// out from behind the HUD's button over the table.
#include "engine/math.h"

namespace tv {

class Camera;
class Particles;

class QuestsGlow {
 public:
  static constexpr double kPeriod = 0.04;  // seconds between two glints

  // `buttonMin`, `buttonMax`: the button in window pixels; `now`: game time.
  void update(Particles& particles, const Camera& camera, double now, bool on, Vec2 buttonMin, Vec2 buttonMax);

 private:
  void emit(Particles& particles, const Camera& camera, Vec2 buttonMin, Vec2 buttonMax);

  double next_ = 0;
  int beat_ = 0;
};

}  // namespace tv
