/*
 * Turns a clip name, tint and outline into shader properties for a texture-baked model, and drives
 * the small timed components beside it. Most BoneAnimController changes lead into Refresh, which
 * writes the whole property block and then records what it applied in the _old fields; Update
 * compares against those to notice direct writes to the public ones. AnimationTrigger keeps one
 * countdown per animator, with the enterTrggier flag deciding whether Update or active is in
 * charge of it. The remaining components hold little state and act on it each frame.
 */
#include "client/units/baked_animation.h"

#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

void BoneAnimController::SetModelColor(engine::Color c) {
    ModelColor = c;
    Refresh();
}

void BoneAnimController::SetTimeScale(float t) {
    if (t == TimeScale) return;
    TimeScale = t;
    Refresh();
}

void BoneAnimController::SetColorIndex(int i) {
    ColorIndex = i;
    Refresh();
}

// Only arms the outline: the next Update sees a positive value, refreshes once so that the start
// time is stamped, and sets it back to 0.
void BoneAnimController::SetOutlineColorTime(float t) {
    outlineColorTime = t;
    curOutlineColorTime = t;
}

void BoneAnimController::SetAnimName(const std::string& name) {
    _oldAnimName = name;
    Refresh();
}

std::vector<std::string> BoneAnimController::GetAllAnimNames() const {
    std::vector<std::string> out;
    for (auto& i : AnimInfos) out.push_back(i.animName);
    return out;
}

const TextureAnimInfo* BoneAnimController::GetAnimInfoByName(const std::string& name) const {
    for (auto& i : AnimInfos)
        if (i.animName == name) return &i;
    return nullptr;
}

void BoneAnimController::Refresh() {
    auto* renderer = gameObject() ? gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!renderer) return;
    const TextureAnimInfo* clip = GetAnimInfoByName(AnimName);
    // An unknown name leaves the renderer's block as it was. Recording the name and colour as seen
    // keeps Update from repeating the search every frame.
    if (!clip) {
        _oldAnimName = AnimName;
        _oldModelColor = ModelColor;
        return;
    }
    const TextureAnimInfo info = *clip;  // AnimName is rewritten below
    outlineColor.a = 1;
    block_.Clear();
    block_.SetInt("_AnimColOffset", AnimColOffset);
    block_.SetInt("_StartAnimIndex", info.startFrameIndex);
    block_.SetInt("_AnimFrameCount", info.animFrameLength);
    block_.SetFloat("_AnimTimeLength", info.animTimeLength);
    block_.SetFloat("_AnimTimeScale", TimeScale);
    block_.SetInt("_AnimIndex", info.animIndex);
    block_.SetColor("_ExtColor", ModelColor);
    block_.SetInt("_ColorIndex", ColorIndex);
    block_.SetColor("_OutlineColor", outlineColor);
    const float now = static_cast<float>(engine::Time::time);
    // The random offset is drawn once and then kept for every later clip. Drawing 6 from a
    // 24-frame clip gives 0.25.
    if (IsRandomOffset) {
        if (!isInitRandomOffset) {
            isInitRandomOffset = true;
            // A float ratio in [0, 1); an empty clip starts at 0.
            offsetTime = info.animFrameLength > 0
                             ? static_cast<float>(engine::Random::Range(0, info.animFrameLength)) /
                                   static_cast<float>(info.animFrameLength)
                             : 0.0f;
        }
        block_.SetFloat("_FrameOffsetTime", offsetTime);
    } else if (info.animIndex == _oldAnimIndex) {
        // Same clip as last time, as after a colour change: the earlier start is sent again, so
        // the clip is not restarted.
        block_.SetFloat("_FrameOffsetTime", lastIndexTime);
    } else {
        // A different clip starts now: at 12.5 seconds the offset is -12.5, so time plus offset is
        // 0 at the switch.
        lastIndexTime = -now;
        block_.SetFloat("_FrameOffsetTime", lastIndexTime);
    }
    // Update zeroes curOutlineColorTime only after Refresh returns, because this test still needs
    // it.
    if (curOutlineColorTime > 0) lastOutlineTime = -now;
    block_.SetFloat("_OutlineOffsetTime", lastOutlineTime);
    renderer->SetPropertyBlock(block_);
    // Not reached without a renderer, so a change of name or colour stays pending and Update tries
    // again on the next frame.
    _oldAnimName = AnimName;
    _oldAnimIndex = info.animIndex;
    _oldModelColor = ModelColor;
    AnimIndex = info.animIndex;
    AnimName = info.animName;
}

