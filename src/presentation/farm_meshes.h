#pragma once
// The farm around the table, generated in code like the rest of the models:
// the ground with its fields and farmyard, the road, the barn, the silo,
// fences and trees, the windmill's tower, head and blades, the car and the
// winter and Christmas decorations (the snowfalls are particles). Each is one
// geometry of one material, drawn with one instanced call, and none casts a
// shadow, so the farm adds a few draw calls and nothing to the shadow map.
#include <vector>

#include "presentation/meshes.h"

namespace tv {

// Mesh names: "farm_ground", "farm", "windmill_head", "windmill_blades", "farm_car",
// "farm_winter", "farm_christmas".
std::vector<MeshData> farmMeshes();

}  // namespace tv
