/*
 * Builds navigation meshes from triangles with Recast and answers position, path, ray and edge
 * queries on them with Detour. Make runs the whole build and yields an asset holding a mesh and
 * its query object; AddNavMeshData then puts it in a shared instance list. Queries first snap
 * their starting point to the nearest polygon among the added meshes, then continue on that one
 * mesh. Areas travel as one flag bit per polygon, which the caller's area mask is tested against.
 */
#include "engine/nav/nav_mesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"

namespace engine {

namespace {

// The node pool of a path search; when it runs out, Detour returns the best partial route found so
// far.
constexpr int kQueryNodes = 4096;
// A longer route is cut here and then reported as partial, because its last polygon is not the end
// polygon.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 512;
// How far from a path's ends and the edge query's source the mesh is looked for.
constexpr float kEndExtents[3] = {1.0f, 2.0f, 1.0f};
constexpr float kWallRadius = 1000.0f;

// Makes the library's free function part of the pointer type, so every early return in Make
// releases what was allocated up to then.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

// The engine's area mask over the 16 polygon flags: bit a is area a.
dtQueryFilter Filter(int areaMask) {
    // A polygon passes when its flags share a bit with the mask: mask 5 admits areas 0 and 2, and
    // mask 0 admits nothing.
    dtQueryFilter f;
    f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xFFFF));
    f.setExcludeFlags(0);
    return f;
}

// Hands a vector to the C-style APIs as three floats, which needs x, y and z to lie next to each
// other. Make also reads the whole vertex array this way, so Vector3 must have no padding.
const float* P(const Vector3& v) {
    return &v.x;
}

}  // namespace

// The query keeps a raw pointer to the mesh. Members are destroyed in reverse order, so the query
// must stay declared after the mesh.
struct NavMeshData::Impl {
    Owned<dtNavMesh, dtFreeNavMesh> mesh;
    Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query;
    int polygons = 0;
};

NavMeshData::NavMeshData() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
NavMeshData::~NavMeshData() = default;

// A fresh Impl rather than null keeps impl() usable for instances still listed; Nearest skips them
// because their query is null.
void NavMeshData::OnAssetDestroyed() {
    impl_ = std::make_unique<Impl>();
}

dtNavMeshQuery* NavMeshData::detourQuery() const {
    return impl_->query.get();
}

int NavMeshData::polygonCount() const {
    return impl_->polygons;
}

// Ownership passes to AdoptAsset; the caller gets a plain pointer, or null when the build failed.
NavMeshData* NavMeshData::Build(const NavMeshBuildSource& source,
                                const NavMeshBuildSettings& settings) {
    std::unique_ptr<NavMeshData> made = Make(source, settings);
    return made ? static_cast<NavMeshData*>(detail::AdoptAsset(std::move(made))) : nullptr;
}

