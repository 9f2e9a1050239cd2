#include "table/autoplay.h"

#include "engine/engine.h"
#include "presentation/text_manager.h"
#include "progression/prizes_info.h"
#include "services/ads.h"
#include "services/desktop_store_review.h"

namespace tv {

void Autoplay::onFrame(float dt) {
  if (!surface) return;
  wait_ -= dt;
  if (wait_ > 0) return;
  wait_ += interval;
  // A player taps the level-up tutorial away; left open it would hold the
  // controls for the rest of the run.
  TextManager* tm = TextManager::tm;
  if (tm && tm->TutRewardLevelUp.showing()) {
    tm->StopTutorialLevelUpReward();
    return;
  }
  // So would the first prize's tutorial.
  if (tm && tm->pi && tm->pi->TutPrizes.showing()) {
    tm->pi->CloseTutorialsPrizes();
    return;
  }
  // An offer waits while the review dialog is on screen.
  if (review && review->showing()) {
    review->choose(DesktopStoreReview::Choice::Postpone);
    return;
  }
  if (tm && tm->AdsAsk.showing() && tm->AdsAskYes.showing()) {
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
