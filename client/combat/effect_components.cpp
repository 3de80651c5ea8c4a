/*
 * Objects, materials and trails are looked up once and kept as references; later calls write
 * values through those lists and test each reference first, because its object may be gone by
 * then. Values flow one way, from the component's fields to the engine objects. Fade settings take
 * another path: a data asset is read into a plain value, which is then queried by index.
 */
#include "client/combat/effect_components.h"

#include "engine/assets/component_types.h"
#include "engine/assets/data_asset.h"
#include "engine/core/log.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

namespace {
constexpr const char* kTint = "_TintColor";
}  // namespace

// Rebuilds the list from nothing, so a second call leaves no duplicates. Objects without a
// renderer or material add no entry, so positions in the two lists need not match.
void EffectMaskContoller::Start() {
    MaskMats.clear();
    for (auto& go : MaskObjectMats) {
        if (!go) continue;
        if (auto* r = go->GetComponent<engine::Renderer>())
            if (engine::Material* m = r->material()) MaskMats.emplace_back(m);
    }
}

void EffectMaskContoller::Update() {
    for (auto& m : MaskMats) {
        if (!m) continue;
        m->SetFloat("_MinMask", MinMask);
        m->SetFloat("_MaxMask", MaxMask);
    }
}

void EffectSyncAnimatorSpeed::AddParticleCtrl(StepDrivenParticleSystemController* ctrl) {
    if (ctrl) particleCtrls.emplace_back(ctrl);
}

// A missing controller or animator leaves the particles at the speed last given. While both exist,
// a speed set elsewhere on a listed controller is overwritten at the next Update.
void EffectSyncAnimatorSpeed::Update() {
    if (!animatorCtrl || !animatorCtrl->animator) return;
    const float speed = animatorCtrl->animator->speed;
    for (auto& p : particleCtrls)
        if (p) p->speed = speed;
}

void TrailRenderControl::ClearTrailRenderPoint(engine::GameObject* gameObject) {
    if (!gameObject) return;
    auto it = gameObjectTrailRenders.find(gameObject->GetInstanceID());
    // An object without trails is cached too, as an empty list, so later calls skip the search.
    // Trails added after the first call are not picked up.
    if (it == gameObjectTrailRenders.end()) {
        std::vector<engine::Ref<engine::TrailRenderer>> found;
        for (auto* t : gameObject->GetComponentsInChildren<engine::TrailRenderer>())
            found.emplace_back(t);
        it = gameObjectTrailRenders.emplace(gameObject->GetInstanceID(), std::move(found)).first;
    }
    for (auto& t : it->second)
        if (t) t->Clear();
}

void ParticleColorModify::Init() {
    // Each system and renderer is recorded once, the first time it is seen, so systems set
    // after creation are recorded before their first change.
    isInit = true;
    // Linear search by reference; an object listed twice is found on its second turn and stored
    // once.
    auto known = [](const auto& list, const auto& ref) {
        for (const auto& [r, c] : list)
            if (r == ref) return true;
        return false;
    };
    for (auto& p : particles)
        if (p && !known(originColor, p)) originColor.emplace_back(p, p->main.startColor);
    for (auto& r : meshRenders)
        if (r && !known(originMeshColor, r))
            if (engine::Material* m = r->material())
                originMeshColor.emplace_back(r, m->GetColor(kTint));
}

// Init has to run before the writes: for a system listed since the last call it reads the colour
// that these writes would otherwise destroy.
void ParticleColorModify::SetParticleColor(engine::Color c) {
    Init();
    for (auto& p : particles)
        if (p) p->main.startColor = c;
    for (auto& r : meshRenders)
        if (r)
            if (engine::Material* m = r->material()) m->SetColor(kTint, c);
}

// Walks the recorded lists, not the current ones, so a system taken out of particles still gets
// its colour back. The records stay, so set and reset can alternate.
void ParticleColorModify::ResetColor() {
    Init();
    for (auto& [p, c] : originColor)
        if (p) p->main.startColor = c;
    for (auto& [r, c] : originMeshColor)
        if (r)
            if (engine::Material* m = r->material()) m->SetColor(kTint, c);
}

void Boss::Awake() {
    mTransform = transform();
    mMatList.clear();
    for (auto* r : gameObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>())
        if (engine::Material* m = r->material()) mMatList.emplace_back(m);
}

void Boss::Update() {
    for (auto& m : mMatList) {
        if (!m) continue;
        m->SetVector("_LightDir", projdir);
        m->SetVector("_ShadowPlane", shadowPlane);
    }
}

const engine::AnimationCurve* CustomCurveCfg::GetCurve(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &curves[static_cast<size_t>(index)].curve;
}

// 0 stands for an index out of range as well as for a stored time of 0.
float FadeParamConfig::GetTime(int index) const {
    if (index < 0 || index >= static_cast<int>(list.size())) return 0;
    return list[static_cast<size_t>(index)].time;
}

const engine::AnimationCurve* FadeParamConfig::GetCurve(int index) const {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(index)].curve;
}

// A null asset gives nothing without a log line; a wrong class or a failed read logs the asset's
// name first.
std::optional<FadeParamConfig> FadeParamConfig::FromAsset(const engine::DataAsset* asset) {
    if (!asset) return std::nullopt;
    if (asset->className() != "FadeParamConfig") {
        engine::Log::Error("FadeParamConfig: " + asset->name() + " is a " + asset->className());
        return std::nullopt;
    }
    // Filled as a local, so an exception halfway through drops the partial settings with it.
    FadeParamConfig c;
    engine::TemplateContext ctx(nullptr);
    try {
        engine::ReadTemplateRecord(asset->data(), ctx, c);
    } catch (const std::exception& e) {
        engine::Log::Error("FadeParamConfig: " + asset->name() + ": " + e.what());
        return std::nullopt;
    }
    return c;
}

void FadeParamConfig::Bind(lua::Module& m) {
    using F = FadeParamConfig;
    lua::Class<F>(m, "FadeParamConfig")
        .Static("FromAsset", &F::FromAsset)
        .Property("count", [](const F& f) { return static_cast<int>(f.list.size()); })
        .Method("GetTime", &F::GetTime)
        .Method("GetCurve", [](const F& f, int i) -> std::optional<engine::AnimationCurve> {
            // Hands out a copy, because the pointer refers into the list and would dangle once the
            // list goes.
            const engine::AnimationCurve* k = f.GetCurve(i);
            return k ? std::optional<engine::AnimationCurve>(*k) : std::nullopt;
        });
}

}  // namespace corva
