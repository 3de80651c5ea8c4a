#include "engine/nav/nav_agent.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace engine {

void BindNavTypes(lua::Module& m) {
    lua::BindType<NavMeshAgent>(m);
    lua::BindType<NavMeshObstacle>(m);
}

}  // namespace engine
