#pragma once
// The draw tables of the spawners, apart so they can be checked value by value.
namespace tv {

// Template of the special coin that replaces a converted coin, for f in 0 to 49.
const char* conversionTemplate(int f);
// Prize tier 1 to 3 of a prize drop for the draw a in 0 to 100 and the plow level.
int prizeTierFor(int a, int plowLevel);
// Level-up reward type 0 to 5 for the draw r in 1 to 16.
int rewardTypeFor(int r);

}  // namespace tv
