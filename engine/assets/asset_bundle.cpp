/*
 * Loads asset bundles from files or memory, builds their assets on first use and resolves the
 * references between them. Synchronous and asynchronous loads meet in FromBytes, which parses,
 * refuses a name already in use and registers the bundle; asset lookups meet in Materialize, which
 * caches each built object in its bundle. Asynchronous requests wait in one shared State until the
 * frame-start pump completes them and then fires their callbacks. Reading a request's result early
 * completes it on the spot, but its callbacks still wait for the pump. Building an asset can run
 * field readers that load or unload bundles, so the code rechecks handles after such calls.
 */
#include "engine/assets/asset_bundle.h"

#include <algorithm>
#include <map>

#include "engine/assets/asset_kinds.h"
#include "engine/assets/bundle_data.h"
#include "engine/assets/file_io.h"
#include "engine/assets/template_fields.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/player.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

struct PendingCreate {
    std::shared_ptr<AssetBundleCreateRequest> request;
    int framesLeft;
    bool held;
};

// Shared by all the loading functions and the testing hooks. Entries move from a pending list to
// the matching fire list when a request completes, and the shared pointers keep a request alive
// until its callbacks have run, even if the caller dropped it.
struct State {
    std::vector<Ref<AssetBundle>> loaded;  // load order
    // Asynchronous work, in start order.
    std::vector<PendingCreate> pendingCreates;
    std::vector<std::shared_ptr<AssetBundleCreateRequest>> toFire;
    std::vector<std::shared_ptr<AssetBundleRequest>> pendingAssets;
    std::vector<std::shared_ptr<AssetBundleRequest>> assetsToFire;
    int framesToComplete = 1;
    bool holdAll = false;
    std::vector<std::string> holds;
    std::map<std::string, int> failFile;
    int failMemory = 0;
    int fileCalls = 0, memoryCalls = 0, asyncStarted = 0;
    int refDepth = 0;  // nesting of cross-asset reference loads
};

State& S() {
    static State s;
    return s;
}

constexpr int kMaxRefDepth = 32;

// Called by every load entry point, so the pump exists as soon as there is work for it. The flag
// is not part of State, so Reset does not cause a second registration.
void EnsurePump() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    Player::AddSystem(Player::Phase::FrameStart, [] { AssetBundleTesting::Pump(); });
}

bool MatchesSuffix(const std::string& path, std::string_view suffix) {
    if (suffix.empty()) return false;
    if (path == suffix) return true;
    // The suffix must begin at a path component. For "bundles/ui/main", both "main" and "ui/main"
    // match, but "ain" does not, because the character before it is 'm' and not '/'.
    return path.size() > suffix.size() && path.ends_with(suffix) &&
           path[path.size() - suffix.size() - 1] == '/';
}

bool Held(const std::string& path) {
    for (const auto& h : S().holds)
        if (MatchesSuffix(path, h)) return true;
    return false;
}

bool TakeFault(int& counter) {
    if (counter <= 0) return false;
    --counter;
    return true;
}

// Prepares one cache slot and one loading flag per asset, all addressed by the asset's index in
// contents. Several assets may share a path or name, so each key holds a list of indices in
// content order, and LoadFromBundle picks among them by type. Keys are lower-cased here, and
// lookups must fold theirs the same way.
void Index(detail::BundleData& d) {
    size_t n = d.contents.assets.size();
    d.loaded.resize(n);
    d.loading.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
        const auto& e = d.contents.assets[i];
        d.byPath[detail::AsciiLower(e.path)].push_back(i);
        d.byName[detail::AsciiLower(e.name)].push_back(i);
    }
}

