#pragma once
// Where the farm around the table lies (world units, y up, the table's front
// edge towards +x): the car's loop, the windmill. The ground and the car's
// start point, mapped from the scene the car's rules were written for, are in
// the table's layout.
#include "engine/math.h"
#include "table/layout.h"

namespace tv {

struct FarmLayout {
  static constexpr float kGroundY = layout::kGroundY;
  static constexpr float kCarResetHeight = layout::kCarDrawnReset.y;
  static constexpr float kCarFallY = layout::kCarFallY;
  static constexpr float kCarResetX = layout::kCarResetPoint.x;
  static constexpr float kCarResetZ = layout::kCarResetPoint.z;
  static constexpr Vec3 carResetPoint() { return layout::kCarResetPoint; }

  // The car's loop round the table, in order (x, z on the ground): out of the
  // farmyard, round the table, and slowly back into the yard, where the last
  // waypoint puts it back at its start point.
  static constexpr int kWaypoints = 11;
  static constexpr Vec2 kWaypoint[kWaypoints] = {{-6, -13}, {8, -13},  {13, -8},   {13, 8},    {8, 13},  {-22, 13},
                                                 {-27, 8},  {-27, -8}, {-22, -13}, {-13, -13}, {-8, -17}};
  static constexpr float kRoadWidth = 3.2f;

  // The windmill's tower foot and the height of its head; its blades face the table.
  static constexpr Vec3 kWindmill{-11.0f, kGroundY, 18.0f};
  static constexpr float kWindmillHeadY = 13.5f;  // above the ground
  static constexpr float kBladeOffset = 1.9f;     // the hub ahead of the head's axis
};

}  // namespace tv
