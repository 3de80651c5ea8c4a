/*
 * Makes the unit classes known to two users: the engine's type registries, from which components
 * and state behaviours are built, and the scripts, which see bound classes and enums.
 * RegisterUnitsTypes fills the process-wide registries, while BindUnitsTypes writes to the module
 * it is given. The behaviour factories run later, when StateMachineBehaviourTypes::Create meets a
 * stored type name, so registration has to come before controllers with those names are loaded.
 * The two lists differ: StateLengthItem and TextureAnimInfo, for instance, are bound but not
 * registered.
 */
#include "client/units/units_types.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "client/scripting/game_helper.h"
#include "client/units/animation_events.h"
#include "client/units/animator_hash_id.h"
#include "client/units/baked_animation.h"
#include "client/units/bezier_line.h"
#include "client/units/bezier_path.h"
#include "client/units/bezier_utils.h"
#include "client/units/controller_manager.h"
#include "client/units/game_helper_animation.h"
#include "client/units/model_role_controllers.h"
#include "client/units/move_agent_controller.h"
#include "client/units/movement_types.h"
#include "client/units/obj_controller.h"
#include "client/units/random_sequence.h"
#include "client/units/soldier_controller.h"
#include "client/units/step_driven.h"
#include "client/units/troop_controller.h"
#include "engine/anim/anim_assets.h"
#include "engine/assets/component_types.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

// Behaviour names are matched against the type text stored in controllers. The controller loader
// throws on a name it cannot find, so renaming or dropping one here makes the controllers that use
// it fail to load.
void RegisterUnitsTypes() {
    engine::ComponentTypes::Register<BaziserLine>();
    engine::ComponentTypes::Register<BezierPath>();
    RegisterMovementTypes();
    using engine::StateMachineBehaviourTypes;
    using json = nlohmann::json;
    // State behaviours as controllers in bundles name them, with their stored fields.
    StateMachineBehaviourTypes::Register("RandomStateBehaviour", [](const json& f) {
        // Built first so that its own member values serve as defaults: a field missing from the
        // JSON keeps what the constructor gave it. A stored field of the wrong type, null
        // included, makes json::value throw, and the error passes through Create to the
        // controller's loader.
        auto b = std::make_shared<RandomStateBehaviour>();
        b->m_parameterName = f.value("m_parameterName", b->m_parameterName);
        b->m_minValue = f.value("m_minValue", b->m_minValue);
        b->m_maxValue = f.value("m_maxValue", b->m_maxValue);
        b->m_intervalTime = f.value("m_intervalTime", b->m_intervalTime);
        // Stored as a number and cast straight to the enum, with 0 for a missing field. Stored
        // controllers therefore depend on the numeric values of StateEventType, and reordering its
        // enumerators changes what they mean.
        b->m_stateEventType = static_cast<StateEventType>(f.value("m_stateEventType", 0));
        return b;
    });
    StateMachineBehaviourTypes::Register("CountDownStateBehaviour", [](const json& f) {
        auto b = std::make_shared<CountDownStateBehaviour>();
        // A missing name becomes an empty string here, whatever the constructor set, while the
        // behaviours above and below fall back on the member.
        b->m_parameterName = f.value("m_parameterName", std::string());
        return b;
    });
    StateMachineBehaviourTypes::Register("RandomSequenceStateBehaviour", [](const json& f) {
        auto b = std::make_shared<RandomSequenceStateBehaviour>();
        b->m_parameterName = f.value("m_parameterName", b->m_parameterName);
        return b;
    });
    StateMachineBehaviourTypes::Register("StateEventDispatcher", [](const json&) {
        // Reads no fields, so anything stored beside the type is ignored.
        return std::make_shared<StateEventDispatcher>();
    });
    engine::ComponentTypes::Register<StepDrivenAnimatorController>();
    engine::ComponentTypes::Register<StepDrivenParticleSystemController>();
    engine::ComponentTypes::Register<RandomAnimation>();
    engine::ComponentTypes::Register<AnimationClipAudioEvent>();
    engine::ComponentTypes::Register<AnimationClipEvent>();
    engine::ComponentTypes::Register<AnimationEventListener>();
    engine::ComponentTypes::Register<AnimatorEventConnector>();
    // Only the bool and float transfers are registered as components; AnimatorParameterTransfer
    // itself is just bound for the scripts.
    engine::ComponentTypes::Register<AnimatorBoolParameterTransfer>();
    engine::ComponentTypes::Register<AnimatorFloatParameterTransfer>();
    engine::ComponentTypes::Register<ModelBaseMoveSpeed>();
    engine::ComponentTypes::Register<ModelBaseParam>();
    engine::ComponentTypes::Register<RoleControl>();
    engine::ComponentTypes::Register<BoneAnimController>();
    engine::ComponentTypes::Register<AnimationEx>();
    engine::ComponentTypes::Register<AnimationTrigger>();
    engine::ComponentTypes::Register<AutoDestroyer>();
    engine::ComponentTypes::Register<AutoRotate>();
    engine::ComponentTypes::Register<CurveContainer>();
}