AssetBundle* FromBytes(std::vector<uint8_t> bytes, const std::string& origin) {
    std::string error;
    auto contents = bundle_format::Parse(bytes, &error);
    if (!contents) {
        Log::Error("AssetBundle: '" + origin + "' would not load: " + error);
        return nullptr;
    }
    // Names must be unique among loaded bundles because references find their target by name. The
    // check comes before NewAsset, so a refused bundle leaves nothing in the store.
    if (AssetBundle* other = AssetBundle::FindLoaded(contents->name)) {
        (void)other;
        Log::Error("AssetBundle: '" + origin + "' can't be loaded because another bundle named '" +
                   contents->name + "' is already loaded");
        return nullptr;
    }
    auto data = std::make_unique<detail::BundleData>();
    data->contents = std::move(*contents);
    data->bytes = std::move(bytes);
    data->origin = origin;
    Index(*data);
    // Copied now because data, and the name within it, moves into the bundle on the next line.
    std::string name = data->contents.name;
    auto* bundle = NewAsset<AssetBundle>(std::move(data));
    bundle->SetName(std::move(name));
    S().loaded.emplace_back(bundle);
    return bundle;
}

AssetBundle* LoadFile(const std::string& path) {
    EnsurePump();
    auto& s = S();
    if (auto it = s.failFile.find(path); it != s.failFile.end()) {
        // The entry is dropped at zero but this call still fails. With a count of 2, the first
        // call leaves 1, the second removes the entry and fails too, and the third reads the file.
        if (--it->second <= 0) s.failFile.erase(it);
        Log::Error("AssetBundle: '" + path + "' would not load: damaged file");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    FileError err = ReadFileBytes(path, bytes);
    if (err != FileError::None) {
        Log::Error("AssetBundle: '" + path +
                   "' would not load: " + std::string(FileErrorText(err)));
        return nullptr;
    }
    return FromBytes(std::move(bytes), path);
}

AssetBundle* LoadMemory(std::span<const uint8_t> data, const std::string& origin) {
    EnsurePump();
    if (TakeFault(S().failMemory)) {
        Log::Error("AssetBundle: '" + origin + "' would not load: damaged data");
        return nullptr;
    }
    return FromBytes(std::vector<uint8_t>(data.begin(), data.end()), origin);
}

// Returns the asset at index i, building it if its slot is empty. The slot is a handle, so an
// object that was destroyed on its own reads null here and is built again. Failures are logged and
// not cached, so a later load tries again.
Object* Materialize(AssetBundle* bundle, size_t i) {
    auto& d = bundle->data();
    if (Object* o = d.loaded[i].get()) return o;
    const auto& e = d.contents.assets[i];
    const detail::Kind* kind = detail::FindKind(e.type);
    if (!kind) {
        Log::Error("AssetBundle '" + bundle->name() + "': asset '" + e.path +
                   "' has an unknown type '" + e.type + "'");
        return nullptr;
    }
    // A set flag means this asset is already being built further up the stack, so a reference has
    // led back to it. The depth limit also stops long chains across different assets or bundles:
    // with 32 builds in progress, the next one is refused.
    if (d.loading[i] || S().refDepth >= kMaxRefDepth) {
        Log::Error("AssetBundle '" + bundle->name() + "': asset '" + e.path +
                   "' refers to itself through its references");
        return nullptr;
    }
    d.loading[i] = true;
    ++S().refDepth;
    // References and field readers run inside BuildKind and may call Unload; this handle tells
    // afterwards whether the bundle survived.
    Ref<AssetBundle> keep(bundle);
    detail::KindBuildResult r = detail::BuildKind(*kind, *bundle, i);
    --S().refDepth;
    // Unload could not destroy the new object, since it was not in a slot yet, so it is dropped
    // here. The depth was already restored above, as it belongs to the shared state and outlives
    // the bundle.
    if (!keep) {
        // A field reader unloaded the bundle under us.
        if (r.object) DestroyAsset(r.object);
        return nullptr;
    }
    // Cleared before the result is checked, or one damaged build would make every later attempt
    // look like a cycle.
    d.loading[i] = false;
    if (!r.object) {
        Log::Error("AssetBundle '" + bundle->name() + "': asset '" + e.path + "' (" + e.type +
                   ") is damaged: " + r.error);
        return nullptr;
    }
    d.loaded[i] = Ref<Object>(r.object);
    return r.object;
}

// Finds the indices for a path or, if no path matches, for a name. The two lists are never merged:
// once a path matches, assets that only share the name are not considered, even if their type
// would fit. The result points into the bundle's own maps.
const std::vector<size_t>* Candidates(detail::BundleData& d, std::string_view key) {
    // Reused buffer: cached loads look assets up every time and must not allocate.
    thread_local std::string k;
    k.assign(key);
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (auto it = d.byPath.find(k); it != d.byPath.end()) return &it->second;
    if (auto it = d.byName.find(k); it != d.byName.end()) return &it->second;
    return nullptr;
}

const bundle_format::SceneEntry* FindScene(const detail::BundleData& d, std::string_view key) {
    std::string k = detail::AsciiLower(key);
    // An empty scene path is skipped, so an empty key can't match a scene merely because it has no
    // path.
    for (const auto& s : d.contents.scenes)
        if (detail::AsciiLower(s.name) == k || (!s.path.empty() && detail::AsciiLower(s.path) == k))
            return &s;
    return nullptr;
}

}  // namespace

