#pragma once
// The content module's component types, for scenes, templates, AddComponent and Instantiate:
// ResourceNode, AsyncLoader, AsyncLoaderGroup, PrefabLightmapData, SceneViewBase.

namespace corva {

// Called at start-up and by the test fixtures that need the types; again is harmless.
void RegisterContentTypes();

}  // namespace corva
