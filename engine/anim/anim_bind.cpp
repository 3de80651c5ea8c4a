/*
 * Describes the animation classes to the script module: enums first, then parameter and state
 * information, the controller hierarchy and the components. Most classes list their members here,
 * while Animator, Animation and ParticleSystem go through BindType, which needs no list in this
 * function. It writes to the given module and keeps no state of its own.
 */
#include "engine/anim/anim_types.h"
#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace engine {

void BindAnimTypes(lua::Module& m) {
    lua::Enum(m, "AnimatorControllerParameterType",
              {{"Float", AnimatorControllerParameterType::Float},
               {"Int", AnimatorControllerParameterType::Int},
               {"Bool", AnimatorControllerParameterType::Bool},
               {"Trigger", AnimatorControllerParameterType::Trigger}});
    lua::Enum(m, "AnimatorCullingMode",
              {{"AlwaysAnimate", AnimatorCullingMode::AlwaysAnimate},
               {"CullUpdateTransforms", AnimatorCullingMode::CullUpdateTransforms},
               {"CullCompletely", AnimatorCullingMode::CullCompletely}});
    // The properties have getters only, so scripts can inspect a parameter definition but not
    // alter it. The type goes out as its number, not as the enum.
    lua::Class<AnimatorControllerParameter>(m, "AnimatorControllerParameter")
        .Property("name", [](const AnimatorControllerParameter& p) { return p.name; })
        .Property("type",
                  [](const AnimatorControllerParameter& p) { return static_cast<int>(p.type); })
        .Property("nameHash", &AnimatorControllerParameter::nameHash);
    // The lambdas take a std::string from the script and let it convert to the string_view that
    // IsName and IsTag expect; the view is needed only during the call.
    lua::Class<AnimatorStateInfo>(m, "AnimatorStateInfo")
        .Field("fullPathHash", &AnimatorStateInfo::fullPathHash)
        .Field("shortNameHash", &AnimatorStateInfo::shortNameHash)
        .Field("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .Field("length", &AnimatorStateInfo::length)
        .Field("speed", &AnimatorStateInfo::speed)
        .Field("loop", &AnimatorStateInfo::loop)
        .Method("IsName",
                [](const AnimatorStateInfo& i, const std::string& n) { return i.IsName(n); })
        .Method("IsTag",
                [](const AnimatorStateInfo& i, const std::string& t) { return i.IsTag(t); });
    // Bound ahead of the two controller classes that name it as their base. Scripts can read the
    // clips of both kinds through it, but only the override controller offers a way to swap them.
    lua::Class<RuntimeAnimatorController>(m, "RuntimeAnimatorController")
        .Base<Object>()
        .Property("animationClips", &RuntimeAnimatorController::animationClips);
    lua::Class<AnimatorController>(m, "AnimatorController").Base<RuntimeAnimatorController>();
    lua::Class<AnimatorOverrideController>(m, "AnimatorOverrideController")
        .Base<RuntimeAnimatorController>()
        .Method("GetOverride", &AnimatorOverrideController::GetOverride)
        .Method("SetOverride", &AnimatorOverrideController::SetOverride);
    lua::BindType<Animator>(m);
    lua::Class<AnimationState>(m, "AnimationState")
        .Field("name", &AnimationState::name)
        .Field("length", &AnimationState::length)
        .Field("normalizedTime", &AnimationState::normalizedTime)
        .Field("speed", &AnimationState::speed)
        .Field("enabled", &AnimationState::enabled);
    lua::BindType<Animation>(m);
    lua::BindType<ParticleSystem>(m);
}

}  // namespace engine
