#pragma once
// The tornado's picture for the HUD (the next reward, its banner): a funnel
// wide at the top, bending to a thin tip on a puff of dust, with streaks of
// wind across it; nothing like the menu button's three bars.
#include "engine/math.h"
#include "engine/ui.h"

namespace tv {

void paintTornadoIcon(UiPainter& p, Vec2 centre, float radius);

}  // namespace tv
