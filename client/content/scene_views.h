#pragma once
// Pooled instances of templates addressed by resource path or by a small integer id: the
// scripts preload template paths, pin each path to an id, then create, place, recycle and
// re-skin instances by id without passing strings or vectors on every call. Scenes and
// templates carry the component; nothing creates it in code. Main thread only.
//
// Id 0 stands for the placeholder "InvalidResourcePath" once BeginPreload ran; serial ids
// 1, 2, ... are handed out in pinning order and restart only after Clear or ReleasePreload.
// Templates loaded by AddPreload keep the bundle references their loads took for as long as
// the bundles stay loaded; the pools never take or give back bundle references.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/content/resource_map.h"
#include "client/core/game_object_pools.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"

namespace lua {
class Module;
}

namespace corva {

struct ShaderSwitch {
    engine::Ref<engine::Shader> Orignal;
    engine::Ref<engine::Shader> ChangTo;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("ShaderSwitch");
        d.template Ctor<>();
        d.Field("Orignal", &ShaderSwitch::Orignal);
        d.Field("ChangTo", &ShaderSwitch::ChangTo);
    }
};

class SceneViewBase : public engine::Component {
  public:
    using InstantiateCall = std::function<void(int, engine::GameObject*)>;
    using PreloadCall = std::function<void(int)>;
    struct InstantiateCallback {
        int InstantiateId = 0;
        engine::Ref<engine::GameObject> Prefab;
        InstantiateCall Callback;
    };

    static constexpr std::string_view InvalidResourcePath = "InvalidResourcePath";
    static inline int OneFrameInstantiateCount = 5;

    SceneViewBase() = default;
    // Copies the authored settings; pools, ids and caches start empty.
    SceneViewBase(const SceneViewBase& other);
    ~SceneViewBase() override;
    static constexpr std::string_view kTypeName = "SceneViewBase";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Texture2D> landform;
    std::vector<ShaderSwitch> _ShaderSwitchs;
    float GCTimeS = 600.0f;

    // ---- registration and ids ----
    void BeginPreload(const std::vector<std::string>& paths, PreloadCall cb);
    bool AddPreload(const std::string& path, int freeCount);
    bool AddPreloadObj(const std::string& path, engine::GameObject* obj, int freeCount);
    int GetOrPinId(const std::string& path);

    // ---- by path ----
    engine::GameObject* Instantiate(const std::string& path, engine::Vector3 pos,
                                    engine::Quaternion rotate, engine::Vector3 scale,
                                    engine::Transform* parent, bool worldRotate);
    void InstantiateAsync(const std::string& path, int instantiateId, InstantiateCall cb);
    void Release(const std::string& path, engine::GameObject* obj);
    engine::GameObject* GetPrefab(const std::string& path) const;
    int FreeCount(const std::string& path);
    int TotalCount(const std::string& path);

    // ---- by id ----
    engine::GameObject* InstantiateById(int id, engine::Vector3 pos, engine::Quaternion rotate,
                                        engine::Vector3 scale, engine::Transform* parent,
                                        bool worldRotate);
    engine::GameObject* InstantiateByIdOptimized(int id, float px, float py, float pz, float rx,
                                                 float ry, float rz, float rw, float sx, float sy,
                                                 float sz, engine::Transform* parent,
                                                 bool worldRotate);
    void InstantiateAsyncById(int id, int instantiateId, InstantiateCall cb);
    engine::GameObject* ReleaseById(int id, engine::GameObject* obj);
    engine::GameObject* GetPrefabById(int id);
    void ChangeSpriteById(engine::GameObject* obj, int id);

    // ---- appearance ----
    void ChangeSprite(engine::GameObject* obj, engine::GameObject* templ);
    void ChangeSpriteByPath(engine::GameObject* obj, const std::string& path);
    void ChageShader(int index, engine::GameObject* obj, bool change);

    // ---- clearing ----
    void ClearById(int id);
    void Clear();
    void ReleasePreload();

    size_t queuedCount() const { return _InstantiateQueue.size(); }
    Core::GameObjectPools* pools() const { return _GameObjectPools.get(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Every public member is visible to the scripts; the authored ones are stored.
    template <class D>
    static void Describe(D& d) {
        using SV = SceneViewBase;
        d.template Base<engine::Component>();
        d.Static("OneFrameInstantiateCount", &SV::OneFrameInstantiateCount);
        d.Constant("InvalidResourcePath", std::string(InvalidResourcePath));
        d.Field("landform", &SV::landform);
        d.Field("_ShaderSwitchs", &SV::_ShaderSwitchs);
        d.Field("GCTimeS", &SV::GCTimeS);
        d.Method("BeginPreload", &SV::BeginPreload);
        d.Method("AddPreload", &SV::AddPreload);
        d.Method("AddPreloadObj", &SV::AddPreloadObj);
        d.Method("GetOrPinId", &SV::GetOrPinId);
        d.Method("Instantiate", &SV::Instantiate);
        d.Method("InstantiateAsync", &SV::InstantiateAsync);
        d.Method("Release", &SV::Release);
        d.Method("GetPrefab", &SV::GetPrefab);
        d.Method("FreeCount", &SV::FreeCount);
        d.Method("TotalCount", &SV::TotalCount);
        d.Method("InstantiateById", &SV::InstantiateById);
        d.Method("InstantiateByIdOptimized", &SV::InstantiateByIdOptimized);
        d.Method("InstantiateAsyncById", &SV::InstantiateAsyncById);
        d.Method("ReleaseById", &SV::ReleaseById);
        d.Method("GetPrefabById", &SV::GetPrefabById);
        d.Method("ChangeSpriteById", &SV::ChangeSpriteById);
        d.Method("ChangeSprite", &SV::ChangeSprite);
        d.Method("ChangeSpriteByPath", &SV::ChangeSpriteByPath);
        d.Method("ChageShader", &SV::ChageShader);
        d.Method("ClearById", &SV::ClearById);
        d.Method("Clear", &SV::Clear);
        d.Method("ReleasePreload", &SV::ReleasePreload);
    }
    static void Bind(lua::Module& m);

  private:
    engine::Routine PreloadRoutine(std::vector<std::string> paths, PreloadCall cb);
    bool Registered(const std::string& path) const;
    const std::string* PathOf(int id) const;
    void DestroyPlaceholder();
    void UnregisterAll();
    Core::GameObjectPools& Pools();

    std::unique_ptr<Core::GameObjectPools> _GameObjectPools;
    std::unordered_map<int, std::string> _Id2Path;
    StringMap<int> _Path2Id;
    int _SerialId = 0;
    StringMap<engine::Ref<engine::GameObject>> _Templates;
    std::unordered_map<int, engine::Ref<engine::Sprite>> _Template2Sprites;
    std::unordered_map<int, engine::Ref<engine::SpriteRenderer>> _GameObject2Renderer;
    std::deque<InstantiateCallback> _InstantiateQueue;
    engine::Ref<engine::GameObject> placeholder_;
    engine::Vector3 posCache;
    engine::Quaternion rotateCache = engine::Quaternion::identity();
    engine::Vector3 scaleCache;
};

}  // namespace corva
