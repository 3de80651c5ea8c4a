/*
 * Builds an animator's graph and works out which clips it plays. States and parameters are
 * appended to public vectors, and the returned index identifies them, so reordering those vectors
 * breaks indices already held. An override controller keeps no graph of its own: it takes the
 * wrapped controller's clip list and passes each clip through its replacement table at call time,
 * so changes to either show up in the next query.
 */
#include "engine/anim/animator_controller.h"

#include <zlib.h>

#include <algorithm>

namespace engine {

int StringToHash(std::string_view name) {
    // With a null buffer zlib returns the CRC's starting value.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
    // Narrowing to 32 bits first matters where uLong is 64 bits; hashes from 0x80000000 up come
    // out as negative ints.
    return static_cast<int>(static_cast<uint32_t>(crc));
}

int AnimatorController::AddParameter(std::string name, AnimatorControllerParameterType type) {
    AnimatorControllerParameter p;
    p.name = std::move(name);
    p.type = type;
    parameters.push_back(std::move(p));
    return static_cast<int>(parameters.size()) - 1;
}

int AnimatorController::AddState(std::string name, AnimationClip* clip, std::string tag) {
    AnimatorState s;
    s.name = std::move(name);
    s.motion = clip;
    s.tag = std::move(tag);
    states.push_back(std::move(s));
    return static_cast<int>(states.size()) - 1;
}

// Duplicate names are accepted by AddState; the lowest index wins here.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {
void AddOnce(std::vector<AnimationClip*>& out, AnimationClip* c) {
    if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}
}  // namespace

std::vector<AnimationClip*> AnimatorController::animationClips() const {
    std::vector<AnimationClip*> out;
    for (auto& s : states) AddOnce(out, s.motion.get());
    return out;
}

void AnimatorOverrideController::GetOverrides(
    std::vector<std::pair<AnimationClip*, AnimationClip*>>& out) const {
    out.clear();
    if (!runtimeAnimatorController) return;
    for (AnimationClip* original : runtimeAnimatorController->animationClips())
        out.emplace_back(original, GetOverride(original));
}

void AnimatorOverrideController::SetOverride(AnimationClip* original, AnimationClip* replacement) {
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
        if (it->first.get() == original) {
            if (replacement) {
                it->second = replacement;
            } else {
                // Erasing invalidates the iterator, so the loop must not continue past this.
                overrides_.erase(it);
            }
            return;
        }
    }
    if (original && replacement) overrides_.emplace_back(original, replacement);
}

AnimationClip* AnimatorOverrideController::GetOverride(AnimationClip* original) const {
    if (!original) return nullptr;
    for (auto& [from, to] : overrides_)
        if (from.get() == original) return to.get();
    return nullptr;
}

// Replacement is one step, not chained: with A to B and B to C, A resolves to B.
AnimationClip* AnimatorOverrideController::Resolve(AnimationClip* clip) const {
    AnimationClip* o = GetOverride(clip);
    return o ? o : clip;
}

std::vector<AnimationClip*> AnimatorOverrideController::animationClips() const {
    std::vector<AnimationClip*> out;
    if (!runtimeAnimatorController) return out;
    // Deduplicates after resolving: clips A and B with A replaced by B give just B.
    for (AnimationClip* c : runtimeAnimatorController->animationClips()) AddOnce(out, Resolve(c));
    return out;
}

}  // namespace engine
