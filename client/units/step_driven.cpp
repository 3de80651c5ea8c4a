/*
 * Advances animators and particle effects by the time step their owner passes in. The animator
 * side is disabled in Awake, so its Play, CrossFade and SetTrigger calls change state and OnUpdate
 * does the moving; state lengths come from a table built on first use. The particle side applies
 * its speed, simulates the main system and then calls the registered handlers with the same step.
 */
#include "client/units/step_driven.h"

#include <algorithm>

#include "client/core/random_helper.h"
#include "engine/scene/game_object.h"

namespace corva {

void StepDrivenAnimatorController::Awake() {
    if (!animator && gameObject())
        animator = gameObject()->GetComponentInChildren<engine::Animator>(true);
    if (!animator) return;
    if (animator->cullingMode == engine::AnimatorCullingMode::CullCompletely)
        animator->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    animator->SetEnabled(false);
}

void StepDrivenAnimatorController::Start() {
    if (!isInit) InitStateTime();
}

void StepDrivenAnimatorController::InitStateTime() {
    stateLengthDict.clear();
    // If a name is listed twice, the later length wins. Call this again after changing
    // stateLengthArray, since lookups read the table.
    for (const StateLengthItem& item : stateLengthArray) stateLengthDict[item.Name] = item.Length;
    isInit = true;
}

void StepDrivenAnimatorController::OnUpdate(float dt) {
    if (animator) animator->Update(dt);
}

float StepDrivenAnimatorController::GetStateLength(const std::string& stateName) {
    if (!isInit) InitStateTime();
    // A length from the table takes precedence over the clip's own. The fallback matches clip
    // names, so it helps when state and clip share a name; otherwise the result is 0.
    if (auto it = stateLengthDict.find(stateName); it != stateLengthDict.end()) return it->second;
    if (!animator || !animator->runtimeAnimatorController()) return 0;
    for (engine::AnimationClip* clip : animator->runtimeAnimatorController()->animationClips())
        if (clip->name() == stateName) return clip->length;
    return 0;
}

void StepDrivenAnimatorController::Play(const std::string& stateName) {
    if (!animator) return;
    animator->speed = 1;
    animator->Play(stateName);
}

void StepDrivenAnimatorController::Play(const std::string& stateName, float inTime) {
    if (!animator) return;
    // A zero duration plays at 0.001 on purpose: the scripts rely on that value.
    animator->speed = inTime > 0 ? GetStateLength(stateName) / inTime : inTime == 0 ? 0.001f : 1;
    animator->CrossFade(stateName, 0.1f);
    // A step of zero lets the disabled animator take up the fade now, without moving time on;
    // otherwise it would wait for the owner's next step.
    OnUpdate(0);
}

void StepDrivenAnimatorController::SetCurStateSpeed(const std::string& stateName, float b) {
    if (!animator) return;
    engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    // The speed belongs to the whole animator, so it is left alone unless the named state is the
    // one playing on layer 0.
    if (!info.IsName(stateName)) return;
    animator->speed = info.length / (b == 0 ? 0.001f : b);
}

void StepDrivenAnimatorController::CrossFade(int stateHashName,
                                             float normalizedTransitionDuration) {
    if (!animator) return;
    animator->CrossFade(stateHashName, normalizedTransitionDuration);
    OnUpdate(0);
}

void StepDrivenAnimatorController::CrossFade(const std::string& stateName,
                                             float normalizedTransitionDuration) {
    if (!animator) return;
    animator->CrossFade(stateName, normalizedTransitionDuration);
    OnUpdate(0);
}

void StepDrivenAnimatorController::SetTrigger(const std::string& name) {
    if (!animator) return;
    animator->SetTrigger(name);
    OnUpdate(0);
}

void StepDrivenAnimatorController::SetTrigger(int id) {
    if (!animator) return;
    animator->SetTrigger(id);
    OnUpdate(0);
}

void StepDrivenParticleSystemController::Awake() {
    particleSystems.clear();
    if (gameObject())
        particleSystems = gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true);
    // The first system found leads: it is the one that OnUpdate simulates and InitRandomSeed stops
    // and restarts.
    mainParticle = particleSystems.empty() ? nullptr : particleSystems.front();
}

void StepDrivenParticleSystemController::OnUpdate(float dt) {
    for (engine::ParticleSystem* ps : particleSystems)
        if (ps->alive()) ps->main.simulationSpeed = speed;
    if (mainParticle && mainParticle->alive()) mainParticle->Simulate(dt, true, false, false);
    // A handler may register another; the copy keeps this step's list fixed.
    running_.assign(updateEvent_.begin(), updateEvent_.end());
    for (auto& h : running_) h(dt);
    // Emptied at once so the copies do not keep handlers alive until the next step; the capacity
    // is kept.
    running_.clear();
}

void StepDrivenParticleSystemController::RegUpdateEvent(Delegate<void(float)> e) {
    if (!e) return;
    updateEvent_.erase(std::remove(updateEvent_.begin(), updateEvent_.end(), e),
                       updateEvent_.end());
    updateEvent_.push_back(std::move(e));
}

void StepDrivenParticleSystemController::InitRandomSeed() {
    if (mainParticle) mainParticle->Stop();
    const uint32_t seed = static_cast<uint32_t>(RandomHelper::Next());
    for (engine::ParticleSystem* ps : particleSystems) {
        // The systems seeded here share one seed. Their automatic seeding is then off, so a second
        // call leaves those seeds unchanged.
        if (!ps->useAutoRandomSeed) continue;
        ps->useAutoRandomSeed = false;
        ps->randomSeed = seed;
    }
    if (mainParticle) mainParticle->Play();
}

}  // namespace corva
