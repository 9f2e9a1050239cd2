#pragma once
// The --autoplay player: taps the table at a steady pace, at random points
// over the drop area, through the same press path as a finger. Its draws come
// from the game's one generator, so a seed replays its taps too. It watches
// every ad it is offered, so a run covers the offers' whole cycle, and
// answers what would hold a player's taps: the tutorials with their OK, the
// review dialog with "not now".
#include "engine/component.h"
#include "engine/reflect.h"
#include "table/layout.h"

namespace tv {

class Ads;
class DesktopStoreReview;

#define TV_AUTOPLAY_FIELDS(F, M)                                                      \
  M(ObjectRef, surface, )                 /* the tap surface */                       \
  M(Ads*, ads, nullptr)                   /* offers shown are accepted through it */  \
  M(DesktopStoreReview*, review, nullptr) /* the review dialog, answered "not now" */ \
  F(float, interval, 1.2f)                /* seconds between taps */                  \
  F(float, minX, layout::kAutoplayMinX)   /* the tap area, world x and |z| */         \
  F(float, maxX, layout::kAutoplayMaxX)                                               \
  F(float, halfWidth, layout::kAutoplayHalfWidth)                                     \
  F(int, taps, 0) /* presses made */

class Autoplay : public Component {
 public:
  TV_DECLARE_FIELDS(TV_AUTOPLAY_FIELDS)

  const char* typeName() const override { return "Autoplay"; }
  void onFrame(float dt) override;
  void reflect(Reflector& r) override;

 private:
  float wait_ = 0;
};

}  // namespace tv