void BoneAnimController::Update() {
    // A new name wins over a new index, since Refresh overwrites AnimIndex with that of the named
    // clip.
    if (AnimName != _oldAnimName || !(ModelColor == _oldModelColor) || curOutlineColorTime > 0) {
        Refresh();
        curOutlineColorTime = 0;
    } else if (AnimIndex != _oldAnimIndex && AnimIndex >= 0 &&
               AnimIndex < static_cast<int>(AnimInfos.size())) {
        // AnimIndex is read as a position in AnimInfos: 2 takes the name of the third entry.
        // Refresh then replaces it with the clip's own animIndex.
        AnimName = AnimInfos[static_cast<size_t>(AnimIndex)].animName;
        Refresh();
    }
}

void AnimationEx::Awake() {
    if (!mAnim && gameObject()) mAnim = gameObject()->GetComponent<engine::Animation>();
}

void AnimationEx::Update() {
    if (!mAnim || !isUnscaledSample) return;
    time += engine::Time::unscaledDeltaTime;
    // The states share one clock. At time 3 a state of length 2 gets 1.5; a zero length is skipped
    // because it would divide by zero.
    for (auto& s : mAnim->states())
        if (s.enabled && s.length > 0) s.normalizedTime = time / s.length;
    mAnim->Sample();
}

void AnimationTrigger::Refresh() {
    animObjects.clear();
    if (!gameObject()) return;
    for (engine::Animator* a : gameObject()->GetComponentsInChildren<engine::Animator>(false))
        animObjects.push_back({0, a});
}

void AnimationTrigger::Update() {
    if (enterTrggier) return;
    for (auto& o : animObjects) {
        o.nextAnimTime -= engine::Time::deltaTime;
        // The countdown goes on below zero while there is nothing to play, so a list filled later
        // takes effect at the next Update.
        if (o.nextAnimTime > 0 || !o._animation || idleAnimations.empty()) continue;
        const AnimInfo& pick = idleAnimations[static_cast<size_t>(
            engine::Random::Range(0, static_cast<int>(idleAnimations.size())))];
        if (o._animation->HasState(0, engine::StringToHash(pick.stateName)))
            o._animation->Play(pick.stateName);
        // The wait is drawn anew even when the animator lacks the state, so a failed pick is not
        // retried on the very next frame.
        o.nextAnimTime = engine::Random::Range(pick.minTime, pick.maxTime);
    }
}

void AnimationTrigger::active() {
    if (enterTrggier) return;
    enterTrggier = true;
    const int hash = engine::StringToHash(enterTriggerAnimation.stateName);
    for (auto& o : animObjects) {
        if (o._animation && o._animation->HasState(0, hash))
            o._animation->Play(enterTriggerAnimation.stateName);
        // Update returns early while the flag is set, so this wait runs only after deactive: with
        // 5 drawn and a stay of 10 seconds, the next idle comes 5 seconds after leaving.
        o.nextAnimTime =
            engine::Random::Range(enterTriggerAnimation.minTime, enterTriggerAnimation.maxTime);
    }
}

void AnimationTrigger::OnTriggerEnter(engine::Collider* other) {
    if (other && other->gameObject() && other->gameObject()->CompareTag("MainRole")) active();
}

void AnimationTrigger::OnTriggerExit(engine::Collider* other) {
    if (other && other->gameObject() && other->gameObject()->CompareTag("MainRole")) deactive();
}

void AutoDestroyer::Update() {
    lifeTime -= engine::Time::deltaTime;
    if (lifeTime <= 0 && gameObject()) engine::Destroy(gameObject());
}

void AutoRotate::Awake() {
    trans = transform();
}

void AutoRotate::Update() {
    if (trans) trans->Rotate(engine::Vector3::forward(), speed, engine::Space::Self);
}

}  // namespace corva
