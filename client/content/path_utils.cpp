/*
 * Builds the local paths and read addresses that the content code uses, by appending a relative
 * name to one of four bases. The two content roots are cached strings, filled by the first getter
 * call or set outright by SetVersoinRoot, and Reset drops them. Persistent and streaming paths are
 * joined afresh from the engine's folders at each call. No join checks for a slash or a leading
 * "/" in the given name, so callers pass names relative to the base.
 */
#include "client/content/path_utils.h"

#include <algorithm>

#include "client/content/obb_folder.h"
#include "client/core/lua_const.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

void PathUtils::EnsureInit() {
    // After SetVersoinRoot the flag is already up, so a root set by hand is not overwritten by the
    // default.
    if (sInit) return;
    sInit = true;
    sVersoinRoot = engine::Application::persistentDataPath + "/" + LuaConst::osDir + "/";
    sAssetBundleRoot = sVersoinRoot + "AssetBundle/";
}

// Returns the cached string itself, so a held reference sees later changes by SetVersoinRoot or
// Reset.
const std::string& PathUtils::versoinRoot() {
    EnsureInit();
    return sVersoinRoot;
}

const std::string& PathUtils::assetBundleRoot() {
    EnsureInit();
    return sAssetBundleRoot;
}

void PathUtils::SetVersoinRoot(std::string_view versionPath) {
    sInit = true;
    sVersoinRoot.assign(versionPath);
    std::replace(sVersoinRoot.begin(), sVersoinRoot.end(), '\\', '/');
    // The bundle root is derived from the cleaned root: "D:\data\" becomes "D:/data/" and gives
    // "D:/data/AssetBundle/".
    sAssetBundleRoot = sVersoinRoot + "AssetBundle/";
}

std::string PathUtils::GetVersionPath(std::string_view subPath) {
    std::string out = versoinRoot();
    out.append(subPath);
    return out;
}

std::string PathUtils::GetAssetBundlePath(std::string_view subPath) {
    std::string out = assetBundleRoot();
    out.append(subPath);
    return out;
}

std::string PathUtils::GetPersistentPath(std::string_view path) {
    std::string out = engine::Application::persistentDataPath + "/";
    out.append(path);
    return out;
}

std::string PathUtils::SteamingAssetsPath(std::string_view path) {
    std::string out = engine::Application::streamingAssetsPath + "/";
    out.append(path);
    return out;
}

bool PathUtils::IsObbName(std::string_view path) {
    // A plain substring test on the whole name: any name containing the marker takes the
    // expansion-file route, so content must not name ordinary files that way.
    return path.find(obbName) != std::string_view::npos;
}

std::string PathUtils::ConvertToStreamingURL(std::string_view path) {
    // The marker is tested before the platform, so expansion files take this route on every
    // platform.
    if (IsObbName(path)) {
        const auto folder = ObbFolder::Get();
        if (!folder) {
            engine::Log::Error("ConvertToStreamingURL: no expansion-file folder for " +
                               std::string(path));
            return {};
        }
        return "file://" + *folder + "/" + std::string(path);
    }
    const std::string local = SteamingAssetsPath(path);
    switch (engine::Application::platform) {
        case engine::RuntimePlatform::Android:
            // On Android the streaming path is handed on as it is, with no scheme put in front.
            return local;
        case engine::RuntimePlatform::WindowsPlayer:
        case engine::RuntimePlatform::WindowsEditor:
            return "file://" + local;
        default:
            // Elsewhere three slashes come before the path, against two on Windows.
            return "file:///" + local;
    }
}

void PathUtils::Reset() {
    sInit = false;
    sVersoinRoot.clear();
    sAssetBundleRoot.clear();
}

void PathUtils::Bind(lua::Module& m) {
    lua::Class<PathUtils>(m, "PathUtils")
        .StaticProperty("versoinRoot", [] { return versoinRoot(); })
        .StaticProperty("assetBundleRoot", [] { return assetBundleRoot(); })
        .StaticProperty("obbName", [] { return std::string(obbName); })
        .Static("SetVersoinRoot", [](const std::string& p) { SetVersoinRoot(p); })
        .Static("GetVersionPath", [](const std::string& p) { return GetVersionPath(p); })
        .Static("GetAssetBundlePath", [](const std::string& p) { return GetAssetBundlePath(p); })
        .Static("GetPersistentPath", [](const std::string& p) { return GetPersistentPath(p); })
        .Static("SteamingAssetsPath", [](const std::string& p) { return SteamingAssetsPath(p); })
        .Static("ConvertToStreamingURL",
                [](const std::string& p) { return ConvertToStreamingURL(p); });
}

}  // namespace corva
