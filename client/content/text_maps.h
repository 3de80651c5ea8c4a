#pragma once
// The loader's data members: text maps (key, colon, value lines into a string map), file
// loads by web request (text, bytes, an asset bundle by URL), and the browser build's data
// index (text assets and the bundles that hold them, fetched up front, then read
// synchronously). The scripts reach them as `ResourceHelper.LoadTextAssetToDic` and so on.
// Routines run on the hub component. Main thread only.
//
// Text maps: the key is the text before the first ':' and the value the text between the
// first and the second ':' (a third part is dropped, as the data has always been read). A
// last line without a line break is kept; a line without ':' is skipped with a warning; of
// a repeated key the first stays.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "client/content/resource_map.h"
#include "client/core/json_mapper.h"
#include "client/core/singleton.h"
#include "engine/assets/asset_bundle.h"
#include "engine/scene/routine.h"

namespace lua {
class Module;
}

namespace corva {

struct TextAssetInfo {
    std::string resourcePath;
    std::string assetBundleName;
    std::string resourceName;

    static auto JsonFields() {
        return std::make_tuple(json::Field("resourcePath", &TextAssetInfo::resourcePath),
                               json::Field("assetBundleName", &TextAssetInfo::assetBundleName),
                               json::Field("resourceName", &TextAssetInfo::resourceName));
    }
};

struct ListAssetInfo {
    std::vector<TextAssetInfo> assetList;

    static auto JsonFields() {
        return std::make_tuple(json::Field("assetList", &ListAssetInfo::assetList));
    }
};

using TextMap = std::map<std::string, std::string>;

class TextMaps : public Singleton<TextMaps> {
  public:
    using MapCallback = std::function<void(TextMap)>;
    using TextCallback = std::function<void(std::optional<std::string>)>;
    using BytesCallback = std::function<void(std::optional<std::vector<uint8_t>>)>;
    using BundleCallback = std::function<void(engine::AssetBundle*)>;
    using ProgressCallback = std::function<void(int count, int maxCount, float progress)>;
    using DoneCallback = std::function<void(bool error)>;

    static constexpr int kTimeoutSeconds = 10;

    // Parsing, shared by both forms. `lineBreakSplit`: split at '\r' when the text has one,
    // else at '\n' (the synchronous form); otherwise at any line ending.
    static TextMap ParseTextMap(std::string_view text, bool lineBreakSplit,
                                std::string_view origin);

    TextMap LoadTextAssetToDic(std::string_view resourcePath);
    void LoadTextAssetToDicAsync(std::string_view resourcePath, MapCallback cb);
    void LoadFileStringAsync(const std::string& url, TextCallback resourceLoadedCall);
    void LoadFileAsync(const std::string& url, BytesCallback resourceLoadedCall);
    void LoadSingleAssetBundleAsyncWWW(const std::string& assetBundlePath,
                                       BundleCallback abLoadedCall);
    void InitDataAsync(const std::string& fileIndexPath, ProgressCallback progressCB,
                       DoneCallback cb);
    std::optional<std::vector<uint8_t>> LoadData(std::string_view resourcePath) const;

    const StringMap<TextAssetInfo>& textAssetMap() const { return textAssetMap_; }
    // Null entries: not yet downloaded, or the download failed.
    engine::AssetBundle* DataBundle(std::string_view name) const;
    bool HasDataBundle(std::string_view name) const {
        return textAssetBundleMap_.find(name) != textAssetBundleMap_.end();
    }

    static void Bind(lua::Module& m);

  protected:
    void OnDispose() override;

  private:
    friend class Singleton<TextMaps>;
    TextMaps() = default;

    engine::Routine InitDataRoutine(std::string fileIndexPath, ProgressCallback progressCB,
                                    DoneCallback cb);

    StringMap<TextAssetInfo> textAssetMap_;
    StringMap<engine::Ref<engine::AssetBundle>> textAssetBundleMap_;
    std::vector<std::string> bundleOrder_;
};

}  // namespace corva
