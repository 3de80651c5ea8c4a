/*
 * Reads key:value texts into maps, downloads texts, raw bytes and bundles by URL, and serves data
 * assets from bundles listed in a JSON index. Downloads run as routines on CorvaMain and report
 * through callbacks, with their requests owned by the routine. InitDataAsync has to fill the index
 * maps and fetch the bundles before LoadData can find anything: a resource path leads to its index
 * entry, the entry to a bundle, and the bundle to the asset's bytes. Bundles that failed keep a
 * null entry, so a later InitDataAsync tries them again.
 */
#include "client/content/text_maps.h"

#include "client/content/resource_helper.h"
#include "client/core/core_helper.h"
#include "client/core/corva_main.h"
#include "engine/assets/text_asset.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/web/web_request.h"
#include "lua/binder.h"

namespace corva {

namespace {

using engine::web::WebRequest;

// The key ends at the first colon and the value at the second, so "a:b:c" stores "b" under "a" and
// "a:" stores an empty value. Empty lines are dropped silently, which lets the parser pass on the
// piece after a final line break. For a repeated key the first value stays.
void AddLine(TextMap& map, std::string_view line, std::string_view origin) {
    if (line.empty()) return;
    const size_t first = line.find(':');
    if (first == std::string_view::npos) {
        engine::Log::Warning("LoadTextAssetToDic: line without ':' skipped in " +
                             std::string(origin) + ": " + std::string(line));
        return;
    }
    const std::string key(line.substr(0, first));
    std::string_view rest = line.substr(first + 1);
    const size_t second = rest.find(':');
    const std::string value(second == std::string_view::npos ? rest : rest.substr(0, second));
    if (!map.emplace(key, value).second)
        engine::Log::Warning("LoadTextAssetToDic: repeated key '" + key + "' in " +
                             std::string(origin) + " skipped");
}

// Needed when a text is split at '\r': in "a:1\r\nb:2" the second piece is "\nb:2", and without
// this the key would begin with a line feed.
std::string StripLineFeeds(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\n') out.push_back(c);
    return out;
}

// One GET with the loader's time-out, handed to `done` with the request (null on failure)
// and disposed after it returns.
engine::Routine WebGet(std::string url, std::function<void(WebRequest*)> done) {
    // The url and callback are by-value parameters, so they live in the routine's frame across the
    // wait. The request belongs to that frame too: `done` must copy what it needs and not keep the
    // pointer.
    std::unique_ptr<WebRequest> req = WebRequest::Get(url);
    req->SetTimeout(TextMaps::kTimeoutSeconds);
    auto op = req->SendWebRequest();
    co_await op;
    if (CoreHelper::IsWebRequestError(req.get())) {
        engine::Log::Error("Load " + url + " error:" + req->error());
        done(nullptr);
    } else {
        done(req.get());
    }
}

// Copies the body, since the request's buffer goes away with the request.
std::vector<uint8_t> BytesOf(const WebRequest& req) {
    auto d = req.data();
    const auto* p = reinterpret_cast<const uint8_t*>(d.data());
    return std::vector<uint8_t>(p, p + d.size());
}

void StartOnHub(engine::Routine routine) {
    CorvaMain::Instance()->StartRoutine(std::move(routine));
}

}  // namespace

// Two ways of splitting that agree on plain "\r\n" texts. With lineBreakSplit one separator serves
// the whole text, '\r' if it occurs anywhere and '\n' otherwise, and line feeds left in the pieces
// are removed. Without it, "\r\n", '\r' and '\n' each end a line, even when mixed. The origin is
// used only in warnings.
TextMap TextMaps::ParseTextMap(std::string_view text, bool lineBreakSplit,
                               std::string_view origin) {
    TextMap map;
    if (lineBreakSplit) {
        const char sep = text.find('\r') != std::string_view::npos ? '\r' : '\n';
        size_t start = 0;
        // The bound includes text.size(), so a text ending in a separator yields one last empty
        // piece, which AddLine skips. With no separator left, end becomes the size and start
        // passes it, ending the loop.
        while (start <= text.size()) {
            size_t end = text.find(sep, start);
            if (end == std::string_view::npos) end = text.size();
            AddLine(map, StripLineFeeds(text.substr(start, end - start)), origin);
            start = end + 1;
        }
        return map;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        AddLine(map, text.substr(start, end - start), origin);
        // Steps over the '\n' of a "\r\n" pair so it counts as one break: in "a:1\r\nb:2" end
        // moves from 3 to 4 and the next line starts at 5.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return map;
}

// A failed load gives an empty map, just as an empty text does.
TextMap TextMaps::LoadTextAssetToDic(std::string_view resourcePath) {
    auto* asset = ResourceHelper::Instance()->Load<engine::TextAsset>(resourcePath);
    if (!asset) return {};
    return ParseTextMap(asset->text(), true, resourcePath);
}

// The callback gets a map in either case, empty if the load failed or the object is no text asset.
// The path is copied because the view may not outlive the wait.
void TextMaps::LoadTextAssetToDicAsync(std::string_view resourcePath, MapCallback cb) {
    ResourceHelper::Instance()->_LoadAsync(
        resourcePath, engine::AssetTypeQuery::Of<engine::TextAsset>(),
        [path = std::string(resourcePath), cb = std::move(cb)](
            engine::Object* o, engine::AssetBundle*, const std::string&) {
            TextMap map;
            if (auto* asset = dynamic_cast<engine::TextAsset*>(o))
                map = ParseTextMap(asset->text(), false, path);
            if (cb) cb(std::move(map));
        });
}

// Failure arrives as nullopt, which keeps it apart from a file that is merely empty.
void TextMaps::LoadFileStringAsync(const std::string& url, TextCallback resourceLoadedCall) {
    StartOnHub(WebGet(url, [cb = std::move(resourceLoadedCall)](WebRequest* req) {
        if (!cb) return;
        if (req)
            cb(req->text());
        else
            cb(std::nullopt);
    }));
}

void TextMaps::LoadFileAsync(const std::string& url, BytesCallback resourceLoadedCall) {
    StartOnHub(WebGet(url, [cb = std::move(resourceLoadedCall)](WebRequest* req) {
        if (!cb) return;
        if (req)
            cb(BytesOf(*req));
        else
            cb(std::nullopt);
    }));
}

void TextMaps::LoadSingleAssetBundleAsyncWWW(const std::string& assetBundlePath,
                                             BundleCallback abLoadedCall) {
    // The lambda has no captures on purpose: it is a temporary, gone once the routine has been
    // created, and captures would go with it. Parameters are copied into the routine's frame and
    // survive the waits.
    StartOnHub([](std::string url, BundleCallback cb) -> engine::Routine {
        std::unique_ptr<WebRequest> req = WebRequest::Get(url);
        req->SetTimeout(kTimeoutSeconds);
        auto op = req->SendWebRequest();
        co_await op;
        if (CoreHelper::IsWebRequestError(req.get())) {
            engine::Log::Error(req->error());
            co_return;
        }
        const std::vector<uint8_t> bytes = BytesOf(*req);
        engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(bytes, url);
        // The bundle can be null if the downloaded bytes are not a loadable bundle.
        if (cb) cb(bundle);
    }(assetBundlePath, std::move(abLoadedCall)));
}

void TextMaps::InitDataAsync(const std::string& fileIndexPath, ProgressCallback progressCB,
                             DoneCallback cb) {
    StartOnHub(InitDataRoutine(fileIndexPath, std::move(progressCB), std::move(cb)));
}

// Fetches the index, fills the maps, then downloads the bundles one after another. A failed bundle
// sets the error flag but does not stop the rest, so `cb(true)` can come with part of the data
// usable.
engine::Routine TextMaps::InitDataRoutine(std::string fileIndexPath, ProgressCallback progressCB,
                                          DoneCallback cb) {
    bool error = false;
    {
        std::unique_ptr<WebRequest> index = WebRequest::Get(fileIndexPath);
        index->SetTimeout(kTimeoutSeconds);
        auto op = index->SendWebRequest();
        co_await op;
        if (CoreHelper::IsWebRequestError(index.get())) {
            engine::Log::Error("Load " + fileIndexPath + " error:" + index->error());
            error = true;
        } else {
            ListAssetInfo list;
            std::string why;
            if (!json::TryFromJson(index->text(), list, &why)) {
                engine::Log::Error("Load " + fileIndexPath + " error:" + why);
                error = true;
            } else {
                // The first entry for a resource path wins. A null bundle entry means still to be
                // fetched, and the name joins bundleOrder_ only when that entry is new, so a
                // bundle shared by many assets is downloaded once.
                for (const TextAssetInfo& e : list.assetList) {
                    if (!textAssetMap_.emplace(e.resourcePath, e).second)
                        engine::Log::Warning("InitDataAsync: repeated resourcePath " +
                                             e.resourcePath + " skipped");
                    if (textAssetBundleMap_.emplace(e.assetBundleName, nullptr).second)
                        bundleOrder_.push_back(e.assetBundleName);
                }
                co_await engine::NextFrame{};
                const int maxCount = static_cast<int>(bundleOrder_.size());
                int count = 0;
                // A copy, because the loop suspends between downloads, and another index load or a
                // dispose may change bundleOrder_ meanwhile and invalidate its iterators.
                const std::vector<std::string> names = bundleOrder_;
                for (const std::string& name : names) {
                    // A second index over filled maps fetches only what it lacks.
                    if (textAssetBundleMap_[name]) {
                        ++count;
                        continue;
                    }
                    const std::string url =
                        engine::Application::streamingAssetsPath + "/WebGL/Data/" + name;
                    std::unique_ptr<WebRequest> req = WebRequest::Get(url);
                    req->SetTimeout(kTimeoutSeconds);
                    // Polled once per frame instead of awaited, so progress can be reported. The
                    // count is of bundles already dealt with: during the second of four the
                    // callback gets 1, 4 and that download's own fraction. It never gets 4 of 4;
                    // completion is told by `cb`.
                    req->SendWebRequest();
                    while (!req->isDone()) {
                        if (progressCB) progressCB(count, maxCount, req->downloadProgress());
                        co_await engine::NextFrame{};
                    }
                    if (CoreHelper::IsWebRequestError(req.get())) {
                        engine::Log::Error("Load " + url + " error:" + req->error());
                        error = true;
                    } else if (engine::AssetBundle* b =
                                   engine::AssetBundle::LoadFromMemory(BytesOf(*req), url)) {
                        textAssetBundleMap_[name] = engine::Ref<engine::AssetBundle>(b);
                    } else {
                        error = true;
                    }
                    // Failed bundles count as well, so progress keeps moving.
                    ++count;
                }
            }
        }
    }
    // The index request is already disposed here, as its block has ended. Success and failure both
    // wait this frame before the final callback.
    co_await engine::NextFrame{};
    if (cb) cb(error);
}

// Null covers both an unknown name and a listed bundle that has not been loaded.
engine::AssetBundle* TextMaps::DataBundle(std::string_view name) const {
    auto it = textAssetBundleMap_.find(name);
    return it == textAssetBundleMap_.end() ? nullptr : it->second.get();
}

// Nullopt if any step is missing: the index entry, the loaded bundle or the asset in it. An asset
// without content gives an empty vector instead. The bytes are copied, so the result does not
// depend on the asset staying loaded.
std::optional<std::vector<uint8_t>> TextMaps::LoadData(std::string_view resourcePath) const {
    auto it = textAssetMap_.find(resourcePath);
    if (it == textAssetMap_.end()) return std::nullopt;
    engine::AssetBundle* b = DataBundle(it->second.assetBundleName);
    if (!b) return std::nullopt;
    auto* asset = b->LoadAsset<engine::TextAsset>(it->second.resourceName);
    if (!asset) return std::nullopt;
    auto bytes = asset->bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The bundle map and the order list must be cleared together: a name left in the map would not
// count as new at the next index load, so it would be missing from bundleOrder_ and never fetched.
void TextMaps::OnDispose() {
    textAssetMap_.clear();
    textAssetBundleMap_.clear();
    bundleOrder_.clear();
}

// Extends the scripts' ResourceHelper class with these loaders; the receiver is ignored and the
// singleton does the work.
void TextMaps::Bind(lua::Module& m) {
    using RH = ResourceHelper;
    using S = const std::string&;
    lua::Class<RH>(m, "ResourceHelper")
        .Method("LoadTextAssetToDic", [](RH&, S p) { return Instance()->LoadTextAssetToDic(p); })
        .Method(
            "LoadTextAssetToDicAsync",
            [](RH&, S p, MapCallback cb) { Instance()->LoadTextAssetToDicAsync(p, std::move(cb)); })
        .Method(
            "LoadFileStringAsync",
            [](RH&, S p, TextCallback cb) { Instance()->LoadFileStringAsync(p, std::move(cb)); })
        .Method("LoadFileAsync",
                [](RH&, S p, BytesCallback cb) { Instance()->LoadFileAsync(p, std::move(cb)); })
        .Method("LoadSingleAssetBundleAsyncWWW",
                [](RH&, S p, BundleCallback cb) {
                    Instance()->LoadSingleAssetBundleAsyncWWW(p, std::move(cb));
                })
        .Method("InitDataAsync",
                [](RH&, S p, ProgressCallback progress, DoneCallback cb) {
                    Instance()->InitDataAsync(p, std::move(progress), std::move(cb));
                })
        .Method("LoadData", [](RH&, S p) { return Instance()->LoadData(p); });
}

}  // namespace corva
