/*
 * Runs the reset of each loader and render module in one fixed order, scene loading first and
 * graphics last, so a caller needs one call and cannot forget a module that keeps state behind
 * static functions.
 */
#include "engine/assets/assets_state.h"

#include "engine/assets/asset_bundle.h"
#include "engine/assets/file_io.h"
#include "engine/assets/resources.h"
#include "engine/assets/scene_loading.h"
#include "engine/render/graphics.h"
#include "engine/render/lighting.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_atlas.h"

namespace engine {

void ResetAssetsState() {
    SceneLoadingTesting::Reset();
    AssetBundleTesting::Reset();
    Resources::Clear();
    FileFaults::Clear();
    Shader::ClearGlobals();
    SpriteAtlasManager::Reset();
    LightmapSettings::Reset();
    RenderSettings::Reset();
    RenderTexture::Reset();
    RenderLog::Clear();
    ResetGraphicsState();
}

}  // namespace engine
