#pragma once
// Bundles and built-in resources as the scripts see them (assets_bind.cpp, in
// corva_engine_bind): Resources, TextAsset, AnimationClip, AssetBundle.

namespace lua {
class Module;
}

namespace engine {

void BindAssetTypes(lua::Module& m);

}  // namespace engine
