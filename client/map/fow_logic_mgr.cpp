/*
 * Script-side control of the fog. FOWLogicMgr draws revealers from two shared pools, hands them to
 * FOWSystem's queues and remembers them by area or troop id, so that removal can queue them out
 * again and return them to the pool. FOWRender sits on the scripts' map object and passes the
 * system's textures and blend factor to the material. Init has to come first, since it sets the
 * fog's dimensions and attaches the render component; Update then keeps the render objects'
 * visibility in step with the system.
 */
#include "client/map/fow_logic_mgr.h"

#include "client/map/fow_system.h"
#include "engine/math/quaternion.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

using engine::Vector3;

// ---- FOWRender ----

void FOWRender::Start() {
    // The first renderer found supplies the material; without one the component switches itself
    // off and mMat stays empty.
    auto renderers = gameObject()->GetComponentsInChildren<engine::Renderer>(true);
    if (renderers.empty()) {
        SetEnabled(false);
        return;
    }
    mMat = engine::Ref<engine::Material>(renderers.front()->sharedMaterial());
}

void FOWRender::LateUpdate() {
    // IsCreated() is tested first because Instance() would create a fog system just to be asked
    // for its textures.
    if (!mMat || !FOWSystem::IsCreated()) return;
    FOWSystem* fog = FOWSystem::Instance();
    // Null until the system has uploaded its first pass, and again after its display is dropped.
    // Both textures are made together, so one check covers the pair.
    if (!fog->texture()) return;
    mMat->SetTexture("_MaskTex", fog->texture());
    mMat->SetTexture("_SelectTex", fog->selectTexture());
    mMat->SetFloat("_BlendFactor", fog->blendFactor());
}

void FOWRender::Activate(bool active) {
    gameObject()->SetActive(active);
}

bool FOWRender::IsActive() const {
    return gameObject()->activeSelf();
}

void FOWRender::SetMaterialAlpha(float alpha) {
    // Has no effect before Start has found a material.
    if (mMat) mMat->SetFloat("_AlphaRange", alpha);
}

// ---- FOWLogicMgr ----

Core::ObjectPool<FOWLogicMgr::CirclePtr>& FOWLogicMgr::circleRevealerPool() {
    // Built at the first call and shared by the whole process, so pooled revealers outlive a
    // manager instance.
    static Core::ObjectPool<CirclePtr> pool;
    return pool;
}

Core::ObjectPool<FOWLogicMgr::RectPtr>& FOWLogicMgr::rectRevealerPool() {
    static Core::ObjectPool<RectPtr> pool;
    return pool;
}

void FOWLogicMgr::ResetPools() {
    circleRevealerPool().Clear();
    rectRevealerPool().Clear();
    mRenderPath = "Assets/Art/Map/Fog/FOWRender.prefab";
}

void FOWLogicMgr::OnCreate() {
    mRevealers.clear();
    mSelectRevealers.clear();
    troopsRevealer.clear();
}

void FOWLogicMgr::OnDispose() {
    if (FOWSystem::IsCreated()) engine::Destroy(FOWSystem::Instance());
}

void FOWLogicMgr::Init(Vector3 pos, Vector3 angle, int worldW, float gridW, int texSize,
                       const std::string& renderPath, engine::GameObject* obj) {
    // Runs before the new set-up so that old revealers return to their pools and old render
    // components are gone.
    Clear();
    mRenderPath = renderPath;
    // Must precede CreateRender, which reads the grid width and world size back from the system.
    FOWSystem::Instance()->Init(worldW, gridW, texSize);
    CreateRender(obj, pos, angle);
}

void FOWLogicMgr::CreateRender(engine::GameObject* obj, Vector3 pos, Vector3 angle) {
    // A null object is allowed: the fog then runs without a render component.
    if (!obj) return;
    auto* render = obj->AddComponent<FOWRender>();
    mRenders.emplace_back(render);
    auto* fog = FOWSystem::Instance();
    // World side length, used as the x and z scale: 200 cells of width 1.5 give 300, which fits a
    // mesh of unit size.
    const float side = fog->gridWidth * static_cast<float>(fog->worldSize);
    auto* t = obj->transform();
    t->SetLocalPosition(pos);
    t->SetLocalRotation(engine::Quaternion::Euler(angle));
    t->SetLocalScale({side, 1, side});
}

