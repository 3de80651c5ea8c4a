#pragma once
// What the scripts see of the texture fog of war: the fog's set-up, pooled revealers kept by
// area id or troop id, their removal, and the fog renders. FOWRender feeds the fog textures
// and the blend factor to its object's shared material before the object is drawn. Main
// thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/object_pool.h"
#include "client/core/singleton.h"
#include "client/map/fow_revealer.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class GameObject;
}  // namespace engine
namespace lua {
class Module;
}

namespace corva {

class FOWRender : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "FOWRender";
    std::string_view TypeName() const override { return kTypeName; }
    FOWRender() = default;
    FOWRender(const FOWRender&) = delete;

    void Activate(bool active);
    bool IsActive() const;
    void SetMaterialAlpha(float alpha);
    engine::Material* material() const { return mMat.get(); }

    void Start() override;
    // The last step before the frame is drawn: the material gets this frame's textures and
    // blend factor.
    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Method("Activate", &FOWRender::Activate);
        d.Property("IsActive", &FOWRender::IsActive);
        d.Method("SetMaterialAlpha", &FOWRender::SetMaterialAlpha);
    }

  private:
    engine::Ref<engine::Material> mMat;
};

class FOWLogicMgr : public Singleton<FOWLogicMgr> {
  public:
    using CirclePtr = std::shared_ptr<FOWCircleRevealer>;
    using RectPtr = std::shared_ptr<FOWRectRevealer>;

    static FOWLogicMgr* GetInstance() { return Instance(); }

    void Init(engine::Vector3 pos, engine::Vector3 angle, int worldW, float gridW, int texSize,
              const std::string& renderPath, engine::GameObject* obj);
    void AddCircleRevealer(engine::Vector3 position, float radius, int areaId);
    void AddRectRevealer(engine::Vector3 posLeftBt, engine::Vector3 posRightTop, int areaId);
    void AddCircleSelectRevealer(engine::Vector3 position, float radius, int areaId);
    void UpdateTroopRevealer(const std::string& uId, engine::Vector3 position, float radius,
                             int areaId);
    void RemoveRevealers(int areaId);
    void RemoveSelectRevealers(int areaId);
    void RemoveTroopRevealers(const std::string& uid);
    void RenderImmediately();
    void SetActivate(bool isActivate);
    void StopUpdateBuffer(bool isWork);
    void Update();
    void UpdateRenderAlpha(float alpha);
    void SetBlurCount(int count);
    std::string SaveBufferToPng();
    void Clear();

    static inline std::string mRenderPath = "Assets/Art/Map/Fog/FOWRender.prefab";
    static Core::ObjectPool<CirclePtr>& circleRevealerPool();
    static Core::ObjectPool<RectPtr>& rectRevealerPool();
    // The pools emptied (process state between tests).
    static void ResetPools();

    size_t revealerCount() const { return mRevealers.size(); }
    size_t selectRevealerCount() const { return mSelectRevealers.size(); }
    size_t troopCount() const { return troopsRevealer.size(); }
    const std::vector<engine::Ref<FOWRender>>& renders() const { return mRenders; }

    static void Bind(lua::Module& m);

  protected:
    void OnCreate() override;
    void OnDispose() override;

  private:
    void CreateRender(engine::GameObject* obj, engine::Vector3 pos, engine::Vector3 angle);
    void ReleaseToPool(const std::shared_ptr<IFOWRevealer>& r);
    void Refresh();

    std::vector<std::shared_ptr<IFOWRevealer>> mRevealers;
    std::vector<std::shared_ptr<IFOWRevealer>> mSelectRevealers;
    std::map<std::string, CirclePtr> troopsRevealer;
    std::vector<engine::Ref<FOWRender>> mRenders;
};

}  // namespace corva
