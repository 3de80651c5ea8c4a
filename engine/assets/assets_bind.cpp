/*
 * Exposes the asset classes to Lua by describing each one to the binder on the module passed in.
 * Most entries forward straight to the C++ member, and small lambdas adapt the calls that need a
 * fixed signature. BindAssetTypes is the entry point and leaves the work to the local function.
 */
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/assets_bind.h"
#include "engine/assets/clips.h"
#include "engine/assets/data_asset.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "lua/binder.h"

namespace engine {

namespace {

void BindAssetsOfBundles(lua::Module& m) {
    lua::Class<engine::Resources>(m, "Resources").Static("Load", [](std::string_view name) {
        return engine::Resources::Load(name);
    });

    // Both properties go through TextAsset's accessors; no setter is bound.
    lua::Class<TextAsset>(m, "TextAsset")
        .Base<Object>()
        .Property("text", &TextAsset::text)
        .Property("bytes", &TextAsset::bytes);

    // Typed data classes (level records and the like) bind themselves on top of it.
    lua::Class<DataAsset>(m, "DataAsset")
        .Base<Object>()
        .Property("className", [](const DataAsset& d) { return d.className(); });

    // The clip's event list is not bound, so scripts see only these three fields.
    lua::Class<engine::AnimationClip>(m, "AnimationClip")
        .Base<Object>()
        .Field("length", &engine::AnimationClip::length)
        .Field("frameRate", &engine::AnimationClip::frameRate)
        .Field("loop", &engine::AnimationClip::loop);

    // LoadAsset goes through a lambda because the member is overloaded and a member pointer would
    // not carry its default argument. Scripts thus load with the default query, which accepts
    // every kind.
    lua::Class<AssetBundle>(m, "AssetBundle")
        .Base<Object>()
        .Property("isStreamedSceneAssetBundle", &AssetBundle::isStreamedSceneAssetBundle)
        .Method("Contains", &AssetBundle::Contains)
        .Method("LoadAsset", [](AssetBundle& b, std::string_view key) { return b.LoadAsset(key); })
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("GetAllScenePaths", &AssetBundle::GetAllScenePaths)
        .Method("Unload", &AssetBundle::Unload)
        .Static("LoadFromFile", &AssetBundle::LoadFromFile)
        .Static("UnloadAllAssetBundles", &AssetBundle::UnloadAllAssetBundles);
}

}  // namespace

void BindAssetTypes(lua::Module& m) {
    BindAssetsOfBundles(m);
}

}  // namespace engine
