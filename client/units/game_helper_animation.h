#pragma once
// The clip-animation and animator-clip members of the scripts' GameHelper. They live with the
// unit classes beside the other animator members and are bound into GameHelper by the units'
// bindings. A missing component is the caller's error and throws (a Lua error to a script).

#include <string>
#include <vector>

namespace engine {
class Animation;
class Animator;
struct AnimationState;
}  // namespace engine

namespace corva {

struct GameHelperAnimation {
    // The first clip state of that exact name, or null.
    static engine::AnimationState* GetAnimationState(engine::Animation* anim,
                                                     const std::string& stateName);
    // The clip states' names in the component's order.
    static std::vector<std::string> GetAnimationNames(engine::Animation* anim);
    // Plays the clip; unless it follows the time scale (or the scale is 1), a routine on the
    // client drives it by real time, so it runs at normal speed while the game is paused.
    static void PlayAnimation(engine::Animation* animation, const std::string& clipName,
                              bool useTimeScale);
    // Shows the clip's first frame and holds it there; an unknown clip throws.
    static void ResetAni(engine::Animation* ani, const std::string& name);
    // The length of the controller's first clip of that name, or of the clip at the index;
    // 0 when there is none.
    static float GetAnimationLength(engine::Animator* animator, const std::string& name);
    static float GetAnimationLength(engine::Animator* animator, int index);
    // Kept for the scripts that still call it; there is nothing to fix.
    static void FixAnimatorCullingMode(const std::string& path) {}
};

}  // namespace corva
