#include "table/autoplay.h"

#include "engine/engine.h"
#include "presentation/text_manager.h"
#include "services/ads.h"

namespace tv {

void Autoplay::onFrame(float dt) {
  if (!surface) return;
  wait_ -= dt;
  if (wait_ > 0) return;
  wait_ += interval;
  // A player taps the level-up tutorial away; left open it would hold the
  // controls for the rest of the run.
  if (TextManager* tm = TextManager::tm; tm && tm->TutRewardLevelUp.showing()) {
    tm->StopTutorialLevelUpReward();
    return;
  }
  if (TextManager* tm = TextManager::tm; tm && tm->AdsAsk.showing() && tm->AdsAskYes.showing()) {
    if (ads) ads->StartAdButton();
    tm->ActivateAdsMenu();
    return;
  }
  Engine& e = engine();
  const float x = e.random().rangeFloat(minX, maxX);
  const float z = e.random().rangeFloat(-halfWidth, halfWidth);
  const Vec3 screen = e.camera().worldToScreen(Vec3(x, surface->position().y, z));
  if (screen.z <= 0) return;
  e.press(Vec2(screen.x, screen.y));
  ++taps;
}

void Autoplay::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_AUTOPLAY_FIELDS);
}

}  // namespace tv
