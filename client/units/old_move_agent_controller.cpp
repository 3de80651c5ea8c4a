/*
 * Drives a holder object with the engine's navigation agent and reports when a move ends. The
 * holder exists from construction, a model is hung under it by SetGameObject, and the agent is
 * added when first needed. MoveTo snaps the target to the mesh and starts the agent; Update then
 * watches for arrival. Arrival, StopMove and a warp all end in OnMoveStop, which halts the agent,
 * clears the move flag and calls stopCallback.
 */
#include "client/units/old_move_agent_controller.h"

#include "client/units/agent_trigger.h"
#include "engine/anim/animator.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Vector3;

OldMoveAgentController::OldMoveAgentController() {
    engine::GameObject* holder = engine::GameObject::Create("New Game Object");
    _go = holder;
    _transform = holder->transform();
}

// Returns null once the holder is gone. A speed set before the agent exists waits in moveSpeed and
// is applied here.
engine::NavMeshAgent* OldMoveAgentController::agent() {
    if (!_agent && _go) {
        _agent = _go->AddComponent<engine::NavMeshAgent>();
        _agent->stoppingDistance = kStoppingDistance;
        _agent->speed = moveSpeed;
    }
    return _agent.get();
}

void OldMoveAgentController::SetGameObject(engine::GameObject* obj, float scale,
                                           engine::Transform* parent) {
    if (!obj || !_transform) return;
    _animator = obj->GetComponentInChildren<engine::Animator>();
    obj->transform()->SetParent(_transform.get(), true);
    obj->transform()->SetLocalScale({scale, scale, scale});
    line = obj->AddComponent<engine::LineRenderer>();
    if (parent) _transform->SetParent(parent, true);
}

void OldMoveAgentController::SetMoveSpeed(float speed) {
    if (moveSpeed == speed) return;
    moveSpeed = speed;
    if (_agent) _agent->speed = speed;
}

void OldMoveAgentController::SetAngularSpeed(float angularSpeed) {
    // Unlike the move speed, this value is not kept, so it has an effect only once the agent
    // exists.
    if (_agent) _agent->angularSpeed = angularSpeed;
}

void OldMoveAgentController::SetWalkMask(int mask) {
    if (engine::NavMeshAgent* a = agent()) a->areaMask = mask;
}

// One mask serves all three callbacks, and a new registration replaces the earlier set.
// EnableTrigger does the hooking up.
void OldMoveAgentController::RegTriggerEvent(int mask, Delegate<void(engine::GameObject*)> enter,
                                             Delegate<void(engine::GameObject*)> stay,
                                             Delegate<void(engine::GameObject*)> exit) {
    collisionMask = mask;
    onTriggerEnter = std::move(enter);
    onTriggerStay = std::move(stay);
    onTriggerExit = std::move(exit);
}

void OldMoveAgentController::EnableTrigger() {
    AgentTrigger::Enable(
        _go.get(), collider, collisionListener,
        CollisionListener::Callback::Bind<&OldMoveAgentController::OnTrigger>(this));
}

void OldMoveAgentController::DisableTrigger() {
    AgentTrigger::Disable(collider.get(), collisionListener.get());
}

void OldMoveAgentController::OnTrigger(const std::string& key, engine::GameObject* other) {
    AgentTrigger::Dispatch(collisionMask, key, other, onTriggerEnter, onTriggerStay, onTriggerExit);
}

// Sampling comes before agent(), so a target too far from the mesh fails without adding an agent
// or disturbing a move in progress.
bool OldMoveAgentController::MoveTo(Vector3 pos, bool immediately) {
    engine::NavMeshHit hit;
    if (!_transform ||
        !engine::NavMesh::SamplePosition(pos, hit, kSampleDistance, engine::NavMesh::AllAreas))
        return false;
    engine::NavMeshAgent* a = agent();
    if (!a) return false;
    if (immediately) {
        a->Warp(hit.position);
        isMoving = false;
        // A warp reports false, as StopMove does; true is kept for an arrival seen by Update.
        OnMoveStop(false);
        return true;
    }
    engine::NavMeshPath path;
    // This path is for drawing only. If it cannot be computed the line keeps its old points, and
    // the agent is still sent off.
    if (line &&
        engine::NavMesh::CalculatePath(_transform->position(), hit.position, a->areaMask, path))
        line->SetPositions(path.corners);
    a->SetDestination(hit.position);
    isMoving = true;
    // An earlier OnMoveStop may have left the agent stopped, so it has to be released for the new
    // destination.
    a->SetIsStopped(false);
    SetMoveFlag(true);
    return true;
}

void OldMoveAgentController::StopMove() {
    isMoving = false;
    OnMoveStop(false);
}

void OldMoveAgentController::Update() {
    // While the path is pending, the remaining distance does not yet describe the new route and
    // could pass for an arrival.
    if (!isMoving || !_agent || _agent->pathPending()) return;
    // The agent comes to rest at its stopping distance, give or take rounding.
    if (_agent->remainingDistance() <= _agent->stoppingDistance + 1e-4f) {
        // Cleared before the callback runs, so a MoveTo made from inside stopCallback keeps its
        // own true value.
        isMoving = false;
        OnMoveStop(true);
    }
}

// The line is left as it was.
void OldMoveAgentController::OnMoveStop(bool arrive) {
    if (_agent && _agent->isOnNavMesh()) _agent->SetIsStopped(true);
    SetMoveFlag(false);
    // Called last, so that a new move begun by the callback is not halted by the steps above.
    if (stopCallback) stopCallback(arrive);
}

void OldMoveAgentController::SetMoveFlag(bool on) {
    if (!_animator) return;
    _animator->SetBool("move", on);
    _animator->Play("Default");
}

void OldMoveAgentController::SetAnimatorSpeed(float speed) {
    if (_animator) _animator->speed = speed;
}

// Does not call stopCallback. With the references emptied, a later MoveTo returns false and Update
// does nothing.
void OldMoveAgentController::Destroy() {
    isMoving = false;
    _agent.Reset();
    collider.Reset();
    collisionListener.Reset();
    if (_go) engine::Destroy(_go.get());
    _go.Reset();
    _transform.Reset();
}

}  // namespace corva