void FOWLogicMgr::AddCircleRevealer(Vector3 position, float radius, int areaId) {
    CirclePtr r = circleRevealerPool().Get();
    // Filled in before it is queued, because a pooled revealer may still hold the data of its
    // previous use. It shows up once a pass has drained the queue.
    r->InitInfo(position, radius, areaId);
    FOWSystem::AddRevealer(r);
    mRevealers.push_back(r);
}

void FOWLogicMgr::AddRectRevealer(Vector3 lb, Vector3 rt, int areaId) {
    RectPtr r = rectRevealerPool().Get();
    r->InitInfo(lb, rt, areaId);
    FOWSystem::AddRevealer(r);
    mRevealers.push_back(r);
}

void FOWLogicMgr::AddCircleSelectRevealer(Vector3 position, float radius, int areaId) {
    CirclePtr r = circleRevealerPool().Get();
    r->InitInfo(position, radius, areaId);
    FOWSystem::AddSelectRevealer(r);
    mSelectRevealers.push_back(r);
}

void FOWLogicMgr::UpdateTroopRevealer(const std::string& uId, Vector3 position, float radius,
                                      int areaId) {
    auto it = troopsRevealer.find(uId);
    if (it != troopsRevealer.end()) {
        // A known troop just moves: radius and areaId count at its first call. No queueing is
        // needed, as the next pass copies the new position.
        it->second->UpdateData(position);
        return;
    }
    CirclePtr r = circleRevealerPool().Get();
    r->InitInfo(position, radius, areaId);
    FOWSystem::AddRevealer(r);
    troopsRevealer.emplace(uId, std::move(r));
}

void FOWLogicMgr::ReleaseToPool(const std::shared_ptr<IFOWRevealer>& r) {
    // The shape is fixed by the constructor of the concrete class, which is what makes the static
    // casts below valid.
    if (r->GetShape() == IFOWRevealer::Shape::Rectangle)
        rectRevealerPool().Release(std::static_pointer_cast<FOWRectRevealer>(r));
    else
        circleRevealerPool().Release(std::static_pointer_cast<FOWCircleRevealer>(r));
}

void FOWLogicMgr::Refresh() {
    // Without a fog there is nothing to refresh (and no fog is made for it).
    if (FOWSystem::IsCreated()) FOWSystem::Instance()->RenderImmediately();
}

void FOWLogicMgr::RemoveRevealers(int areaId) {
    // Walks backward so that erasing does not shift entries still to be visited: with matches at 1
    // and 2, erasing 2 moves the old 3 down, and that one has been checked.
    for (size_t i = mRevealers.size(); i-- > 0;) {
        // A copy of the pointer, since the erase below destroys the list's own.
        auto r = mRevealers[i];
        if (r->GetAreaId() != areaId) continue;
        mRevealers.erase(mRevealers.begin() + static_cast<std::ptrdiff_t>(i));
        FOWSystem::RemoveRevealer(r);
        ReleaseToPool(r);
    }
    // Runs a pass now, so the queued removals take effect without waiting for the next scheduled
    // update.
    Refresh();
}

void FOWLogicMgr::RemoveSelectRevealers(int areaId) {
    for (size_t i = mSelectRevealers.size(); i-- > 0;) {
        auto r = mSelectRevealers[i];
        if (r->GetAreaId() != areaId) continue;
        mSelectRevealers.erase(mSelectRevealers.begin() + static_cast<std::ptrdiff_t>(i));
        FOWSystem::RemoveSelectRevealer(r);
        circleRevealerPool().Release(std::static_pointer_cast<FOWCircleRevealer>(r));
    }
    Refresh();
}

void FOWLogicMgr::RemoveTroopRevealers(const std::string& uid) {
    auto it = troopsRevealer.find(uid);
    if (it == troopsRevealer.end()) return;
    // Moved out first because the erase destroys the map node. An unknown id returns above without
    // a refresh.
    CirclePtr r = std::move(it->second);
    troopsRevealer.erase(it);
    FOWSystem::RemoveRevealer(r);
    circleRevealerPool().Release(r);
    Refresh();
}

