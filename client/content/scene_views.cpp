/*
 * Creates and recycles scene objects from preloaded templates, addressed by resource path or by a
 * small integer id. Preloading fills _Templates, GetOrPinId ties a path to an id, and the ById
 * methods turn the id back into a path before doing the same work. Instantiate takes an object
 * from the template's pool and Release returns it, so a path has to be preloaded first.
 * InstantiateAsync queues requests that Update serves a limited number at a time. Clear empties
 * the view but keeps its pools object, while ReleasePreload disposes of the pools and runs on
 * destruction.
 */
#include "client/content/scene_views.h"

#include <algorithm>

#include "client/content/resource_helper.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/describe.h"

namespace corva {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;

namespace {

// Tests the squared length, so vectors shorter than about 0.00001 count as zero: a length of
// 0.000001 squares to 1e-12 and passes, 0.001 squares to 1e-6 and does not.
bool IsZero(Vector3 v) {
    return v.sqrMagnitude() < 1e-10f;
}

// Replaces the first {0} and leaves a text without one unchanged.
std::string Format(std::string_view text, std::string_view a) {
    std::string out(text);
    if (size_t at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, a);
    return out;
}

// The first sprite renderer on the object or its descendants that are active themselves;
// templates sit under an inactive holder, so activeInHierarchy would hide every one.
engine::SpriteRenderer* FirstSpriteRenderer(GameObject* go) {
    // The starting object is searched whatever its own active flag says; the flag is tested on
    // descendants, and an inactive child hides its whole subtree.
    if (auto* r = go->GetComponent<engine::SpriteRenderer>()) return r;
    for (engine::Transform* child : go->transform()->children()) {
        GameObject* c = child->gameObject();
        if (!c->activeSelf()) continue;
        if (auto* r = FirstSpriteRenderer(c)) return r;
    }
    return nullptr;
}

}  // namespace

// Copies these three settings and nothing else, so a copy starts without the source's templates,
// ids, pools or queued requests.
SceneViewBase::SceneViewBase(const SceneViewBase& other)
    : engine::Component(),
      landform(other.landform),
      _ShaderSwitchs(other._ShaderSwitchs),
      GCTimeS(other.GCTimeS) {}

SceneViewBase::~SceneViewBase() = default;

// Created on first use, so calls that arrive before Awake work too.
Core::GameObjectPools& SceneViewBase::Pools() {
    if (!_GameObjectPools) _GameObjectPools = std::make_unique<Core::GameObjectPools>(gameObject());
    return *_GameObjectPools;
}

void SceneViewBase::Awake() {
    Pools();
}

// Also true for a path whose load failed, since it is stored with a null template.
bool SceneViewBase::Registered(const std::string& path) const {
    return _Templates.find(path) != _Templates.end();
}

// The pointer leads into _Id2Path and dies with that entry, so copy the string before erasing the
// id.
const std::string* SceneViewBase::PathOf(int id) const {
    auto it = _Id2Path.find(id);
    return it == _Id2Path.end() ? nullptr : &it->second;
}

// Sets up id 0 as an empty placeholder object before anything loads. GetOrPinId answers 0 for a
// path without a usable template, so instantiating that id gives an empty object instead of an
// error. After ClearById(0) or Clear, the next call builds it again.
void SceneViewBase::BeginPreload(const std::vector<std::string>& paths, PreloadCall cb) {
    if (!PathOf(0)) {
        GameObject* ph = GameObject::Create(std::string(InvalidResourcePath));
        // Under this object, so it goes when the view goes.
        ph->transform()->SetParent(transform(), false);
        placeholder_ = Ref<GameObject>(ph);
        const std::string key(InvalidResourcePath);
        _Id2Path[0] = key;
        _Path2Id[key] = 0;
        _Templates[key] = placeholder_;
    }
    StartRoutine(PreloadRoutine(paths, std::move(cb)));
}

// The paths are taken by value because the routine outlives the call that started it. The count
// covers skipped paths too: for A, A, B the callback gets 1, 2, 3, with a frame's wait after the
// first A and after B but none after the repeat. One more frame passes at the end.
engine::Routine SceneViewBase::PreloadRoutine(std::vector<std::string> paths, PreloadCall cb) {
    int count = 0;
    for (const std::string& path : paths) {
        ++count;
        const bool added = AddPreload(path, 10);
        if (cb) cb(count);
        if (added) co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
}

// Returns true when the path was newly registered, even if the load failed. A failure is stored as
// null, so the path is not loaded again until it is cleared.
bool SceneViewBase::AddPreload(const std::string& path, int freeCount) {
    if (Registered(path)) return false;
    GameObject* templ = ResourceHelper::Instance()->Load<GameObject>(path);
    if (!templ) {
        _Templates[path] = nullptr;
        engine::Log::Error(Format("Load:{0}  Failed!!", path));
        return true;
    }
    _Templates[path] = Ref<GameObject>(templ);
    Pools().SetGCFreeCount(templ, freeCount);
    return true;
}

// Registers an object the caller already has, under the same rules as AddPreload; a null or dead
// object counts as a failed load.
bool SceneViewBase::AddPreloadObj(const std::string& path, GameObject* obj, int freeCount) {
    if (Registered(path)) return false;
    if (!obj || !obj->alive()) {
        _Templates[path] = nullptr;
        engine::Log::Error(Format("Load:{0}  Failed!!", path));
        return true;
    }
    _Templates[path] = Ref<GameObject>(obj);
    Pools().SetGCFreeCount(obj, freeCount);
    return true;
}

// The counter is raised before use, so after a Clear the first id is 1 and 0 stays with the
// placeholder. Clear restarts the numbering, so an id kept across it may later stand for another
// path. ClearById does not restart it.
int SceneViewBase::GetOrPinId(const std::string& path) {
    if (auto it = _Path2Id.find(path); it != _Path2Id.end()) return it->second;
    auto t = _Templates.find(path);
    if (t == _Templates.end() || !t->second) return 0;
    const int id = ++_SerialId;
    _Id2Path[id] = path;
    _Path2Id[path] = id;
    return id;
}

GameObject* SceneViewBase::Instantiate(const std::string& path, Vector3 pos, Quaternion rotate,
                                       Vector3 scale, engine::Transform* parent, bool worldRotate) {
    auto t = _Templates.find(path);
    if (t == _Templates.end()) {
        engine::Log::Error(
            Format("call Instantiate: {0}  should preload(call AddPreload()) first!!", path));
        return nullptr;
    }
    // A path registered after a failed load has a null template and ends in the second error,
    // unlike an unregistered path above.
    GameObject* go = t->second ? Pools().Get(t->second.get()) : nullptr;
    if (!go) {
        engine::Log::Error(Format("call Instantiate: {0}  get null!!", path));
        return nullptr;
    }
    engine::Transform* tr = go->transform();
    // With a live parent, the position is local and the rotation is local unless worldRotate is
    // set. Without one, both are in world space and the parent is left as the pool set it.
    if (parent && parent->alive()) {
        tr->SetParent(parent, true);
        if (!IsZero(pos)) tr->SetLocalPosition(pos);
        if (worldRotate)
            tr->SetRotation(rotate);
        else
            tr->SetLocalRotation(rotate);
    } else {
        if (!IsZero(pos)) tr->SetPosition(pos);
        tr->SetRotation(rotate);
    }
    // A zero vector means leave unchanged, here and for the position, so passing zero does not
    // move an object to the origin. The rotation is applied in every case.
    if (!IsZero(scale)) tr->SetLocalScale(scale);
    return go;
}

// An unregistered path calls back with null before this returns. A path whose load failed is
// queued like the others and gets its null from Update.
void SceneViewBase::InstantiateAsync(const std::string& path, int instantiateId,
                                     InstantiateCall cb) {
    auto t = _Templates.find(path);
    if (t == _Templates.end()) {
        if (cb) cb(instantiateId, nullptr);
        return;
    }
    _InstantiateQueue.push_back({instantiateId, t->second, std::move(cb)});
}

// The path must be the one the object was instantiated from, since it selects the pool that takes
// the object back.
void SceneViewBase::Release(const std::string& path, GameObject* obj) {
    if (!obj || !obj->alive()) {
        engine::Log::Error("release " + path + " is null!!");
        return;
    }
    auto t = _Templates.find(path);
    if (t != _Templates.end() && t->second) {
        Pools().Release(t->second.get(), obj);
        return;
    }
    // Unknown, or registered after a failed load: there is no pool to take it back.
    engine::Log::Error(
        Format("call Release: {0}  but not preload please (call AddPreload()) first!!", path));
    engine::Destroy(obj);
}

// Null means either unknown or failed to load; Registered tells the two apart.
GameObject* SceneViewBase::GetPrefab(const std::string& path) const {
    auto t = _Templates.find(path);
    return t == _Templates.end() ? nullptr : t->second.get();
}

// -1 means there is no template, as distinct from a pool with 0 free objects.
int SceneViewBase::FreeCount(const std::string& path) {
    GameObject* templ = GetPrefab(path);
    return templ ? Pools().FreeCount(templ) : -1;
}

int SceneViewBase::TotalCount(const std::string& path) {
    GameObject* templ = GetPrefab(path);
    return templ ? Pools().TotalCount(templ) : -1;
}

namespace {
std::string UnknownId(std::string_view op, int id) {
    return "call " + std::string(op) + ": " + std::to_string(id) +
           " get path null. should call GetOrPinId(path) first!!";
}
}  // namespace

GameObject* SceneViewBase::InstantiateById(int id, Vector3 pos, Quaternion rotate, Vector3 scale,
                                           engine::Transform* parent, bool worldRotate) {
    const std::string* path = PathOf(id);
    if (!path) {
        engine::Log::Error(UnknownId("InstantiateById", id));
        return nullptr;
    }
    return Instantiate(*path, pos, rotate, scale, parent, worldRotate);
}

GameObject* SceneViewBase::InstantiateByIdOptimized(int id, float px, float py, float pz, float rx,
                                                    float ry, float rz, float rw, float sx,
                                                    float sy, float sz, engine::Transform* parent,
                                                    bool worldRotate) {
    posCache = {px, py, pz};
    rotateCache = Quaternion{rx, ry, rz, rw};
    scaleCache = {sx, sy, sz};
    const std::string* path = PathOf(id);
    if (!path) {
        engine::Log::Error(UnknownId("InstantiateById", id));
        return nullptr;
    }
    return Instantiate(*path, posCache, rotateCache, scaleCache, parent, worldRotate);
}

// An unknown id is logged and cb is not called, whereas InstantiateAsync answers an unknown path
// with null.
void SceneViewBase::InstantiateAsyncById(int id, int instantiateId, InstantiateCall cb) {
    const std::string* path = PathOf(id);
    if (!path) {
        engine::Log::Error(UnknownId("InstantiateAsyncById", id));
        return;
    }
    InstantiateAsync(*path, instantiateId, std::move(cb));
}

// Returns null on both paths, so a caller can clear its own handle by assigning the result.
GameObject* SceneViewBase::ReleaseById(int id, GameObject* obj) {
    const std::string* path = PathOf(id);
    if (!path) {
        engine::Log::Error(UnknownId("ReleaseById", id));
        return nullptr;
    }
    Release(*path, obj);
    return nullptr;
}

GameObject* SceneViewBase::GetPrefabById(int id) {
    const std::string* path = PathOf(id);
    if (!path) {
        engine::Log::Error(UnknownId("GetPrefabById", id));
        return nullptr;
    }
    return GetPrefab(*path);
}

void SceneViewBase::ChangeSpriteById(GameObject* obj, int id) {
    const std::string* path = PathOf(id);
    if (!path) {
        engine::Log::Error(UnknownId("ChangeSpriteById", id));
        return;
    }
    ChangeSprite(obj, GetPrefab(*path));
}

// Finds the renderer of the object and the sprite of the template once per instance id and
// remembers both, including a null result. A renderer added after the first call is therefore not
// noticed until the caches are cleared. If either one is null, the object keeps its sprite.
void SceneViewBase::ChangeSprite(GameObject* obj, GameObject* templ) {
    if (!obj || !obj->alive()) {
        engine::Log::Warning("ChangeSprite obj null");
        return;
    }
    if (!templ || !templ->alive()) return;
    engine::SpriteRenderer* renderer = nullptr;
    if (auto it = _GameObject2Renderer.find(obj->GetInstanceID());
        it != _GameObject2Renderer.end()) {
        renderer = it->second.get();
    } else {
        renderer = FirstSpriteRenderer(obj);
        _GameObject2Renderer[obj->GetInstanceID()] = Ref<engine::SpriteRenderer>(renderer);
    }
    engine::Sprite* sprite = nullptr;
    if (auto it = _Template2Sprites.find(templ->GetInstanceID()); it != _Template2Sprites.end()) {
        sprite = it->second.get();
    } else {
        auto* r = FirstSpriteRenderer(templ);
        sprite = r ? r->sprite() : nullptr;
        _Template2Sprites[templ->GetInstanceID()] = Ref<engine::Sprite>(sprite);
    }
    if (renderer && sprite) renderer->SetSprite(sprite);
}

void SceneViewBase::ChangeSpriteByPath(GameObject* obj, const std::string& path) {
    ChangeSprite(obj, GetPrefab(path));
}

// The index picks a pair of shaders: change true selects ChangTo, false selects Orignal. An index
// out of range or an unset shader does nothing.
void SceneViewBase::ChageShader(int index, GameObject* obj, bool change) {
    if (index < 0 || index >= static_cast<int>(_ShaderSwitchs.size())) return;
    if (!obj || !obj->alive()) return;
    const ShaderSwitch& sw = _ShaderSwitchs[static_cast<size_t>(index)];
    engine::Shader* target = change ? sw.ChangTo.get() : sw.Orignal.get();
    if (!target) return;
    for (engine::Renderer* r : obj->GetComponentsInChildren<engine::Renderer>(true)) {
        engine::Material* shared = r->sharedMaterial();
        // Compared through the shared material, so a renderer already showing the target shader
        // does not reach material().
        if (!shared || shared->shaderName() == target->name()) continue;
        if (engine::Material* own = r->material()) own->SetShaderName(target->name());
    }
}

// Empties the whole queue, not just requests for this id, and does so even when the id is unknown.
// Callbacks waiting there are not called.
void SceneViewBase::ClearById(int id) {
    _InstantiateQueue.clear();
    const std::string* found = PathOf(id);
    if (!found) return;
    // Copied because found points into the _Id2Path entry erased below.
    const std::string path = *found;
    _GameObject2Renderer.clear();
    _Id2Path.erase(id);
    _Path2Id.erase(path);
    auto t = _Templates.find(path);
    if (t == _Templates.end()) return;
    if (GameObject* templ = t->second.get()) {
        _Template2Sprites.erase(templ->GetInstanceID());
        Pools().Clear(templ);
    }
    // For id 0 the template is the placeholder this view created, so the object itself is
    // destroyed too, after its pool has been cleared.
    if (t->second == placeholder_) DestroyPlaceholder();
    _Templates.erase(t);
}

void SceneViewBase::DestroyPlaceholder() {
    if (placeholder_) engine::Destroy(placeholder_.get());
    placeholder_.Reset();
}

void SceneViewBase::UnregisterAll() {
    _Templates.clear();
}

// Waiting callbacks are dropped uncalled. The pools object survives, so the view can be preloaded
// again.
void SceneViewBase::Clear() {
    _SerialId = 0;
    _InstantiateQueue.clear();
    _Id2Path.clear();
    _Path2Id.clear();
    _Template2Sprites.clear();
    _GameObject2Renderer.clear();
    Pools().ClearAll();
    DestroyPlaceholder();
    UnregisterAll();
}

// Uses the pool pointer directly, because Pools() would create one just to dispose of it. The
// request queue is not touched here.
void SceneViewBase::ReleasePreload() {
    _Id2Path.clear();
    _Path2Id.clear();
    _SerialId = 0;
    _Template2Sprites.clear();
    _GameObject2Renderer.clear();
    if (_GameObjectPools) _GameObjectPools->Dispose();
    DestroyPlaceholder();
    UnregisterAll();
}

void SceneViewBase::Update() {
    // A limit of zero or less pauses the queue; it must be caught here, as a negative value would
    // become a huge count in the cast below.
    if (_InstantiateQueue.empty() || OneFrameInstantiateCount <= 0) return;
    // With 8 waiting and a limit of 5, five are served now and three next time. The count is fixed
    // before the loop, so requests added by callbacks do not raise it.
    const size_t n =
        std::min(_InstantiateQueue.size(), static_cast<size_t>(OneFrameInstantiateCount));
    // The empty test is repeated because a callback may clear the queue. The entry is moved out
    // and popped before its callback runs, so changing the queue there is allowed.
    for (size_t i = 0; i < n && !_InstantiateQueue.empty(); ++i) {
        InstantiateCallback entry = std::move(_InstantiateQueue.front());
        _InstantiateQueue.pop_front();
        GameObject* go = entry.Prefab ? Pools().Get(entry.Prefab.get()) : nullptr;
        if (entry.Callback) entry.Callback(entry.InstantiateId, go);
    }
}

void SceneViewBase::OnDestroy() {
    // Done here because ReleasePreload leaves the queue alone; waiting callbacks are not called.
    _InstantiateQueue.clear();
    ReleasePreload();
}

// ShaderSwitch is registered as well as the view that holds a list of them.
void SceneViewBase::Bind(lua::Module& m) {
    lua::BindType<ShaderSwitch>(m);
    lua::BindType<SceneViewBase>(m);
}

}  // namespace corva