// The order keeps a base ahead of the classes that name it: BaseController before ObjController,
// that one before ModelController and RoleController, and RoleController before SoldierController.
// Put a new class below its base.
void BindUnitsTypes(lua::Module& m) {
    BaseController::Bind(m);
    ControllerManager::Bind(m);
    BezierUtils::Bind(m);
    BezierLine::Bind(m);
    lua::BindType<BaziserLine>(m);
    lua::BindType<BezierPath>(m);
    BindMovementTypes(m);
    using GHA = GameHelperAnimation;
    // The script class gathers statics from two C++ classes, GameHelper and GameHelperAnimation,
    // so scripts do not see the split. GetAnimationLength is bound twice under one name, once
    // taking an int and once a string; the casts select the overloads.
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("ResetAnimatorBools", &GameHelper::ResetAnimatorBools)
        .Static("ResetAnimatorTriggers", &GameHelper::ResetAnimatorTriggers)
        .Static("SetRandomSequence", &GameHelper::SetRandomSequence)
        .Static("GetAnimationState", &GHA::GetAnimationState)
        .Static("GetAnimationNames", &GHA::GetAnimationNames)
        .Static("PlayAnimation", &GHA::PlayAnimation)
        .Static("ResetAni", &GHA::ResetAni)
        .Static("GetAnimationLength",
                static_cast<float (*)(engine::Animator*, int)>(&GHA::GetAnimationLength))
        .Static("GetAnimationLength", static_cast<float (*)(engine::Animator*, const std::string&)>(
                                          &GHA::GetAnimationLength))
        .Static("FixAnimatorCullingMode", &GHA::FixAnimatorCullingMode);
    AnimatorHashID::Bind(m);
    lua::BindType<StepDrivenController>(m);
    lua::BindType<StateLengthItem>(m);
    lua::BindType<StepDrivenAnimatorController>(m);
    lua::BindType<StepDrivenParticleSystemController>(m);
    RandomSequence::Bind(m);
    RandomSequenceManager::Bind(m);
    lua::Enum(m, "AnimationType",
              {{"Animation", AnimationType::Animation}, {"Animator", AnimationType::Animator}});
    lua::BindType<RandomAnimation>(m);
    lua::BindType<AnimationClipAudioEvent>(m);
    lua::BindType<AnimationClipEvent>(m);
    AnimationEventMgr::Bind(m);
    lua::BindType<AnimationEventListener>(m);
    lua::BindType<AnimatorEventConnector>(m);
    lua::BindType<AnimatorParameterTransfer>(m);
    lua::BindType<AnimatorBoolParameterTransfer>(m);
    lua::BindType<AnimatorFloatParameterTransfer>(m);
    ObjController::Bind(m);
    lua::Enum(m, "ModelBaseMoveType",
              {{"Base", ModelBaseMoveType::Base},
               {"Switch", ModelBaseMoveType::Switch},
               {"Blend", ModelBaseMoveType::Blend}});
    lua::BindType<ModelBaseMoveSpeed>(m);
    lua::BindType<ModelBaseParam>(m);
    ModelController::Bind(m);
    RoleController::Bind(m);
    lua::BindType<CurveContainer>(m);
    SoldierController::Bind(m);
    TroopController::Bind(m);
    MoveAgentController::Bind(m);
    MoveAgentGroupController::Bind(m);
    lua::BindType<RoleControl>(m);
    lua::BindType<TextureAnimInfo>(m);
    lua::BindType<BoneAnimController>(m);
    lua::BindType<AnimationEx>(m);
    lua::BindType<AnimationTrigger>(m);
    lua::BindType<AutoDestroyer>(m);
    lua::BindType<AutoRotate>(m);
}

}  // namespace corva
