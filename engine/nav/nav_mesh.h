#pragma once
// Navigation meshes: built from triangle soups (Recast voxelises the walkable surface and
// erodes it by the agent radius) and queried through Detour. Areas 0..15 of the triangles
// become bits of the area masks the queries take (-1: every area). The queries run over the
// meshes added with NavMesh::AddNavMeshData, the most recently added first. Main thread only.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/vector.h"

class dtNavMeshQuery;

namespace engine {

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentSlope = 45.0f;  // degrees
    float agentClimb = 0.4f;
    float cellSize = 0.1666667f;  // a third of the radius
    float cellHeight = 0.1f;
};

struct NavMeshBuildSource {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    std::vector<int> areas;      // per triangle, 0..15; empty: area 0
};

class NavMeshData : public Asset {
  public:
    NavMeshData();
    ~NavMeshData() override;
    std::string_view TypeName() const override { return "NavMeshData"; }

    // A mesh over the source's walkable triangles; null with an error line when the source is
    // malformed (indices, areas) or nothing walkable remains.
    static NavMeshData* Build(const NavMeshBuildSource& source,
                              const NavMeshBuildSettings& settings = {});
    // The same mesh, not yet owned by the asset store (a bundle's loader adopts it).
    static std::unique_ptr<NavMeshData> Make(const NavMeshBuildSource& source,
                                             const NavMeshBuildSettings& settings = {});

    struct Impl;
    Impl* impl() const { return impl_.get(); }
    int polygonCount() const;
    // The Detour query over this mesh (null once destroyed), for cross-checks.
    dtNavMeshQuery* detourQuery() const;

  protected:
    void OnAssetDestroyed() override;

  private:
    std::unique_ptr<Impl> impl_;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

class NavMeshPath {
  public:
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    void ClearCorners() { corners.clear(); }
};

struct NavMeshHit {
    Vector3 position;
    Vector3 normal;
    float distance = 0.0f;
    int mask = 0;  // the area bit of the polygon found
    bool hit = false;
};

struct NavMeshDataInstance {
    int id = 0;
    bool valid() const { return id != 0; }
};

namespace NavMesh {
inline constexpr int AllAreas = -1;

NavMeshDataInstance AddNavMeshData(NavMeshData* data);
void RemoveNavMeshData(NavMeshDataInstance instance);
void RemoveAllNavMeshData();

// The nearest mesh point within maxDistance of source (a sphere), for the area mask.
bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
// The corner path from the mesh point nearest `from` to the one nearest `to`, corners
// including both ends. False with PathInvalid when either end is off the mesh; a target
// that cannot be reached gives the corners toward the nearest reachable point, PathPartial.
bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
// Walks a straight line along the mesh surface from `from` toward `to`: true when it is
// stopped (hit.position is where), false when the way is clear (hit.position = `to`'s point).
bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask);
// The nearest boundary edge of the mesh to source: its point and distance.
bool FindClosestEdge(Vector3 source, NavMeshHit& hit, int areaMask);
}  // namespace NavMesh

// Drops the added meshes (state reset).
void ResetNavState();

}  // namespace engine
