#pragma once
// Loaders and render settings back to their start (bundles unloaded, scene operations and
// built-in resources dropped, faults cleared). Tests call it between cases, before the
// world is reset: bundles and operations hold objects of the world.

namespace engine {

void ResetAssetsState();

}  // namespace engine