// The stages run from triangles to voxels, regions, contours, polygons and finally Detour's packed
// tile. Each needs the result of the one before, and any failure logs its reason and returns null.
std::unique_ptr<NavMeshData> NavMeshData::Make(const NavMeshBuildSource& source,
                                               const NavMeshBuildSettings& settings) {
    const int nv = static_cast<int>(source.vertices.size());
    const int nt = static_cast<int>(source.triangles.size() / 3);
    auto fail = [](const std::string& why) -> std::unique_ptr<NavMeshData> {
        Log::Error("NavMeshData.Build: " + why);
        return nullptr;
    };
    if (nt == 0 || source.triangles.size() % 3 != 0) return fail("no whole triangles");
    // With no vertices every index fails here, so the front() call below always has an element.
    for (int i : source.triangles)
        if (i < 0 || i >= nv) return fail("vertex index " + std::to_string(i) + " out of range");
    if (!source.areas.empty() && static_cast<int>(source.areas.size()) != nt)
        return fail("areas do not match the triangles");
    // Written as negations so that NaN is refused as well.
    if (!(settings.cellSize > 0.0f) || !(settings.cellHeight > 0.0f))
        return fail("cell sizes must be positive");

    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.agentSlope;
    // Recast counts in cells. Height and radius round up and climb rounds down, so the mesh never
    // promises more room than the agent needs: a radius of 0.5 with cells of 0.2 becomes 3 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
    // Border edges are split beyond 12 world units, which is 48 cells at a cell size of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Both are areas in cells: isolated regions below the first are dropped, and regions below the
    // second are merged into neighbours where possible.
    cfg.minRegionArea = 8;
    cfg.mergeRegionArea = 400;
    // Six is the most vertices Detour accepts in a polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    const float* verts = P(source.vertices.front());
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The limit is 67,108,864 columns, a square of 8192 by 8192. The product is taken in 64 bits
    // because two int sizes could overflow.
    if (cfg.width <= 0 || cfg.height <= 0 ||
        static_cast<long long>(cfg.width) * cfg.height > (1 << 26))
        return fail("the surface is empty or too large for the cell size");

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch))
        return fail("out of memory");
    std::vector<unsigned char> areas(static_cast<size_t>(nt));
    for (int t = 0; t < nt; ++t) {
        const int a = source.areas.empty() ? 0 : source.areas[t];
        if (a < 0 || a > 15) return fail("area " + std::to_string(a) + " outside 0..15");
        areas[t] = static_cast<unsigned char>(a + 1);  // Recast's 0 is "not walkable"
    }
    // This only clears triangles that are too steep and leaves the other area numbers alone. The
    // slope comes from the triangle's normal, so winding matters: a triangle facing down is
    // cleared too.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, source.triangles.data(), nt,
                               areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, source.triangles.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return fail("rasterising failed");
    // This filter makes low steps walkable again and would undo the ledge filter's work, so it has
    // to run first.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    // Eroding by the agent's radius lets later queries treat the agent as a point. Regions grow
    // from the distance field, so that must be built after the erosion and before them.
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("building the regions failed");
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("building the contours failed");
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return fail("building the polygons failed");
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    // The detail mesh adds height samples, so that points on the polygons follow the surface more
    // closely.
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *dmesh))
        return fail("building the detail mesh failed");
    if (pmesh->npolys == 0) return fail("nothing walkable");
    // Undoes the shift by one made above: stored area 3 is the caller's area 2 and gets flag 4,
    // the bit Filter tests.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_NULL_AREA
                              ? 0
                              : static_cast<unsigned short>(1u << (pmesh->areas[i] - 1));

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes these in world units, unlike the cell counts given to Recast.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("packing the mesh failed");
    Owned<dtNavMesh, dtFreeNavMesh> mesh(dtAllocNavMesh());
    // Once the tile is added the mesh owns the buffer and frees it; when init fails it is still
    // ours to free.
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("loading the mesh failed");
    }
    Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query(dtAllocNavMeshQuery());
    // The query remembers the mesh's address, which stays the same when the owning pointer is
    // moved into the asset below.
    if (dtStatusFailed(query->init(mesh.get(), kQueryNodes))) return fail("query set-up failed");

    auto out = std::make_unique<NavMeshData>();
    out->impl_->mesh = std::move(mesh);
    out->impl_->query = std::move(query);
    out->impl_->polygons = pmesh->npolys;
    return out;
}

namespace {

struct Instance {
    int id;
    Ref<NavMeshData> data;
};

// Ids count up from 1 and are not reused after a removal; only ResetNavState starts them over.
struct NavState {
    std::vector<Instance> instances;
    int nextId = 1;
};

NavState& State() {
    static NavState s;
    return s;
}

// The nearest polygon to p within the half extents, over the added meshes (the most
// recently added wins ties).
struct Found {
    dtNavMeshQuery* query = nullptr;
    const dtNavMesh* mesh = nullptr;
    dtPolyRef ref = 0;
    Vector3 point;
    float distance = FLT_MAX;
};

Found Nearest(Vector3 p, const float* extents, const dtQueryFilter& filter) {
    Found best;
    auto& list = State().instances;
    // Walking backwards with a strict comparison is what lets the newest mesh win a tie.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        NavMeshData* d = it->data.get();
        if (!d || !d->impl()->query) continue;
        dtNavMeshQuery* q = d->impl()->query.get();
        dtPolyRef ref = 0;
        Vector3 pt;
        // Detour reports success with a zero reference when nothing lies in the box, so both are
        // checked.
        if (dtStatusFailed(q->findNearestPoly(P(p), extents, &filter, &ref, &pt.x)) || !ref)
            continue;
        const float dist = Vector3::Distance(p, pt);
        if (dist < best.distance) {
            best = {q, d->impl()->mesh.get(), ref, pt, dist};
        }
    }
    return best;
}

int AreaBit(const Found& f) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(f.mesh->getTileAndPolyByRef(f.ref, &tile, &poly))) return 0;
    return poly->flags;
}

}  // namespace

