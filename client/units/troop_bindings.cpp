// The scripts' view of the troops and the navigation move agents.

#include <vector>

#include "client/units/move_agent_controller.h"
#include "client/units/script_callback.h"
#include "client/units/troop_controller.h"
#include "client/units/troop_shape_config.h"
#include "lua/binder.h"

namespace corva {

namespace {

// Copies a deque into a vector, the form in which movePath and linePoints are handed to the
// scripts. They get a snapshot: changing the returned list does not alter the agent's path, and
// the list does not follow the agent as it walks.
template <class V>
std::vector<V> ToVector(const std::deque<V>& q) {
    return std::vector<V>(q.begin(), q.end());
}

}  // namespace

// Registers the troop class. Methods with default arguments appear once for each accepted argument
// count, because a member pointer such as &T::MoveTo carries no defaults; the short lambdas let
// the C++ call fill them in. If a default changes in the class, the short forms follow it, but a
// new parameter needs its own entry here.
void TroopController::Bind(lua::Module& m) {
    using T = TroopController;
    using V = engine::Vector3;
    using VoidFn = lua::Function<void()>;
    // The node properties have a getter and no setter, so SetGameObject stays the way to attach
    // them. The entries made with Static point at class-wide values: a script that sets
    // stoppingDistance sets it for every troop. The field moving is bound directly, so writing it
    // skips the onMoveStateChange call that SetMoveState makes.
    lua::Class<T>(m, "TroopController")
        .Base<BaseController>()
        .Ctor<>()
        .Field("troopId", &T::troopId)
        .Field("shapeMask", &T::shapeMask)
        .Field("movePathIndex", &T::movePathIndex)
        // Callbacks are set by the scripts and read by nothing there.
        .Property(
            "onRotationCallback", [](const T&) { return 0; },
            [](T& t, const VoidFn& f) { t.onRotationCallback = FromLua(f); })
        .Property(
            "onMoveEndCallback", [](const T&) { return 0; },
            [](T& t, const VoidFn& f) { t.onMoveEndCallback = FromLua(f); })
        .Property(
            "onChangeSpeedCallback", [](const T&) { return 0; },
            [](T& t, const lua::Function<void(float)>& f) { t.onChangeSpeedCallback = FromLua(f); })
        .Property(
            "onMoveStateChange", [](const T&) { return 0; },
            [](T& t, const lua::Function<void(bool)>& f) { t.onMoveStateChange = FromLua(f); })
        .Property("_go", [](const T& t) { return t._go.get(); })
        .Property("_transform", [](const T& t) { return t._transform.get(); })
        .Property("_rotationNode", [](const T& t) { return t._rotationNode.get(); })
        .Property("_positionNode", [](const T& t) { return t._positionNode.get(); })
        .Property("_lastRotationNode", [](const T& t) { return t._lastRotationNode.get(); })
        .Field("soldierMoveSpeedScale", &T::soldierMoveSpeedScale)
        .Field("soldierMoveSpeed", &T::soldierMoveSpeed)
        .Field("soldierMoving", &T::soldierMoving)
        .Field("shapeMove", &T::shapeMove)
        .Field("moving", &T::moving)
        .Field("notDelay", &T::notDelay)
        .Static("stoppingDistance", &T::stoppingDistance)
        .Static("angularSpeed", &T::angularSpeed)
        .Static("sortingOrder", &T::sortingOrder)
        .Method("SetGameObject", &T::SetGameObject)
        .Method("AddSoldierLocalPos", &T::AddSoldierLocalPos)
        .Method("AddSoldierLocalPosFix", &T::AddSoldierLocalPosFix)
        .Method("AddSoldier", &T::AddSoldier)
        .Method("RemoveSoldier", &T::RemoveSoldier)
        .Method("ClearSoldierLocalPos", &T::ClearSoldierLocalPos)
        .Method("ClearSoldier", &T::ClearSoldier)
        .Method("MoveTo", [](T& t, V p) { t.MoveTo(p); })
        .Method("MoveTo", [](T& t, V p, bool keep) { t.MoveTo(p, keep); })
        .Method("MoveTo", &T::MoveTo)
        .Method("PushMovePosition", [](T& t, V p, float s) { t.PushMovePosition(p, s); })
        .Method("PushMovePosition",
                [](T& t, V p, float s, bool keep) { t.PushMovePosition(p, s, keep); })
        .Method("PushMovePosition",
                [](T& t, V p, float s, bool keep, const VoidFn& f) {
                    // A nil function becomes an empty delegate, and PushMovePosition stores
                    // whatever it is given. Passing nil therefore removes an end callback left by
                    // an earlier push instead of keeping it.
                    t.PushMovePosition(p, s, keep, FromLua(f));
                })
        .Method("PushMovePositionList",
                [](T& t, const std::vector<V>& ps, float s) { t.PushMovePositionList(ps, s); })
        .Method("PushMovePositionList", [](T& t, const std::vector<V>& ps, float s,
                                           bool keep) { t.PushMovePositionList(ps, s, keep); })
        .Method("PushMovePositionList",
                [](T& t, const std::vector<V>& ps, float s, bool keep, const VoidFn& f) {
                    // One callback serves the whole march, not each point, and it replaces the
                    // earlier one. If the list is empty and nothing is queued, the troop returns
                    // before storing it, so a script must not wait for the callback in that case.
                    t.PushMovePositionList(ps, s, keep, FromLua(f));
                })
        .Method("ClearMovePoint", &T::ClearMovePoint)
        .Method("UpdateMove", &T::UpdateMove)
        .Method("SetMoveState", &T::SetMoveState)
        .Method("SetMoveSpeed", &T::SetMoveSpeed)
        .Method("SetAnimationSpeed", &T::SetAnimationSpeed)
        .Method("LookAt", [](T& t, V p) { t.LookAt(p); })
        .Method("LookAt", &T::LookAt)
        .Method("LookAtMoveTarget", &T::LookAtMoveTarget)
        .Method("SetRotation", &T::SetRotation)
        .Method("SetPosition", [](T& t, V p) { t.SetPosition(p); })
        .Method("SetPosition", [](T& t, V p, bool reset) { t.SetPosition(p, reset); })
        .Method("SetPosition", &T::SetPosition)
        .Method("ResetSoldiersPosition", &T::ResetSoldiersPosition)
        .Method("OnSpawn", &T::OnSpawn)
        .Method("OnDeSpawn", &T::OnDeSpawn)
        .Method("Destroy", &T::Destroy)
        .Method("AddBattleLocalPos", &T::AddBattleLocalPos)
        .Method("ClearSoldierBattleLocalPos", &T::ClearSoldierBattleLocalPos)
        .Method("MoveToBattleShape", &T::MoveToBattleShape)
        .Method("ApplyShapeConfig", &T::ApplyShapeConfig)
        .Method("MoveToSoldierLocalPos", &T::MoveToSoldierLocalPos)
        .Method("GetDebugInfo", &T::GetDebugInfo)
        .Method("SetColor", &T::SetColor)
        .Method("SetSoldiersColor", &T::SetSoldiersColor)
        .Method("SetAlpha", &T::SetAlpha)
        .Method("ScaleSoldiers", &T::ScaleSoldiers)
        .Method("Fade", &T::Fade);
}

// Registers the navigation agent. Its script handlers go through FromLua on the way in, so nil
// clears a handler and the C++ side deals with plain delegates. Their getters return 0, which
// means a script cannot read back a handler and has to keep its own reference if it needs one.
void MoveAgentController::Bind(lua::Module& m) {
    using A = MoveAgentController;
    using V = engine::Vector3;
    using ObjFn = lua::Function<void(engine::GameObject*)>;
    // SetRotation and MoveTo are overloaded, so a cast picks the exact signature; without it the
    // member pointer would be ambiguous and the line would not compile. Both SetRotation forms
    // share one script name and differ in argument count. besideDistance is passed by value as a
    // constant, unlike the troop's statics, which are passed by address.
    lua::Class<A>(m, "MoveAgentController")
        .Base<ObjController>()
        .Ctor<>()
        .Constant("besideDistance", A::besideDistance)
        .Field("id", &A::id)
        .Field("isMoving", &A::isMoving)
        .Property(
            "stopCallback", [](const A&) { return 0; },
            [](A& a, const lua::Function<void(bool)>& f) { a.stopCallback = FromLua(f); })
        .Property("collider", [](const A& a) { return a.collider.get(); })
        .Property("collisionListener", [](const A& a) { return a.collisionListener.get(); })
        .Field("collisionMask", &A::collisionMask)
        .Field("areaMask", &A::areaMask)
        .Property(
            "onTriggerEnter", [](const A&) { return 0; },
            [](A& a, const ObjFn& f) { a.onTriggerEnter = FromLua(f); })
        .Property(
            "onTriggerStay", [](const A&) { return 0; },
            [](A& a, const ObjFn& f) { a.onTriggerStay = FromLua(f); })
        .Property(
            "onTriggerExit", [](const A&) { return 0; },
            [](A& a, const ObjFn& f) { a.onTriggerExit = FromLua(f); })
        .Property("movePath", [](const A& a) { return ToVector(a.movePath); })
        .Field("offset", &A::offset)
        .Property("linePoints", [](const A& a) { return ToVector(a.linePoints); })
        .Property("lineRenderer", [](const A& a) { return a.lineRenderer.get(); })
        .Property("startPoint", [](const A& a) { return a.startPoint.get(); })
        .Property("targetPoint", [](const A& a) { return a.targetPoint.get(); })
        .Method("SetGameObject", &A::SetGameObject)
        .Method("SetMovePath", &A::SetMovePath)
        .Method("SetRotation", static_cast<void (A::*)(engine::Quaternion)>(&A::SetRotation))
        .Method("SetRotation", static_cast<void (A::*)(engine::Quaternion, bool)>(&A::SetRotation))
        .Method("SetMoveSpeed", &A::SetMoveSpeed)
        .Method("SetAngularSpeed", &A::SetAngularSpeed)
        .Method("RegTriggerEvent",
                [](A& a, int mask, const ObjFn& enter, const ObjFn& stay, const ObjFn& exit) {
                    // The three handlers are converted one by one, so a script may pass nil for
                    // the events it does not care about and still register the others under the
                    // same mask.
                    a.RegTriggerEvent(mask, FromLua(enter), FromLua(stay), FromLua(exit));
                })
        .Method("RegMoveEvent",
                [](A& a, const lua::Function<void(bool)>& f) { a.RegMoveEvent(FromLua(f)); })
        .Method("EnableTrigger", &A::EnableTrigger)
        .Method("DisableTrigger", &A::DisableTrigger)
        .Method("MoveTo", static_cast<bool (A::*)(V, bool)>(&A::MoveTo))
        .Method("MoveBeside", &A::MoveBeside)
        .Method("StopMove", &A::StopMove)
        .Method("GetTargetPathStatus", &A::GetTargetPathStatus)
        .Method("Update", &A::Update)
        .Method("GetTransform", &A::GetTransform)
        .Method("SetWalkMask", &A::SetWalkMask)
        .Method("SetAnimatorSpeed", &A::SetAnimatorSpeed)
        .Method("Destroy", &A::Destroy);
}

// Registers the agent group. Its base is BaseController, not ObjController, so a group is not
// itself a unit.
void MoveAgentGroupController::Bind(lua::Module& m) {
    using G = MoveAgentGroupController;
    // Apart from id no data is bound: membership is changed and asked for through the methods, and
    // no member list is handed out that a script could hold on to.
    lua::Class<G>(m, "MoveAgentGroupController")
        .Base<BaseController>()
        .Ctor<>()
        .Field("id", &G::id)
        .Method("AddMember", &G::AddMember)
        .Method("HasMember", &G::HasMember)
        .Method("RemoveMember", &G::RemoveMember)
        .Method("Clear", &G::Clear)
        .Method("MoveTo", &G::MoveTo)
        .Method("GetTargetPathStatus", &G::GetTargetPathStatus)
        .Method("Update", &G::Update);
}

}  // namespace corva
