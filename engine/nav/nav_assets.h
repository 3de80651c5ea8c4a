#pragma once
// Navigation meshes stored in bundles, built when the bundle's asset loads.
//
// "NavMeshData" fields:
//   "vertices": [[x, y, z], ...], "triangles": [i, ...] (three vertex indices a triangle),
//   "areas": [a, ...] (one 0..15 a triangle; absent: area 0),
//   "settings": {"agentRadius", "agentHeight", "agentSlope", "agentClimb", "cellSize",
//                "cellHeight"} (each optional)

namespace engine {

// Adds the kind to the bundle loader; once.
void RegisterNavAssetKinds();

}  // namespace engine
