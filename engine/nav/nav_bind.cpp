/*
 * Exposes navigation to scripts: the query result is bound here field by field and can be
 * constructed empty, while the two components go through the binder's generic type binding.
 */
#include "engine/nav/nav_bind.h"

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace engine {

void BindNavTypes(lua::Module& m) {
    lua::Class<NavMeshHit>(m, "NavMeshHit")
        .Inline()
        .Ctor([] { return NavMeshHit{}; })
        .Field("position", &NavMeshHit::position)
        .Field("normal", &NavMeshHit::normal)
        .Field("distance", &NavMeshHit::distance)
        .Field("mask", &NavMeshHit::mask)
        .Field("hit", &NavMeshHit::hit);
    lua::BindType<NavMeshAgent>(m);
    lua::BindType<NavMeshObstacle>(m);
}

}  // namespace engine