namespace detail {

void LogCompletedFailure(std::string_view label, const std::exception& e) {
    Log::Exception(std::string(label) + e.what());
}

// Folds only A to Z and leaves other bytes alone, independent of the locale. Candidates repeats
// this rule in its own buffer, so the two must change together or stored keys stop matching.
std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Walks the matching assets in content order and builds the first one whose type fits. A non-empty
// exactType must equal the stored type name, in addition to the query. If that asset fails to
// build, the result is null and later candidates are not tried.
Object* LoadFromBundle(AssetBundle* bundle, std::string_view key, AssetTypeQuery type,
                       std::string_view exactType) {
    if (!bundle || !bundle->alive()) return nullptr;
    auto& d = bundle->data();
    const std::vector<size_t>* list = Candidates(d, key);
    if (!list) return nullptr;
    for (size_t i : *list) {
        const auto& e = d.contents.assets[i];
        if (!exactType.empty() && e.type != exactType) continue;
        const Kind* kind = FindKind(e.type);
        if (kind && !KindAccepts(*kind, type)) continue;
        // An unknown type passes only when the query has no accepts filter and takes game objects.
        // Materialize then logs the unknown type instead of the load returning null without a
        // message.
        if (!kind && (type.accepts || !type.acceptsGameObject)) continue;
        return Materialize(bundle, i);
    }
    return nullptr;
}

}  // namespace detail

// ---- AssetBundle ----

AssetBundle::AssetBundle(std::unique_ptr<detail::BundleData> data) : data_(std::move(data)) {}
AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
    // Counts direct calls, including failed ones. Asynchronous requests complete through LoadFile
    // and are counted in asyncStarted instead.
    ++S().fileCalls;
    return LoadFile(path);
}

