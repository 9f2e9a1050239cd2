#pragma once
// Where the farm around the table lies (world units, y up, the table's front
// edge towards +x), and the farm's positions mapped from the scene the
// scenery's rules were written for, whose ground lay at y = 0.
#include "engine/math.h"

namespace tv {

struct FarmLayout {
  static constexpr float kGroundY = -6.0f;  // the field the table's cabinet stands on
  // The car's start point and fall height keep their height above the
  // ground; the start point lies in the farmyard where the loop begins, on
  // the table's left.
  static constexpr float kCarResetHeight = 0.92f;
  static constexpr float kCarFallY = kGroundY - 5.0f;
  static constexpr float kCarResetX = -5.95f;
  static constexpr float kCarResetZ = -20.0f;
  static Vec3 carResetPoint() { return Vec3(kCarResetX, kGroundY + kCarResetHeight, kCarResetZ); }

  // The car's loop round the table, in order (x, z on the ground): out of the
  // farmyard, round the table, and slowly back into the yard, where the last
  // waypoint puts it back at its start point.
  static constexpr int kWaypoints = 11;
  static constexpr Vec2 kWaypoint[kWaypoints] = {{-6, -13}, {8, -13},  {13, -8},   {13, 8},    {8, 13},  {-22, 13},
                                                 {-27, 8}, {-27, -8}, {-22, -13}, {-13, -13}, {-8, -17}};
  static constexpr float kRoadWidth = 3.2f;

  // The windmill's tower foot and the height of its head; its blades face the table.
  static constexpr Vec3 kWindmill{-4.0f, kGroundY, 21.0f};
  static constexpr float kWindmillHeadY = 13.5f;  // above the ground
  static constexpr float kBladeOffset = 1.9f;     // the hub ahead of the head's axis
};

}  // namespace tv
