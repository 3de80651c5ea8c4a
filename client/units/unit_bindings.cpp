// The scripts' view of the unit classes that are not components: the controllers, the
// sequence sets, the event registry, the animator parameter names and the soldiers' moves.

#include "client/scripting/game_helper.h"
#include "client/units/animation_events.h"
#include "client/units/animator_hash_id.h"
#include "client/units/baked_animation.h"
#include "client/units/controller_manager.h"
#include "client/units/model_role_controllers.h"
#include "client/units/obj_controller.h"
#include "client/units/random_sequence.h"
#include "client/units/script_callback.h"
#include "client/units/soldier_controller.h"
#include "client/units/step_driven.h"
#include "lua/binder.h"

namespace corva {

// Scripts get the same six values the C++ code uses, bound as constants with no setter, so neither
// side has to spell out a parameter a second time.
void AnimatorHashID::Bind(lua::Module& m) {
    lua::Class<AnimatorHashID>(m, "AnimatorHashID")
        .Constant("move", move)
        .Constant("stand", stand)
        .Constant("orientation", orientation)
        .Constant("moveType", moveType)
        .Constant("moveBlendParam", moveBlendParam)
        .Constant("moveBlend", moveBlend);
}

// Exposes a single sequence set, with its id as a field and three methods that go straight to the
// C++ ones. No constructor is bound, in contrast to the controllers below, so this binding alone
// gives scripts no way to make one.
void RandomSequence::Bind(lua::Module& m) {
    lua::Class<RandomSequence>(m, "RandomSequence")
        .Field("id", &RandomSequence::id)
        .Method("Init", &RandomSequence::Init)
        .Method("GetRandomKey", &RandomSequence::GetRandomKey)
        .Method("GetSequenceValue", &RandomSequence::GetSequenceValue);
}

// Bound with statics only, so scripts call the manager by its class name and need no instance.
// What it holds is process-wide and is cleared by ResetUnitsState.
void RandomSequenceManager::Bind(lua::Module& m) {
    // The lambda around SetRandomSequence pins the script signature to an id and a string and
    // returns nothing, so a result of the C++ call would not reach the scripts.
    lua::Class<RandomSequenceManager>(m, "RandomSequenceManager")
        .Static("SetRandomSequence",
                [](int id, const std::string& cfg) { SetRandomSequence(id, cfg); })
        .Static("GetRandomSequence", &RandomSequenceManager::GetRandomSequence)
        .Static("GetRandomKey", &RandomSequenceManager::GetRandomKey)
        .Static("GetSequenceValue", &RandomSequenceManager::GetSequenceValue);
}

// A script listener takes two strings and is added for a component. Only adding needs a
// conversion; removing and broadcasting are bound by address.
void AnimationEventMgr::Bind(lua::Module& m) {
    using F = lua::Function<void(const std::string&, const std::string&)>;
    // FromLua turns the script function into the callback type that AddAnimationEvent takes, which
    // is why that one goes through a lambda.
    lua::Class<AnimationEventMgr>(m, "AnimationEventMgr")
        .Static("AddAnimationEvent",
                [](engine::Component* com, const F& f) { AddAnimationEvent(com, FromLua(f)); })
        .Static("RemoveAnimationEvent", &AnimationEventMgr::RemoveAnimationEvent)
        .Static("BroadcastEvent", &AnimationEventMgr::BroadcastEvent);
}

// The common surface that ModelController and RoleController build on through Base, and
// SoldierController through RoleController. A member bound here needs no second binding there
// unless the derived class has its own version.
void ObjController::Bind(lua::Module& m) {
    using O = ObjController;
    // The three underscore properties have only a getter, which passes out the raw pointer from
    // the handle, so scripts can use the object but not replace it. moveSpeed is assigned through
    // SetMoveSpeed, so the setter's work is done for scripts too, while neighbours such as
    // minMoveSpeed are plain fields with no such hook. stoppingDistance is static: one value
    // serves every controller, and ResetUnitsState puts it back to its default.
    lua::Class<O>(m, "ObjController")
        .Base<BaseController>()
        .Ctor<>()
        .Field("offY", &O::offY)
        .Property("_go", [](const O& o) { return o._go.get(); })
        .Property("_animator", [](const O& o) { return o._animator.get(); })
        .Property("_transform", [](const O& o) { return o._transform.get(); })
        .Property("moveSpeed", &O::moveSpeed, &O::SetMoveSpeed)
        .Field("minMoveSpeed", &O::minMoveSpeed)
        .Field("localPosition", &O::localPosition)
        .Field("defaultLocalPos", &O::defaultLocalPos)
        .Field("moving", &O::moving)
        .Static("stoppingDistance", &O::stoppingDistance)
        .Field("type", &O::type)
        .Field("spaceSizeX", &O::spaceSizeX)
        .Field("spaceSizeY", &O::spaceSizeY)
        .Field("maxSpeedScale", &O::maxSpeedScale)
        .Field("baseAnimMoveSpeed", &O::baseAnimMoveSpeed)
        .Field("baseAnimRunSpeed", &O::baseAnimRunSpeed)
        .Field("baseAnimSwitchSpeed", &O::baseAnimSwitchSpeed)
        .Field("newMoveCode", &O::newMoveCode)
        .Field("bindSkillId", &O::bindSkillId)
        .Field("delayStopInterval", &O::delayStopInterval)
        .Field("troopId", &O::troopId)
        .Method("SetRotation", &O::SetRotation)
        .Method("UpdateShapeMove", &O::UpdateShapeMove)
        .Method("SetColor", &O::SetColor)
        .Method("SetAlpha", &O::SetAlpha)
        .Method("OnStart", &O::OnStart)
        .Method("SetLocalPos", &O::SetLocalPos)
        .Method("LookAt", &O::LookAt)
        .Method("MoveTo", &O::MoveTo)
        .Method("IsMoving", &O::IsMoving)
        .Method("SetMoveState", &O::SetMoveState)
        .Method("PlayAnimation", &O::PlayAnimation)
        .Method("StopAnimation", &O::StopAnimation)
        .Method("SetAnimationTrigger", &O::SetAnimationTrigger)
        .Method("SetSpeed", &O::SetSpeed)
        .Method("OnSpawn", &O::OnSpawn)
        .Method("OnDeSpawn", &O::OnDeSpawn);
}

// SetGameObject is bound here and on RoleController but not on the ObjController base, so a script
// that creates a plain ObjController does not get it from these bindings.
void ModelController::Bind(lua::Module& m) {
    using C = ModelController;
    // onAnimationEvent works as a write-only property: its getter returns 0 whatever was assigned,
    // so a script cannot read back the function it stored.
    lua::Class<C>(m, "ModelController")
        .Base<ObjController>()
        .Ctor<>()
        .Field("isChangeForward", &C::isChangeForward)
        .Property(
            "onAnimationEvent", [](const C&) { return 0; },
            [](C& c, const lua::Function<void(const std::string&, int)>& f) {
                // The assignment replaces the callback held before, so a second script function
                // set on the same controller takes the place of the first.
                c.onAnimationEvent = FromLua(f);
            })
        .Method("SetGameObject", &C::SetGameObject)
        .Method("CalcAnimatorSpeed", &C::CalcAnimatorSpeed);
}

void RoleController::Bind(lua::Module& m) {
    using C = RoleController;
    // The quoted strings are what scripts write, independent of the C++ members they point at.
    // Renaming a member such as localSpcaeMove or SetFilpX must leave its string alone, or scripts
    // that use it break.
    lua::Class<C>(m, "RoleController")
        .Base<ObjController>()
        .Ctor<>()
        .Field("localSpcaeMove", &C::localSpcaeMove)
        .Field("autoMoveAnimation", &C::autoMoveAnimation)
        .Field("scaleFlip", &C::scaleFlip)
        .Method("SetGameObject", &C::SetGameObject)
        .Method("SetFilpX", &C::SetFilpX)
        .Method("Destroy", &C::Destroy)
        .Method("UpdateAnimation", &C::UpdateAnimation)
        .Method("SetRandomSequence", &C::SetRandomSequence)
        .Method("SetRandomSequenceAttack", &C::SetRandomSequenceAttack)
        .Method("SetRandomSequenceIdle", &C::SetRandomSequenceIdle);
}

// Binds the nested move target first and then the controller whose moves are described by it.
void SoldierController::Bind(lua::Module& m) {
    using S = SoldierController;
    using T = S::MoveTarget;
    // The outer class is part of the script name, as it is in C++, so the name MoveTarget alone
    // stays free for other types.
    lua::Class<T>(m, "SoldierController.MoveTarget")
        .Field("position", &T::position)
        .Field("animation", &T::animation)
        .Field("moveType", &T::moveType)
        .Field("speed", &T::speed);
    // The cast picks the MoveTo that takes a Vector3 and a bool, which an overloaded name needs
    // before its address can be bound. MoveTo, OnStart and UpdateShapeMove are bound again,
    // although ObjController has them, so that a call on a soldier reaches the soldier's versions.
    // curentTarget has no setter: scripts steer a soldier through the push, pop and clear methods,
    // not by assignment.
    lua::Class<S>(m, "SoldierController")
        .Base<RoleController>()
        .Ctor<>()
        .Enum("MoveType", {{"Normal", S::MoveType::Normal}, {"Curve", S::MoveType::Curve}})
        .Field("startPosition", &S::startPosition)
        .Field("curveMovePencent", &S::curveMovePencent)
        .Field("yRotation", &S::yRotation)
        .Property("curentTarget", [](const S& s) { return s.curentTarget; })
        .Static("LoadCurve", &S::LoadCurve)
        .Static("SetCurve", &S::SetCurve)
        .Method("PushTargetPosition", &S::PushTargetPosition)
        .Method("PopTargetPosition", &S::PopTargetPosition)
        .Method("ClearMoveTargets", &S::ClearMoveTargets)
        .Method("IsShapeMoving", &S::IsShapeMoving)
        .Method("UpdateShapeMove", &S::UpdateShapeMove)
        .Method("MoveTo", static_cast<void (S::*)(engine::Vector3, bool)>(&S::MoveTo))
        .Method("OnStart", &S::OnStart)
        .Method("SetSortingOrder", &S::SetSortingOrder)
        .Method("InstantMoveTo", &S::InstantMoveTo)
        .Method("OnDestroy", &S::OnDestroy);
}

}  // namespace corva