AssetBundle* AssetBundle::LoadFromMemory(std::span<const uint8_t> data, std::string origin) {
    ++S().memoryCalls;
    return LoadMemory(data, origin.empty() ? "memory" : origin);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    EnsurePump();
    auto& s = S();
    ++s.asyncStarted;
    auto req = std::make_shared<AssetBundleCreateRequest>(path, std::vector<uint8_t>{});
    // The frame count and hold state are copied at the start, so a later SetFramesToComplete or
    // HoldAll affects only loads started after it.
    s.pendingCreates.push_back({req, s.framesToComplete, s.holdAll || Held(path)});
    return req;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(
    std::vector<uint8_t> data) {
    EnsurePump();
    auto& s = S();
    ++s.asyncStarted;
    // The empty path marks this as a memory load for Complete. It also means no suffix can match
    // it, so only HoldAll can start it held.
    auto req = std::make_shared<AssetBundleCreateRequest>(std::string(), std::move(data));
    s.pendingCreates.push_back({req, s.framesToComplete, s.holdAll});
    return req;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    for (auto& r : S().loaded)
        if (r) out.push_back(r.get());
    return out;
}

AssetBundle* AssetBundle::FindLoaded(std::string_view name) {
    for (auto& r : S().loaded)
        if (r && r->name() == name) return r.get();
    return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Works on a separate list of pointers, because each Unload erases from the shared loaded
    // list.
    for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

bool AssetBundle::isStreamedSceneAssetBundle() const {
    // A bundle holding both scenes and assets is not reported as a scene bundle.
    return !data_->contents.scenes.empty() && data_->contents.assets.empty();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    // Assets sharing a path are listed once, at their first position and with the original letter
    // case.
    for (const auto& e : data_->contents.assets)
        if (std::find(out.begin(), out.end(), e.path) == out.end()) out.push_back(e.path);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (const auto& s : data_->contents.scenes) out.push_back(s.path.empty() ? s.name : s.path);
    return out;
}

std::vector<std::string> AssetBundle::GetAllSceneNames() const {
    std::vector<std::string> out;
    for (const auto& s : data_->contents.scenes) out.push_back(s.name);
    return out;
}

bool AssetBundle::Contains(std::string_view key) const {
    // Checks the key only. LoadAsset can still return null for it when no asset of that key has
    // the wanted type or the build fails.
    return alive() && Candidates(*data_, key) != nullptr;
}

Object* AssetBundle::LoadAsset(std::string_view key, AssetTypeQuery type) {
    return detail::LoadFromBundle(this, key, type, {});
}

std::vector<Object*> AssetBundle::LoadAllAssets(AssetTypeQuery type) {
    std::vector<Object*> out;
    if (!alive()) return out;
    Ref<AssetBundle> self(this);
    // The handle is tested on each round because building one asset may unload this bundle.
    // Unknown types are skipped silently here, and assets that fail to build are left out of the
    // result.
    for (size_t i = 0; i < data_->contents.assets.size() && self; ++i) {
        const detail::Kind* kind = detail::FindKind(data_->contents.assets[i].type);
        if (!kind || !detail::KindAccepts(*kind, type)) continue;
        if (Object* o = Materialize(this, i)) out.push_back(o);
    }
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view key,
                                                                AssetTypeQuery type) {
    EnsurePump();
    auto req = std::make_shared<AssetBundleRequest>(this, std::string(key), type);
    // Asset requests have no frame delay or hold; the next pump completes them. One started from a
    // bundle callback completes within that same pump, since bundles are handled first.
    S().pendingAssets.push_back(req);
    return req;
}

bool AssetBundle::HasScene(std::string_view nameOrPath) const {
    return alive() && FindScene(*data_, nameOrPath) != nullptr;
}

std::vector<GameObject*> AssetBundle::InstantiateScene(std::string_view nameOrPath) {
    std::vector<GameObject*> out;
    if (!alive()) return out;
    const auto* scene = FindScene(*data_, nameOrPath);
    if (!scene) return out;
    TemplateContext ctx(this);
    for (const auto& node : scene->roots) {
        std::string err;
        // A damaged root is logged and skipped, so the result can be shorter than the scene's root
        // list while the other roots still exist.
        if (GameObject* go = detail::BuildTemplateNode(node, nullptr, ctx, &err)) {
            out.push_back(go);
        } else {
            Log::Error("AssetBundle '" + name() + "': scene '" + scene->name +
                       "' has a damaged object: " + err);
        }
    }
    return out;
}

AssetBundle* AssetBundle::FindSceneBundle(std::string_view nameOrPath) {
    for (AssetBundle* b : GetAllLoadedAssetBundles())
        if (b->HasScene(nameOrPath)) return b;
    return nullptr;
}

// Takes the bundle out of use and, if asked, destroys the objects built from it. Without that flag
// the objects live on, but a later load of the same bundle starts with empty slots and builds new
// ones.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!alive()) return;
    auto& loaded = S().loaded;
    // Leaving the list first keeps FindLoaded from returning this bundle while its objects are
    // being destroyed. Handles that already read null are cleared out as well.
    std::erase_if(loaded, [this](const Ref<AssetBundle>& r) { return !r || r.get() == this; });
    std::vector<Ref<Object>> objects = std::move(data_->loaded);
    // Puts back one empty slot per asset, so indices stay in range for a build that is still
    // running on this bundle.
    data_->loaded.assign(data_->contents.assets.size(), Ref<Object>());
    if (unloadAllLoadedObjects)
        for (auto& r : objects)
            if (Object* o = r.get()) DestroyAsset(o);
    // The bundle object goes last; its memory stays until the next flush, so a caller
    // inside one of our calls is safe.
    DestroyAsset(this);
}

// ---- requests ----

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string path, std::vector<uint8_t> memory)
    : path_(std::move(path)), memory_(std::move(memory)), fromMemory_(path_.empty()) {}

