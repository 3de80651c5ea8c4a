#include "engine/nav/nav_agent.h"

#include "engine/assets/component_types.h"

namespace engine {

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!isActiveAndEnabled()) return false;
    destination_ = target;
    hasPath_ = true;
    return true;
}

void RegisterNavTypes() {
    ComponentTypes::Register<NavMeshAgent>();
    ComponentTypes::Register<NavMeshObstacle>();
}

}  // namespace engine
