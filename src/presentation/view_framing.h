#pragma once
// Where the camera stands: from the collection side (table/layout.h says what
// it frames), as near as the window's shape allows, with the HUD's top bar and
// bottom row kept off the table. Run again whenever the window changes size.
#include "engine/camera.h"

namespace tv {

struct ViewInsets {
  float top = 118.0f;  // pixels covered by the HUD's top bar
  // And by its bottom row of pips and buttons with the ad banner's strip
  // below them, whether or not one shows, so the view never jumps.
  float bottom = 214.0f;
};

// Sets the camera's position, rotation and field of view for its viewport.
void frameTable(Camera& camera, const ViewInsets& insets = {});

}  // namespace tv