// Loads now, whatever frame count or hold is left, and queues the callbacks for the pump. A failed
// load also counts as completed, with a null bundle.
void AssetBundleCreateRequest::Complete() {
    if (done_) return;
    // Set before loading, so a nested call returns at once and the load runs only once.
    done_ = true;
    AssetBundle* b = fromMemory_ ? LoadMemory(memory_, "memory") : LoadFile(path_);
    // LoadMemory made its own copy of the bytes, so the request's copy is no longer needed.
    memory_.clear();
    memory_.shrink_to_fit();
    bundle_ = Ref<AssetBundle>(b);
    auto& s = S();
    std::erase_if(s.pendingCreates,
                  [this](const PendingCreate& p) { return p.request.get() == this; });
    s.toFire.push_back(shared_from_this());
}

AssetBundle* AssetBundleCreateRequest::assetBundle() {
    Complete();
    return bundle_.get();
}

void AssetBundleCreateRequest::OnCompleted(Callback callback) {
    callbacks_.Add(*this, std::move(callback));
}

AssetBundleRequest::AssetBundleRequest(AssetBundle* bundle, std::string key, AssetTypeQuery type)
    : bundle_(bundle), key_(std::move(key)), type_(type) {}

void AssetBundleRequest::Complete() {
    if (done_) return;
    done_ = true;
    // An empty key asks for all assets. Nothing is loaded for it here; allAssets does that when
    // called. A bundle unloaded in the meantime gives a null asset.
    if (!key_.empty()) asset_ = Ref<Object>(bundle_ ? bundle_->LoadAsset(key_, type_) : nullptr);
    auto& s = S();
    // Searched only after the load, which may start or complete other requests and so shift this
    // list. A request no longer pending, for example after Reset, is not queued to fire.
    auto it = std::find_if(s.pendingAssets.begin(), s.pendingAssets.end(),
                           [this](auto& p) { return p.get() == this; });
    if (it != s.pendingAssets.end()) {
        // Copied before the erase, which destroys the list's own pointer.
        s.assetsToFire.push_back(*it);
        s.pendingAssets.erase(it);
    }
}

Object* AssetBundleRequest::asset() {
    Complete();
    return asset_.get();
}

std::vector<Object*> AssetBundleRequest::allAssets() {
    Complete();
    // Runs on every call, but assets already built come from their slots, so repeated calls return
    // the same live objects.
    if (key_.empty()) return bundle_ ? bundle_->LoadAllAssets(type_) : std::vector<Object*>{};
    if (Object* o = asset_.get()) return {o};
    return {};
}

void AssetBundleRequest::OnCompleted(Callback callback) {
    callbacks_.Add(*this, std::move(callback));
}

// ---- testing hooks and the pump ----

