#pragma once
// Where the camera stands: from the collection side (table/layout.h says what
// it frames), as near as the window's shape allows, with the HUD's top bar and
// bottom row kept off the table. Run again whenever the window changes size.
#include "engine/camera.h"

namespace tv {

struct ViewInsets {
  float top = 118.0f;     // pixels covered by the HUD's top bar
  float bottom = 150.0f;  // and by its bottom row of pips and buttons
};

// Sets the camera's position, rotation and field of view for its viewport.
void frameTable(Camera& camera, const ViewInsets& insets = {});

}  // namespace tv
