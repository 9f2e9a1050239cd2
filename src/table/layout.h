#pragma once
// The table's geometry, written once. World units, y up, the front edge (where
// pieces are collected) towards +x, the harvester at the back towards -x.
//
// Everything that places, aims at or draws a part of the table reads it from
// here: the scene, the spawners, the meshes, the HUD's hints, autoplay and the
// tests. A new coordinate mapping gets a section of its own below, named for
// what it places.
#include "engine/math.h"

namespace tv::layout {

// ---- Table top -------------------------------------------------------------
// A shallow pile collects better than a deep one, which mostly spilled over
// the sides: the top is wide and short ahead of the harvester.
inline constexpr float kTopY = 0.0f;
inline constexpr float kBackX = -18.0f;
inline constexpr float kFrontX = 3.0f;  // the front edge
inline constexpr float kHalfWidth = 5.5f;
inline constexpr float kTopThickness = 0.5f;

// ---- Harvester (the pusher) -------------------------------------------------
// Its origin drives between the normal stroke's ends, and to the sweep's end
// on a full sweep; the blade reaches ahead of the origin, its bottom a little
// below the table top so coins cannot slip under it.
inline constexpr float kHarvesterStartX = -15.0f;
inline constexpr float kHarvesterStrokeEndX = -6.0f;
inline constexpr float kBladeReach = 2.5f;
// The full sweep's end (see "Full sweep" below).
inline constexpr float kHarvesterSweepEndX = kFrontX - kBladeReach;
inline constexpr float kBladeDepth = 0.3f;  // blade bottom below the table top

// ---- Deck scraper and rails -------------------------------------------------
// A static bar just above the blade that scrapes coins off the harvester's
// deck as it backs; rails line the harvester's channel up to the blade's
// furthest normal reach.
inline constexpr float kScraperX = -7.6f;
inline constexpr float kRailEndX = kHarvesterStrokeEndX + kBladeReach;

// ---- Side walls (MurettoS / MurettoD) ----------------------------------------
// Their inner faces stand just clear of the table's edge; the wall's object y
// is the height the rules test (GameManager's WallDown / WallUp).
inline constexpr float kWallZ = kHalfWidth + 0.25f;

// ---- Tap surface -------------------------------------------------------------
// The plane a press is aimed at, above the pile and ahead of the deck scraper.
inline constexpr float kTapY = 2.5f;
inline constexpr float kTapMinX = -7.2f;
inline constexpr float kTapMaxX = -2.0f;

// ---- Drops ---------------------------------------------------------------------
// Bought coins, showers and prizes fall at one x, just ahead of where the
// harvester's normal stroke turns back, across the middle of the table.
inline constexpr float kDropX = -5.5f;
inline constexpr float kDropY = 11.0f;
inline constexpr float kGiantDropY = 14.0f;
inline constexpr float kGiantMarkY = 2.0f;  // the giant coin's marker
inline constexpr float kDropMinZ = -3.36f;
inline constexpr float kDropMaxZ = 3.48f;

// ---- Start pile ------------------------------------------------------------------------
// Two staggered layers of resting coins ahead of the harvester, up to a coin's
// width short of the front edge.
inline constexpr float kStartPileBackX = -2.6f;
inline constexpr float kStartPileFrontX = kFrontX - 0.6f;
inline constexpr float kStartPileHalfZ = 3.6f;
inline constexpr float kStartPileSpacing = 1.02f;

// ---- Big coin drop (the watched big-drop video) -------------------------------------
// Its pieces draw their points over x -0.3 .. 16.7 and z -7 .. 7, the frame the
// drop's area was laid out in, with the front edge towards +x. They map
// linearly onto the table between the harvester's furthest normal reach and the
// front edge, kept off the open sides, so every piece lands on the table in
// front of the pusher and the pile carries it on. They are let go low: tilted
// as they are, from the other drops' height they bounce up on edge and roll off
// the open sides.
inline constexpr float kBigDropDrawMinX = -0.3f;
inline constexpr float kBigDropDrawMaxX = 16.7f;
inline constexpr float kBigDropDrawHalfZ = 7.0f;
inline constexpr float kBigDropMinX = kRailEndX + 0.5f;
inline constexpr float kBigDropMaxX = kFrontX - 0.8f;
inline constexpr float kBigDropHalfZ = kHalfWidth - 2.0f;
inline constexpr float kBigDropY = 5.0f;

inline constexpr Vec3 bigDropPoint(float drawnX, float drawnZ) {
  const float u = (drawnX - kBigDropDrawMinX) / (kBigDropDrawMaxX - kBigDropDrawMinX);
  return Vec3(kBigDropMinX + u * (kBigDropMaxX - kBigDropMinX), kBigDropY, drawnZ / kBigDropDrawHalfZ * kBigDropHalfZ);
}

// ---- Full sweep --------------------------------------------------------------
// The harvester's rules send it to x = 14 on a full sweep, the origin that
// brought the blade to the front edge of the table they were written for. Here
// the sweep's end is the origin that brings our blade to our front edge
// (kHarvesterSweepEndX above), so the blade drives everything in its path over
// the edge and stays in view; it drives there at its own speed.

// ---- Tornado's path --------------------------------------------------------------
// The tornado's rules lay its path out in the frame of the table they were
// written for: it drops at x = 0 (that table's back), lifts off from x = 19
// (past its front edge), travels no further than x = 20, and its targets
// scatter over z -8 .. 8. Along x the path is moved, not stretched, so every
// step, speed and time of it is the rules': it drops onto our harvester's
// start at the back and lifts off a unit beyond our front edge. Across, z is
// scaled so the funnel's centre stays a unit inside the sides.
inline constexpr float kTornadoDrawnLiftOffX = 19.0f;
inline constexpr float kTornadoDrawnEndX = 20.0f;
inline constexpr float kTornadoDrawnHalfZ = 8.0f;
inline constexpr float kTornadoShiftX = kFrontX + 1.0f - kTornadoDrawnLiftOffX;
inline constexpr float kTornadoHalfZ = kHalfWidth - 1.0f;
inline constexpr Vec3 tornadoPoint(float drawnX, float drawnY, float drawnZ) {
  return Vec3(drawnX + kTornadoShiftX, drawnY, drawnZ / kTornadoDrawnHalfZ * kTornadoHalfZ);
}
inline constexpr float kTornadoDropX = tornadoPoint(0.0f, 0.0f, 0.0f).x;  // where it touches down
inline constexpr float kTornadoLiftOffX = kTornadoDrawnLiftOffX + kTornadoShiftX;
inline constexpr float kTornadoEndX = kTornadoDrawnEndX + kTornadoShiftX;

// ---- The farm's ground and the car's start point -------------------------------------
// The table's cabinet stands on the farm's field. The car's rules put it back at
// (-5.95, 0.92, -50) in a scene whose ground lay at y = 0, far out on the
// table's left, and count it fallen below y = -5. Here it keeps x and its height
// above the ground, and starts at our farmyard's gate on the left, near enough
// to be seen; it falls at the same depth below our ground.
inline constexpr float kGroundY = -6.0f;
inline constexpr Vec3 kCarDrawnReset{-5.95f, 0.92f, -50.0f};
inline constexpr float kCarDrawnFallY = -5.0f;
inline constexpr float kFarmyardGateZ = -20.0f;
inline constexpr Vec3 kCarResetPoint{kCarDrawnReset.x, kGroundY + kCarDrawnReset.y, kFarmyardGateZ};
inline constexpr float kCarFallY = kGroundY + kCarDrawnFallY;

// ---- Autoplay's tap area ----------------------------------------------------------
// Inside the tap surface, kept off its borders.
inline constexpr float kAutoplayMinX = -7.0f;
inline constexpr float kAutoplayMaxX = -2.5f;
inline constexpr float kAutoplayHalfWidth = 4.8f;

// ---- Collection and loss zones ------------------------------------------------------
// Below and beyond the front edge is collected, below and beyond the sides
// (and behind the table) is lost. A coin tips over the front edge and drops
// close to it, so the collection zone reaches a little under the table; at the
// front corners the side wins. The zones reach far enough for pieces a tornado
// throws, and never overlap.
inline constexpr float kZoneTopY = -1.0f;
inline constexpr float kZoneBottomY = -9.0f;
inline constexpr float kZoneFar = 60.0f;
inline constexpr float kCollectUnderX = kFrontX - 1.0f;   // collection within the table's width
inline constexpr float kCollectCornerX = kFrontX + 0.6f;  // collection beyond it
// The falling zone (the get-all offer): as the collection zone, higher.
inline constexpr float kFallZoneTopY = -0.25f;
inline constexpr float kFallZoneBottomY = -0.95f;

// ---- HUD hints ------------------------------------------------------------------------
// Where the start tutorial points: the tap surface, the front edge where
// pieces are won and a point beyond each side where they are lost.
inline constexpr Vec3 kHintTap{(kTapMinX + kTapMaxX) / 2, kTapY, 0.0f};
inline constexpr Vec3 kHintFrontEdge{kFrontX, kTopY + 0.2f, 0.0f};
inline constexpr Vec3 kHintLossLeft{kFrontX - 3.0f, kTopY, -(kHalfWidth + 0.8f)};
inline constexpr Vec3 kHintLossRight{kFrontX - 3.0f, kTopY, kHalfWidth + 0.8f};

// ---- Camera --------------------------------------------------------------------------
// From the collection side, as a coin pusher is looked at: the front edge
// nearest the player at the bottom of the screen, the pile in the middle, the
// harvester's blade and the drop line at the top. The camera looks down at its
// pitch along -x and stands as near as it can while the view, between the
// HUD's bars, still holds the table from behind the drop line to the falls just
// over the front edge, side walls raised included (presentation/view_framing).
inline constexpr float kCameraPitchDegrees = 60.0f;
inline constexpr float kCameraFovYDegrees = 42.0f;
inline constexpr float kCameraBackX = kDropX - 3.0f;
inline constexpr float kCameraFrontX = kFrontX + 0.4f;
inline constexpr float kCameraFrontY = kTopY - 0.4f;
inline constexpr float kCameraHighY = 1.4f;  // the raised walls' tops, the harvester's blade
// The foot of the tornado's funnel where it touches down (its path below).
inline constexpr float kCameraTornadoY = 2.5f;

}  // namespace tv::layout
