#include "client/units/movement_types.h"

#include "client/scripting/game_helper.h"
#include "client/units/astar.h"
#include "client/units/game_helper_navigation.h"
#include "client/units/jps.h"
#include "client/units/physics_relays.h"
#include "client/units/road_network.h"
#include "engine/assets/component_types.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

void RegisterMovementTypes() {
    engine::ComponentTypes::Register<CollisionListener>();
    engine::ComponentTypes::Register<PhysicEventConnector>();
    engine::ComponentTypes::Register<NodeTag>();
    engine::ComponentTypes::Register<PointToPointPath>();
}

void BindMovementTypes(lua::Module& m) {
    lua::BindType<CollisionListener>(m);
    lua::BindType<PhysicEventConnector>(m);
    lua::BindType<NodeTag>(m);
    PathPointPair::Bind(m);
    FindWayPathPair::Bind(m);
    FindWayPos::Bind(m);
    FindWayPathLine::Bind(m);
    FindWayPoint::Bind(m);
    FindWayMap::Bind(m);
    PointFindWay::Bind(m);
    lua::BindType<PointToPointPath>(m);
    using GH = GameHelperNavigation;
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
