#pragma once
// Where the downloadable content lives and how shipped files are addressed. Static state
// only; main thread.
//
// The content root is persistent data + "/" + LuaConst::osDir + "/" and the bundle root is
// that + "AssetBundle/"; both end with "/". They are computed on first use.

#include <string>
#include <string_view>

namespace lua {
class Module;
}

namespace corva {

class PathUtils {
  public:
    static constexpr std::string_view obbName = "main.";

    static const std::string& versoinRoot();
    static const std::string& assetBundleRoot();

    // Backslashes become "/"; the caller supplies the trailing "/".
    static void SetVersoinRoot(std::string_view versionPath);
    static std::string GetVersionPath(std::string_view subPath);
    static std::string GetAssetBundlePath(std::string_view subPath);
    static std::string GetPersistentPath(std::string_view path);
    static std::string SteamingAssetsPath(std::string_view path);
    // The URL a shipped file is read from. A file whose name starts with "main." is the
    // expansion file or lies beside it; with no expansion folder the result is empty and an
    // error is logged.
    static std::string ConvertToStreamingURL(std::string_view path);
    // Whether the name contains the expansion-file marker anywhere.
    static bool IsObbName(std::string_view path);

    // Back to the first-use state, for tests that move the data folder.
    static void Reset();

    static void Bind(lua::Module& m);

  private:
    static void EnsureInit();
    static inline bool sInit = false;
    static inline std::string sVersoinRoot;
    static inline std::string sAssetBundleRoot;
};

}  // namespace corva
