/*
 * Switches effect parts on and off by a quality mask, looks up stage markers by index, and runs
 * the on-screen preview tool. A preview start clears the previous figures, copies the
 * configuration, spawns new figures and sets a flag; from then on OnGUI offers cast buttons. Casts
 * go through the shared SkillManager, and the id each one returns is kept so that the stop button
 * can name it.
 */
#include "client/combat/skill_markers.h"

#include "client/combat/skill_manager.h"
#include "client/core/main_thread_action_queue.h"
#include "engine/imgui/gui.h"

namespace corva {

// ---- level of detail ----

void SkillEffectLOD::SetEffectActive(engine::GameObject* go, bool b) {
    // Tests the object's own flag first, so an object already in the wanted state gets no
    // SetActive call. A null entry is skipped.
    if (go && go->activeSelf() != b) go->SetActive(b);
}

void SkillEffectLOD::SetListActive(bool b) {
    for (auto& go : list) SetEffectActive(go.get(), b);
}

void SkillEffectLODGroup::OnEnable() {
    // Read on each enable, so a changed mask reaches an effect already showing only when it is
    // enabled again. The manager's default of -1 has all bits set and shows every entry with a
    // nonzero mask; a mask of 4 hides an entry left at 3, since 4 & 3 is 0.
    const int mask = SkillManager::GetInstance()->skillEffctCullingMask;
    for (SkillEffectLOD& e : list) e.CheckEffectLod(mask);
}

// ---- markers ----

engine::Transform* TurnBattleSkillParam::GetRolePoint(int index) const {
    // With three points, 0 to 2 pass. The cast to int lets a negative index be compared without
    // turning into a huge unsigned number.
    if (index < 0 || index >= static_cast<int>(rolePoints.size())) return nullptr;
    return rolePoints[static_cast<size_t>(index)].get();
}

VirtualCamera* TurnBattleSkillParam::GetVantorVirtualCamera(int index) const {
    if (index < 0 || index >= static_cast<int>(cvCameras.size())) return nullptr;
    return cvCameras[static_cast<size_t>(index)].get();
}

// ---- preview tool ----

namespace {
// The button positions in OnGUI follow from this size plus a gap of 10: columns at 10, 140 and
// 270, rows at 10, 60 and 110.
constexpr float kW = 120, kH = 40;
}  // namespace

SkillPreviewManager* SkillPreviewManager::GetInstance() {
    // The scene is searched on each call and no pointer is cached, so nothing here can outlive the
    // object.
    if (engine::GameObject* go = engine::GameObject::Find("SkillPreviewManager"))
        if (auto* c = go->GetComponent<SkillPreviewManager>()) return c;
    return engine::GameObject::Create("SkillPreviewManager")->AddComponent<SkillPreviewManager>();
}

void SkillPreviewManager::OnEnable() {
    // The drawer captures this and is registered under the same pointer, which OnDisable needs to
    // take it out again.
    engine::Gui::AddDrawer(this, [this] { OnGUI(); });
}

void SkillPreviewManager::OnDisable() {
    engine::Gui::RemoveDrawer(this);
}

void SkillPreviewManager::FixedUpdate() {
    SkillManager::GetInstance()->FixedUpdate();
}

void SkillPreviewManager::Update() {
    MainThreadActionQueue::Process();
}

// Clears both flags, so OnGUI draws no cast buttons until a start method has finished spawning.
// The stored configurations stay; the start methods replace or reset them.
void SkillPreviewManager::DestroyLast() {
    if (hero) engine::Destroy(hero.get());
    if (attacker) engine::Destroy(attacker.get());
    for (auto& d : defenders)
        if (d) engine::Destroy(d->gameObject());
    hero.Reset();
    attacker.Reset();
    defenders.clear();
    isSkillPreview = isEffectPreview = false;
}

void SkillPreviewManager::PlaceCamera() {
    if (engine::Camera* cam = engine::Camera::main()) {
        cam->transform()->SetPosition({-3.15f, 2, 0});
        cam->transform()->SetEulerAngles({20, 90, 0});
    }
}

namespace {
// Returns null for a missing prefab or a failed copy. Callers accept that: hero and attacker stay
// empty, and a defender is left out of the list.
engine::GameObject* Spawn(engine::GameObject* prefab, const std::string& name,
                          engine::Vector3 pos) {
    if (!prefab) return nullptr;
    engine::GameObject* go = engine::GameObject::Instantiate(prefab);
    if (!go) return nullptr;
    go->SetName(name);
    go->SetActive(true);
    go->transform()->SetPosition(pos);
    return go;
}
}  // namespace

void SkillPreviewManager::StartSkillPreview(engine::GameObject* heroPrefab,
                                            engine::GameObject* soldierPrefab, int enemyCnt,
                                            const SkillDisplayConfig& config) {
    DestroyLast();
    skillConfig = config;
    effectConfig.reset();
    PlaceCamera();
    hero = Spawn(heroPrefab, "hero", {0, 0, 3});
    attacker = Spawn(soldierPrefab, "attacker", {0, 0, 0});
    // Defenders stand in a row at x 5, five units apart: a count of 3 gives z 0, 5 and 10. A count
    // of zero or less spawns none.
    for (int i = 0; i < enemyCnt; ++i)
        if (engine::GameObject* d = Spawn(soldierPrefab, "defender_" + std::to_string(i),
                                          {5, 0, 5.0f * static_cast<float>(i)}))
            defenders.emplace_back(d->transform());
    isSkillPreview = true;
}

void SkillPreviewManager::StartEffectPreview(engine::GameObject* heroPrefab, int count,
                                             const EffectDisplayConfig& config) {
    // Must come before the spawning below, because it destroys whatever defenders holds.
    DestroyLast();
    effectConfig = config;
    skillConfig.reset();
    PlaceCamera();
    for (int i = 0; i < count; ++i)
        if (engine::GameObject* d = Spawn(heroPrefab, "defender_" + std::to_string(i),
                                          {5, 0, 5.0f * static_cast<float>(i)}))
            defenders.emplace_back(d->transform());
    isEffectPreview = true;
}

void SkillPreviewManager::StartSkillPreviewById(engine::GameObject* h, engine::GameObject* s, int n,
                                                int id) {
    // An unknown id leaves the running preview untouched, since the old figures are destroyed only
    // inside StartSkillPreview.
    if (const SkillDisplayConfig* c = SkillManager::GetInstance()->GetSkillConfig(id))
        StartSkillPreview(h, s, n, *c);
}

void SkillPreviewManager::StartEffectPreviewById(engine::GameObject* h, int n, int id) {
    if (const EffectDisplayConfig* c = SkillManager::GetInstance()->GetEffectConfig(id))
        StartEffectPreview(h, n, *c);
}

std::vector<engine::Transform*> SkillPreviewManager::Targets() const {
    std::vector<engine::Transform*> out;
    // Empty references are passed on as null, not dropped, so the result is as long as defenders.
    for (auto& d : defenders) out.push_back(d.get());
    return out;
}

void SkillPreviewManager::OnGUI() {
    SkillManager* skills = SkillManager::GetInstance();
    if (engine::Gui::Button({10, 10, kW, kH}, "切换暂停")) skills->SwitchPause();
    auto keep = [this](const std::optional<std::string>& id) {
        // A cast gives nothing for a missing configuration and "" at the live limit. Neither
        // replaces the stored id, so the stop button still refers to the last show that started.
        if (id && !id->empty()) timeline = *id;
    };
    if (isSkillPreview && skillConfig) {
        const std::string label = std::to_string(skillConfig->id);
        engine::Transform* a = attacker ? attacker->transform() : nullptr;
        engine::Transform* h = hero ? hero->transform() : nullptr;
        // Held in a local because the casts take a span, which does not own its elements; the
        // vector has to live through all three calls.
        const std::vector<engine::Transform*> targets = Targets();
        if (engine::Gui::Button({10, 60, kW, kH}, label))
            keep(skills->CastSkillGroup(skillConfig->id, a, h, targets, {}, 0, nullptr, nullptr,
                                        true));
        if (engine::Gui::Button({140, 60, kW, kH}, label))
            keep(skills->PreCastSkillGroup(skillConfig->id, a, h, targets));
        if (engine::Gui::Button({270, 60, kW, kH}, label))
            keep(skills->CastSkillHitGroup(skillConfig->id, targets));
    }
    if (isEffectPreview && effectConfig) {
        if (engine::Gui::Button({10, 60, kW, kH}, std::to_string(effectConfig->id)))
            keep(skills->CastEffectGroup(effectConfig->id, Targets(), {}, 0, nullptr));
    }
    // Only the latest id is stored: after two casts this stops the second. Clearing the id hides
    // the button until another cast succeeds.
    if (!timeline.empty() && engine::Gui::Button({10, 110, kW, kH}, "停止当前技能")) {
        skills->StopSkill(timeline);
        timeline.clear();
    }
}

}  // namespace corva
