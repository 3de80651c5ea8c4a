/*
 * Resets the content layer's static state in one call, beginning with the scene loader and ending
 * with the paths.
 */
#include "client/content/content_state.h"

#include "client/content/obb_folder.h"
#include "client/content/object_pool_manager.h"
#include "client/content/path_utils.h"
#include "client/content/resource_cache.h"
#include "client/content/scene_loader.h"

namespace corva {

void ResetContentState() {
    SceneLoader::Reset();
    ObjectPoolManager::ResetInstance();
    ResourceCache::Clear();
    ObbFolder::Reset();
    PathUtils::Reset();
}

}  // namespace corva
