// The animator and clip-animation members of the scripting API. They live with the unit
// controllers, which own the sequence behaviours; the scripts reach them through the units'
// bindings.

#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/game_client.h"
#include "client/scripting/game_helper.h"
#include "client/units/game_helper_animation.h"
#include "client/units/random_sequence.h"
#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/routine.h"

namespace corva {

// Writes only to Bool parameters that currently read true; floats, ints and triggers keep their
// values. A null animator is ignored here, unlike in the clip members below, which throw.
void GameHelper::ResetAnimatorBools(engine::Animator* animator) {
    if (!animator) return;
    for (const auto& p : animator->parameters())
        if (p.type == engine::AnimatorControllerParameterType::Bool &&
            animator->GetBool(p.nameHash()))
            animator->SetBool(p.nameHash(), false);
}

// Same walk for triggers: GetBool tells whether a trigger is still set, so only pending ones are
// reset.
void GameHelper::ResetAnimatorTriggers(engine::Animator* animator) {
    if (!animator) return;
    for (const auto& p : animator->parameters())
        if (p.type == engine::AnimatorControllerParameterType::Trigger &&
            animator->GetBool(p.nameHash()))
            animator->ResetTrigger(p.nameHash());
}

// Only the first behaviour that answers to param is changed; without a match the call does
// nothing.
void GameHelper::SetRandomSequence(engine::Animator* animator, const std::string& param, int id) {
    if (!animator) return;
    for (RandomSequenceStateBehaviour* b :
         animator->GetBehaviours<RandomSequenceStateBehaviour>()) {
        if (!b->IsParam(param)) continue;
        b->SetId(id);
        // Start comes after SetId so that it runs with the new id already in place.
        b->Start();
        return;
    }
}

}  // namespace corva

namespace corva {

namespace {

// Returns the pointer unchanged so a call can be chained on it; what names the calling member in
// the error text.
template <class T>
T* Required(T* component, const char* what) {
    if (!component) throw std::invalid_argument(std::string(what) + ": no component given");
    return component;
}

// Coroutine that samples the clip by hand from the real-time clock. Both parameters are taken by
// value because the routine outlives the caller's arguments, and the Ref is tested again after
// each wait.
engine::Routine PlayInRealTime(engine::Ref<engine::Animation> animation, std::string clipName) {
    engine::AnimationState* state = animation ? animation->GetState(clipName) : nullptr;
    if (!state) throw std::runtime_error("PlayAnimation: no clip named '" + clipName + "'");
    const float length = state->length;
    const bool loop = state->clip && state->clip->loop;
    float progress = 0;
    double last = engine::Time::realtimeSinceStartup;
    bool playing = true;
    while (playing) {
        // A destroyed component ends the routine with an error, as a failed step does.
        if (!animation) throw std::runtime_error("PlayAnimation: the animation was destroyed");
        // Looked up afresh each frame, since the clip may have gone from the component while the
        // routine was waiting.
        state = animation->GetState(clipName);
        if (!state) throw std::runtime_error("PlayAnimation: no clip named '" + clipName + "'");
        const double now = engine::Time::realtimeSinceStartup;
        progress += static_cast<float>(now - last);
        last = now;
        // With a length of 2 s and 0.5 s elapsed this gives 0.25. A zero length goes straight to
        // the end instead of dividing by zero.
        state->normalizedTime = length > 0 ? progress / length : 1.0f;
        animation->Sample();
        // Tested after sampling, so the end of the clip is shown before the routine stops or
        // wraps. A loop drops the overshoot: at 1.02 s of a 1 s clip, progress restarts from 0,
        // not 0.02.
        if (progress >= length) {
            if (loop)
                progress = 0;
            else
                playing = false;
        }
        co_await engine::WaitEndOfFrame{};
    }
    co_await engine::NextFrame{};
}

// The caller must have checked animator. found is true whenever the index is in range, even if the
// entry there is null, so callers test both.
engine::AnimationClip* ClipOf(engine::Animator* animator, size_t index, bool& found) {
    found = false;
    engine::RuntimeAnimatorController* ctl = animator->runtimeAnimatorController();
    if (!ctl) return nullptr;
    const std::vector<engine::AnimationClip*> clips = ctl->animationClips();
    if (index >= clips.size()) return nullptr;
    found = true;
    return clips[index];
}

}  // namespace

engine::AnimationState* GameHelperAnimation::GetAnimationState(engine::Animation* anim,
                                                               const std::string& stateName) {
    return Required(anim, "GetAnimationState")->GetState(stateName);
}

std::vector<std::string> GameHelperAnimation::GetAnimationNames(engine::Animation* anim) {
    std::vector<std::string> names;
    for (const engine::AnimationState& s : Required(anim, "GetAnimationNames")->states())
        names.push_back(s.name);
    return names;
}

// Play runs first in every case; the routine is added on top only when real time and game time
// differ.
void GameHelperAnimation::PlayAnimation(engine::Animation* animation, const std::string& clipName,
                                        bool useTimeScale) {
    Required(animation, "PlayAnimation");
    animation->Play(clipName);
    // The scale is read once, at the start: a clip begun at scale 1 gets no routine, even if the
    // game is paused while it plays.
    if (useTimeScale || engine::Time::timeScale == 1.0f) return;
    IGameClient* client = GameClient::Get();
    // Without a client the clip has still been started and goes on under the engine's own timing;
    // only the real-time drive is lost.
    if (!client) {
        engine::Log::Error("PlayAnimation: no client to run the real-time play on");
        return;
    }
    client->StartRoutine(PlayInRealTime(engine::Ref<engine::Animation>(animation), clipName));
}

// The name is checked before Play, so an unknown clip leaves the component untouched.
void GameHelperAnimation::ResetAni(engine::Animation* ani, const std::string& name) {
    Required(ani, "ResetAni");
    if (!ani->GetState(name)) throw std::invalid_argument("ResetAni: no clip named '" + name + "'");
    ani->Play(name);
    engine::AnimationState* state = ani->GetState(name);
    state->normalizedTime = 0;
    ani->Sample();
    // Disabled last: the first frame has to be sampled while the state is still enabled, and
    // afterwards the state must not advance.
    state->enabled = false;
}

float GameHelperAnimation::GetAnimationLength(engine::Animator* animator, const std::string& name) {
    Required(animator, "GetAnimationLength");
    engine::RuntimeAnimatorController* ctl = animator->runtimeAnimatorController();
    if (!ctl) return 0;
    // Null entries are skipped, and when names repeat the earliest clip in the list wins.
    for (engine::AnimationClip* c : ctl->animationClips())
        if (c && c->name() == name) return c->length;
    return 0;
}

float GameHelperAnimation::GetAnimationLength(engine::Animator* animator, int index) {
    Required(animator, "GetAnimationLength");
    // Rejected before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0) return 0;
    bool found = false;
    engine::AnimationClip* c = ClipOf(animator, static_cast<size_t>(index), found);
    return found && c ? c->length : 0;
}

}  // namespace corva