void FOWLogicMgr::RenderImmediately() {
    Refresh();
}

// Turning the fog off also joins the worker, so the call may wait for a running pass to end.
void FOWLogicMgr::SetActivate(bool isActivate) {
    auto* fog = FOWSystem::Instance();
    fog->enableRender = isActivate;
    fog->SetThreadWork(isActivate);
    for (const auto& r : mRenders)
        if (r) r->Activate(isActivate);
}

// The argument tells whether the worker should run: true starts it, false stops it. The render
// objects stay as they are.
void FOWLogicMgr::StopUpdateBuffer(bool isWork) {
    FOWSystem::Instance()->SetThreadWork(isWork);
}

void FOWLogicMgr::Update() {
    // Follows enableRender, which the system itself clears when it is reset, so the objects are
    // hidden then too.
    const bool show = FOWSystem::IsCreated() && FOWSystem::Instance()->enableRender;
    for (const auto& r : mRenders)
        if (r && r->IsActive() != show) r->Activate(show);
}

void FOWLogicMgr::UpdateRenderAlpha(float alpha) {
    for (const auto& r : mRenders)
        if (r) r->SetMaterialAlpha(alpha);
}

void FOWLogicMgr::SetBlurCount(int count) {
    // Stored as given; the system clamps it when it takes the settings for a pass.
    FOWSystem::Instance()->blurIterations = count;
}

std::string FOWLogicMgr::SaveBufferToPng() {
    return FOWSystem::IsCreated() ? FOWSystem::Instance()->SaveBufferToPng() : std::string();
}

// Unlike the Remove methods this ends without a refresh, so the removals stay queued until a pass
// drains them or the system's own reset drops them.
void FOWLogicMgr::Clear() {
    for (size_t i = mRevealers.size(); i-- > 0;) {
        FOWSystem::RemoveRevealer(mRevealers[i]);
        ReleaseToPool(mRevealers[i]);
    }
    mRevealers.clear();
    for (size_t i = mSelectRevealers.size(); i-- > 0;) {
        FOWSystem::RemoveSelectRevealer(mSelectRevealers[i]);
        circleRevealerPool().Release(
            std::static_pointer_cast<FOWCircleRevealer>(mSelectRevealers[i]));
    }
    mSelectRevealers.clear();
    for (auto& [id, r] : troopsRevealer) {
        FOWSystem::RemoveRevealer(r);
        circleRevealerPool().Release(r);
    }
    troopsRevealer.clear();
    // The render objects belong to the scripts: only our component goes.
    for (const auto& r : mRenders) {
        if (!r) continue;
        r->SetEnabled(false);
        // Immediate, because Init calls Clear and may then add a new FOWRender to the same object
        // within the same call.
        engine::DestroyImmediate(r.get());
    }
    mRenders.clear();
}

void FOWLogicMgr::Bind(lua::Module& m) {
    using F = FOWLogicMgr;
    // The quoted names are what scripts call, so renaming one breaks them even though the C++
    // still builds.
    lua::Class<FOWLogicMgr>(m, "FOWLogicMgr")
        .Static("GetInstance", &F::GetInstance)
        .Method("Init", &F::Init)
        .Method("AddCircleRevealer", &F::AddCircleRevealer)
        .Method("AddRectRevealer", &F::AddRectRevealer)
        .Method("AddCircleSelectRevealer", &F::AddCircleSelectRevealer)
        .Method("UpdateTroopRevealer", &F::UpdateTroopRevealer)
        .Method("RemoveRevealers", &F::RemoveRevealers)
        .Method("RemoveSelectRevealers", &F::RemoveSelectRevealers)
        .Method("RemoveTroopRevealers", &F::RemoveTroopRevealers)
        .Method("RenderImmediately", &F::RenderImmediately)
        .Method("SetActivate", &F::SetActivate)
        .Method("StopUpdateBuffer", &F::StopUpdateBuffer)
        .Method("Update", &F::Update)
        .Method("UpdateRenderAlpha", &F::UpdateRenderAlpha)
        .Method("SetBlurCount", &F::SetBlurCount)
        .Method("SaveBufferToPng", &F::SaveBufferToPng)
        .Method("Clear", &F::Clear);
}

}  // namespace corva