namespace NavMesh {

// Adding the same data twice gives two instances, each removed by its own id.
NavMeshDataInstance AddNavMeshData(NavMeshData* data) {
    if (!data || !data->impl()->mesh) return {};
    NavState& s = State();
    s.instances.push_back({s.nextId, Ref<NavMeshData>(data)});
    return {s.nextId++};
}

void RemoveNavMeshData(NavMeshDataInstance instance) {
    std::erase_if(State().instances, [&](const Instance& i) { return i.id == instance.id; });
}

void RemoveAllNavMeshData() {
    State().instances.clear();
}

bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    // Refuses negative and NaN distances; zero is allowed.
    if (!(maxDistance >= 0.0f)) return false;
    const dtQueryFilter filter = Filter(areaMask);
    // Keeps the search box finite when the caller passes infinity.
    const float r = std::min(maxDistance, 1e6f);
    const float extents[3] = {r, r, r};
    // With a distance of 1, a point 0.9 away along both x and z is inside the box but about 1.27
    // off, so it is rejected below.
    const Found f = Nearest(source, extents, filter);
    // Detour searches a box; the engine's query is a sphere.
    if (!f.ref || f.distance > maxDistance) return false;
    hit.position = f.point;
    hit.normal = Vector3::up();
    hit.distance = f.distance;
    hit.mask = AreaBit(f);
    hit.hit = true;
    return true;
}

// False leaves the path empty and invalid. When true, the first corner is the start snapped to the
// mesh, which NavMeshAgent::Plan relies on when it drops it.
bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    path.corners.clear();
    path.status = NavMeshPathStatus::PathInvalid;
    const dtQueryFilter filter = Filter(areaMask);
    const Found start = Nearest(from, kEndExtents, filter);
    if (!start.ref) return false;
    // The end is looked for on the start's mesh.
    dtPolyRef endRef = 0;
    // A target that lies only on another added mesh therefore gives no path.
    Vector3 end;
    if (dtStatusFailed(
            start.query->findNearestPoly(P(to), kEndExtents, &filter, &endRef, &end.x)) ||
        !endRef)
        return false;
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    // When the end cannot be reached this still succeeds, with a route to the polygon closest to
    // it.
    const dtStatus st = start.query->findPath(start.ref, endRef, P(start.point), P(end), &filter,
                                              polys, &count, kMaxPathPolys);
    if (dtStatusFailed(st) || count == 0) return false;
    float corners[kMaxCorners * 3];
    int cornerCount = 0;
    // Pulls the polygon corridor tight into corner points. On a partial route the end is moved
    // onto the last polygon reached.
    if (dtStatusFailed(start.query->findStraightPath(P(start.point), P(end), polys, count, corners,
                                                     nullptr, nullptr, &cornerCount, kMaxCorners)))
        return false;
    for (int i = 0; i < cornerCount; ++i)
        path.corners.push_back({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]});
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[count - 1] != endRef;
    path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

// True means the line was blocked; false means it was clear, or that the cast failed, in which
// case the hit stays empty.
bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask) {
    hit = NavMeshHit{};
    const dtQueryFilter filter = Filter(areaMask);
    const Found start = Nearest(from, kEndExtents, filter);
    if (!start.ref) {
        // Off the mesh the line is stopped where it begins.
        hit.position = from;
        hit.hit = true;
        return true;
    }
    float t = 0.0f;
    Vector3 normal;
    dtPolyRef visited[kMaxPathPolys];
    int visitedCount = 0;
    if (dtStatusFailed(start.query->raycast(start.ref, P(start.point), P(to), &filter, &t,
                                            &normal.x, visited, &visitedCount, kMaxPathPolys)))
        return false;
    hit.mask = AreaBit(start);
    // Detour sets t to FLT_MAX when the ray reaches the end; otherwise it is the fraction covered,
    // so 0.3 on a line of 10 stops at 3.
    if (t == FLT_MAX || t >= 1.0f) {
        hit.position = to;
        hit.distance = Vector3::Distance(start.point, to);
        return false;
    }
    hit.position = start.point + (to - start.point) * t;
    hit.normal = normal;
    hit.distance = Vector3::Distance(start.point, hit.position);
    hit.hit = true;
    return true;
}

// The distance is measured from the snapped point, not from the source, and the mask is that of
// the polygon snapped to.
bool FindClosestEdge(Vector3 source, NavMeshHit& hit, int areaMask) {
    hit = NavMeshHit{};
    const dtQueryFilter filter = Filter(areaMask);
    const Found start = Nearest(source, kEndExtents, filter);
    if (!start.ref) return false;
    float dist = 0.0f;
    Vector3 pos, normal;
    if (dtStatusFailed(start.query->findDistanceToWall(start.ref, P(start.point), kWallRadius,
                                                       &filter, &dist, &pos.x, &normal.x)))
        return false;
    hit.position = pos;
    hit.normal = normal;
    hit.distance = dist;
    hit.mask = AreaBit(start);
    hit.hit = true;
    return true;
}

}  // namespace NavMesh

// Assigning a new state drops the mesh references, and clearing the agent list stops agents from
// being stepped until they are enabled again.
void ResetNavState() {
    State() = NavState{};
    ResetNavAgents();
}

}  // namespace engine
