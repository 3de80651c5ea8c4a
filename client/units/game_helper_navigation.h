#pragma once
// The navigation-mesh and grid-path members of the scripts' GameHelper. They live with the
// unit classes, which own the grid searches, and are bound into GameHelper by the units'
// bindings. Every navigation query runs over all areas.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/vector.h"

namespace corva {

struct GameHelperNavigation {
    using Vector3 = engine::Vector3;

    // Where a line along the mesh from srcPoint toward destPoint stops; srcPoint itself when
    // the way is clear.
    static Vector3 RacastNavMesh(Vector3 srcPoint, Vector3 destPoint);
    // The two points when the line between them is clear; else the corners of a path around
    // (a partial path's corners when the target cannot be reached); none without corners.
    static std::optional<std::vector<Vector3>> CalculatePath(Vector3 sourcePoint,
                                                             Vector3 targetPoint);
    static bool SamplePosition(Vector3 source, float distance, Vector3& result);
    static bool FindClosestEdge(Vector3 source, float& result);
    static bool Raycast(Vector3 source, Vector3 target, Vector3& result);
    // The greedy grid walk and the jump point search; their lists are shared by later calls.
    static const std::vector<int>& GetAStarPath(const std::vector<int32_t>& grid, int sourceIndex,
                                                int targetIndex, int sizeX, int sizeY, int walkMask,
                                                bool straight);
    static const std::vector<int>& FindPath(const std::vector<int32_t>& grid, int width,
                                            int startIndex, int targetIndex, int walkMask,
                                            bool goStraight);
};

}  // namespace corva
