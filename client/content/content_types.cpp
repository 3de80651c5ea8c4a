/*
 * Adds the content components to the engine's type registry; a new component type needs its own
 * line here to be registered with them.
 */
#include "client/content/content_types.h"

#include "client/content/async_loader.h"
#include "client/content/resource_node.h"
#include "client/content/scene_views.h"
#include "engine/assets/component_types.h"

namespace corva {

void RegisterContentTypes() {
    engine::ComponentTypes::Register<ResourceNode>();
    engine::ComponentTypes::Register<AsyncLoader>();
    engine::ComponentTypes::Register<AsyncLoaderGroup>();
    engine::ComponentTypes::Register<PrefabLightmapData>();
    engine::ComponentTypes::Register<SceneViewBase>();
}

}  // namespace corva
