#include "world/mulino_a_vento.h"

#include "engine/engine.h"

namespace tv {

namespace {
// The head turns back once the y of its local rotation passes these: about
// -47 and +54 degrees for a head that only turns about its vertical axis.
constexpr float kSwingBackFromBelow = -0.4f;
constexpr float kSwingBackFromAbove = 0.45f;
constexpr float kSwingShare = 0.25f;  // of the wind speed
}  // namespace

void MulinoAVento::onStep(float dt) {
  if (Pale) Pale->rotate(Vec3(0, 0, -WindSpeed * dt), Space::Self);
  SpeedChange(dt);
  DirectionChange(dt);
  if (Wind) swingHead(dt);
}

void MulinoAVento::SpeedChange(float dt) {
  SpeedChangeTime2 -= dt;
  if (SpeedChangeTime2 > 0) return;
  SpeedChangeTime2 = SpeedChangeTime;
  WindSpeed = engine().random().rangeFloat(0.0f, WindMaxSpeed);
  Wind = WindSpeed > 0;
}

void MulinoAVento::DirectionChange(float dt) {
  AstaDirectionChangeTime -= dt;
  if (AstaDirectionChangeTime > 0) return;
  Random& r = engine().random();
  AstaDirectionChangeTime = float(r.range(5, 44));
  AstaDirection = r.range(0, 1) == 1;
}

void MulinoAVento::swingHead(float dt) {
  if (!Asta) return;
  AstaF = Asta->localRotation().y;
  if (AstaF <= kSwingBackFromBelow)
    AstaDirection = true;
  else if (AstaF >= kSwingBackFromAbove)
    AstaDirection = false;
  const float turn = WindSpeed * kSwingShare * dt;
  Asta->rotate(Vec3(0, AstaDirection ? turn : -turn, 0), Space::Self);
}

}  // namespace tv
