/*
 * Makes the movement side of the units module known to the engine and the scripts, and clears its
 * shared search state. Registration hands the engine its component types and asset kinds; binding
 * describes the same components to Lua, along with route and mesh classes that are not registered
 * here. The reset is separate and undoes neither: it works on state the searches hold themselves.
 */
#include "client/units/movement_types.h"

#include "client/scripting/game_helper.h"
#include "client/units/astar.h"
#include "client/units/game_helper_navigation.h"
#include "client/units/jps.h"
#include "client/units/physics_relays.h"
#include "client/units/road_network.h"
#include "client/units/troop_shape_config.h"
#include "engine/assets/component_types.h"
#include "engine/nav/nav_assets.h"
#include "engine/nav/nav_mesh.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

namespace {
// The name the scripts reach the mesh registry under.
struct NavMeshScripts {};
}  // namespace

// A component that scripts also use needs a line here and one in BindMovementTypes; the five
// component types registered directly here are all bound there.
void RegisterMovementTypes() {
    engine::ComponentTypes::Register<CollisionListener>();
    engine::ComponentTypes::Register<PhysicEventConnector>();
    engine::ComponentTypes::Register<NodeTag>();
    engine::ComponentTypes::Register<SkinnedMeshCollider>();
    engine::RegisterNavAssetKinds();
    RegisterTroopShapeAssetKind();
    engine::ComponentTypes::Register<PointToPointPath>();
}

void BindMovementTypes(lua::Module& m) {
    lua::BindType<CollisionListener>(m);
    lua::BindType<PhysicEventConnector>(m);
    lua::BindType<NodeTag>(m);
    lua::BindType<SkinnedMeshCollider>(m);
    BindTroopShapeTypes(m);
    // Meshes loaded from bundles answer the queries once added.
    lua::Class<engine::NavMeshData>(m, "NavMeshData")
        .Property("polygonCount", &engine::NavMeshData::polygonCount);
    lua::Class<engine::NavMeshDataInstance>(m, "NavMeshDataInstance")
        .Inline()
        .Property("valid", &engine::NavMeshDataInstance::valid);
    // NavMeshScripts is empty and merely gives the binder a type to hang the name on; the
    // functions are the engine's own statics.
    lua::Class<NavMeshScripts>(m, "NavMesh")
        .Static("AddNavMeshData", &engine::NavMesh::AddNavMeshData)
        .Static("RemoveNavMeshData", &engine::NavMesh::RemoveNavMeshData)
        .Static("RemoveAllNavMeshData", &engine::NavMesh::RemoveAllNavMeshData);
    PathPointPair::Bind(m);
    FindWayPathPair::Bind(m);
    FindWayPos::Bind(m);
    FindWayPathLine::Bind(m);
    FindWayPoint::Bind(m);
    FindWayMap::Bind(m);
    PointFindWay::Bind(m);
    lua::BindType<PointToPointPath>(m);
    using GH = GameHelperNavigation;
    // Scripts see these under GameHelper although the functions live in GameHelperNavigation, so a
    // function renamed there must keep its string here or script calls break.
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("RacastNavMesh", &GH::RacastNavMesh)
        .Static("CalculatePath", &GH::CalculatePath)
        .Static("SamplePosition", &GH::SamplePosition, lua::OutArgs<3>{})
        .Static("FindClosestEdge", &GH::FindClosestEdge, lua::OutArgs<2>{})
        .Static("Raycast", &GH::Raycast, lua::OutArgs<3>{})
        .Static("GetAStarPath", &GH::GetAStarPath)
        .Static("FindPath", &GH::FindPath);
}

void ResetMovementState() {
    JPS::Reset();
    AStar::Reset();
    PointFindWay::Reset();
}

}  // namespace corva
