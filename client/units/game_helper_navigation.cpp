/*
 * Forwards the scripts' navigation calls to the engine's navigation mesh and to the two grid
 * searches, keeping no state of its own. The mesh queries unpack a hit record into a plain point
 * or distance. The grid searches return references to lists that the next search overwrites, so a
 * caller copies a path it wants to keep.
 */
#include "client/units/game_helper_navigation.h"

#include "client/units/astar.h"
#include "client/units/jps.h"
#include "engine/nav/nav_mesh.h"

namespace corva {

engine::Vector3 GameHelperNavigation::RacastNavMesh(engine::Vector3 srcPoint,
                                                    engine::Vector3 destPoint) {
    engine::NavMeshHit hit;
    // Raycast returns true when something stops the line, so true means blocked and false means
    // clear.
    if (engine::NavMesh::Raycast(srcPoint, destPoint, hit, engine::NavMesh::AllAreas))
        return hit.position;
    return srcPoint;
}

std::optional<std::vector<engine::Vector3>> GameHelperNavigation::CalculatePath(
    engine::Vector3 sourcePoint, engine::Vector3 targetPoint) {
    engine::NavMeshHit hit;
    // A clear line skips the path search and gives exactly two points.
    if (!engine::NavMesh::Raycast(sourcePoint, targetPoint, hit, engine::NavMesh::AllAreas))
        return std::vector<engine::Vector3>{sourcePoint, targetPoint};
    engine::NavMeshPath path;
    engine::NavMesh::CalculatePath(sourcePoint, targetPoint, engine::NavMesh::AllAreas, path);
    // The corners alone decide the result, so a path that stops short of the target is still
    // returned.
    if (path.corners.empty()) return std::nullopt;
    return path.corners;
}

bool GameHelperNavigation::SamplePosition(engine::Vector3 source, float distance,
                                          engine::Vector3& result) {
    engine::NavMeshHit hit;
    const bool found =
        engine::NavMesh::SamplePosition(source, hit, distance, engine::NavMesh::AllAreas);
    // Written even when nothing was found, so callers must check the return value before using
    // result.
    result = hit.position;
    return found;
}

bool GameHelperNavigation::FindClosestEdge(engine::Vector3 source, float& result) {
    engine::NavMeshHit hit;
    const bool found = engine::NavMesh::FindClosestEdge(source, hit, engine::NavMesh::AllAreas);
    result = hit.distance;
    return found;
}

// Returns true when the line is stopped before target, not when target is reached.
bool GameHelperNavigation::Raycast(engine::Vector3 source, engine::Vector3 target,
                                   engine::Vector3& result) {
    engine::NavMeshHit hit;
    const bool stopped = engine::NavMesh::Raycast(source, target, hit, engine::NavMesh::AllAreas);
    result = hit.position;
    return stopped;
}

const std::vector<int>& GameHelperNavigation::GetAStarPath(const std::vector<int32_t>& grid,
                                                           int sourceIndex, int targetIndex,
                                                           int sizeX, int sizeY, int walkMask,
                                                           bool straight) {
    return AStar::GetPath(grid, sourceIndex, targetIndex, static_cast<float>(sizeX),
                          static_cast<float>(sizeY), walkMask, straight);
}

// The row count comes from the grid size: 14 cells at width 4 make 3 rows, and the last 2 cells
// are out of bounds. An index outside the rows is logged and gives an empty list, as does a width
// of 1 or less.
const std::vector<int>& GameHelperNavigation::FindPath(const std::vector<int32_t>& grid, int width,
                                                       int startIndex, int targetIndex,
                                                       int walkMask, bool goStraight) {
    return JPS::SearchPath(grid, width, startIndex, targetIndex, walkMask, goStraight);
}

}  // namespace corva