void AssetBundleTesting::SetFramesToComplete(int frames) {
    // At least 1, so an asynchronous load that nobody asks for early waits for a pump.
    S().framesToComplete = std::max(1, frames);
}

void AssetBundleTesting::HoldAll(bool hold) {
    S().holdAll = hold;
}

void AssetBundleTesting::Hold(std::string pathSuffix) {
    for (auto& p : S().pendingCreates)
        if (MatchesSuffix(p.request->path(), pathSuffix)) p.held = true;
    // Moved last because the loop above still compares against it. The stored suffix applies to
    // file loads started later.
    S().holds.push_back(std::move(pathSuffix));
}

void AssetBundleTesting::Release(std::string_view pathSuffix) {
    // Needs the same text that was given to Hold, while the pending loads below are matched by
    // path suffix.
    std::erase(S().holds, std::string(pathSuffix));
    for (auto& p : S().pendingCreates)
        if (MatchesSuffix(p.request->path(), pathSuffix)) p.held = false;
}

void AssetBundleTesting::ReleaseAll() {
    S().holds.clear();
    for (auto& p : S().pendingCreates) p.held = false;
}

size_t AssetBundleTesting::PendingLoads() {
    // Counts bundle loads only, held ones included; asset requests are not part of it.
    return S().pendingCreates.size();
}

// Runs one frame of asynchronous work: due bundles complete and fire, then asset requests complete
// and fire, then destroyed assets are freed. A callback can therefore use assets from a bundle
// that was finished in the same frame.
void AssetBundleTesting::Pump() {
    auto& s = S();
    // Completions that come due now, in start order. Completing removes the entry.
    std::vector<std::shared_ptr<AssetBundleCreateRequest>> due;
    // Held entries are not counted down, so they resume with the frames they had left. With a
    // count of 2, the first pump leaves 1 and the second completes the load. Due requests are
    // gathered first because Complete erases from this list.
    for (auto& p : s.pendingCreates)
        if (!p.held && --p.framesLeft <= 0) due.push_back(p.request);
    for (auto& r : due) r->Complete();
    // Every completed request fires once, in completion order; callbacks may start loads.
    auto fire = std::move(s.toFire);
    // A bundle request completed inside one of these callbacks goes into the emptied list and
    // fires at the next pump.
    s.toFire.clear();
    for (auto& r : fire) r->FireCompleted();

    // Copied, not moved: Complete looks for the request in pendingAssets and queues it to fire
    // only if it is found there.
    auto assets = s.pendingAssets;
    for (auto& r : assets) r->Complete();
    auto assetFire = std::move(s.assetsToFire);
    s.assetsToFire.clear();
    for (auto& r : assetFire) r->FireCompleted();

    // Freed last, so objects destroyed by the callbacks above keep their memory until all of them
    // have returned.
    FlushDestroyedAssets();
}

void AssetBundleTesting::FailLoadFromFile(std::string path, int times) {
    // The path must equal the one later passed to the load, not just its suffix. A repeated call
    // replaces the count, and zero or less leaves an earlier one in place.
    if (times > 0) S().failFile[std::move(path)] = times;
}

void AssetBundleTesting::FailLoadFromMemory(int times) {
    S().failMemory = std::max(0, times);
}

int AssetBundleTesting::loadFromFileCalls() {
    return S().fileCalls;
}
int AssetBundleTesting::loadFromMemoryCalls() {
    return S().memoryCalls;
}
int AssetBundleTesting::asyncLoadsStarted() {
    return S().asyncStarted;
}

// Returns the shared state to its starting values. Bundles are unloaded first, while the loaded
// list still names them, and their objects go with them. Pending requests are dropped without
// firing, and the final flush frees what was destroyed.
void AssetBundleTesting::Reset() {
    AssetBundle::UnloadAllAssetBundles(true);
    auto& s = S();
    s.loaded.clear();
    s.pendingCreates.clear();
    s.toFire.clear();
    s.pendingAssets.clear();
    s.assetsToFire.clear();
    s.framesToComplete = 1;
    s.holdAll = false;
    s.holds.clear();
    s.failFile.clear();
    s.failMemory = 0;
    s.fileCalls = s.memoryCalls = s.asyncStarted = 0;
    s.refDepth = 0;
    FileFaults::Clear();
    FlushDestroyedAssets();
}

// ---- template references ----

bool TemplateContext::IsRef(const nlohmann::json& value) {
    if (!value.is_object()) return false;
    auto it = value.find("$ref");
    return it != value.end() && (it->is_string() || it->is_object());
}

bool TemplateContext::IsNodeRef(const nlohmann::json& value) {
    if (!value.is_object()) return false;
    auto it = value.find("$node");
    return it != value.end() && it->is_string();
}

// Finds an object inside the template being built. {"$node": "Body/Head", "type": "Animation"}
// looks up that child and asks it for the named component, while an empty path means the root
// itself.
Object* TemplateContext::ResolveNode(const nlohmann::json& value, AssetTypeQuery type) const {
    if (!root_ || !root_->alive()) return nullptr;
    const std::string path = value["$node"].get<std::string>();
    GameObject* go = root_;
    if (!path.empty()) {
        Transform* t = root_->transform()->Find(path);
        if (!t) return nullptr;
        go = t->gameObject();
    }
    auto typeIt = value.find("type");
    if (typeIt != value.end() && typeIt->is_string()) {
        Object* c = go->GetComponent(typeIt->get<std::string>());
        // The named component must also pass the query's filter; a mismatch gives null without
        // trying other components.
        return c && (!type.accepts || type.accepts(c)) ? c : nullptr;
    }
    // With no type named, a query that takes game objects gets the node itself; otherwise the
    // first live component that passes the filter is used.
    if (!type.accepts || type.acceptsGameObject) return go;
    for (const auto& c : go->components())
        if (c->alive() && type.accepts(c.get())) return c.get();
    return nullptr;
}

// Accepts a node reference, a plain "$ref" string holding a path, or a "$ref" object with path,
// bundle and type. Missing or non-string members read as empty, and only the path is required.
Object* TemplateContext::Resolve(const nlohmann::json& value, AssetTypeQuery type) {
    if (IsNodeRef(value)) return ResolveNode(value, type);
    if (!IsRef(value)) return nullptr;
    const auto& ref = value["$ref"];
    std::string path, bundleName, typeName;
    if (ref.is_string()) {
        path = ref.get<std::string>();
    } else {
        auto str = [&](const char* k) {
            auto it = ref.find(k);
            return it != ref.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        path = str("path");
        bundleName = str("bundle");
        typeName = str("type");
    }
    if (path.empty()) return nullptr;
    AssetBundle* target = owner_;
    // The owner is used when no bundle is named or the name is its own. Any other bundle must
    // already be loaded; it is not loaded from here, and the reference reads null without it.
    if (!bundleName.empty() && (!owner_ || !owner_->alive() || owner_->name() != bundleName))
        target = AssetBundle::FindLoaded(bundleName);
    if (!target) return nullptr;
    return detail::LoadFromBundle(target, path, type, typeName);
}

namespace {
// Created on first use, so readers can be added during static initialisation in any order. The
// transparent comparison lets Find search with a string_view without building a string.
std::map<std::string, TemplateFields::Reader, std::less<>>& Readers() {
    static std::map<std::string, TemplateFields::Reader, std::less<>> r;
    return r;
}
}  // namespace

void TemplateFields::Add(std::string typeName, Reader reader) {
    // A second reader for the same type name replaces the first.
    Readers()[std::move(typeName)] = std::move(reader);
}

const TemplateFields::Reader* TemplateFields::Find(std::string_view typeName) {
    auto& r = Readers();
    auto it = r.find(typeName);
    return it == r.end() ? nullptr : &it->second;
}

}  // namespace engine
