/*
 * Walks a unit along corners taken from the navigation mesh. MoveTo snaps the target to the mesh,
 * fills movePath and linePoints, and calls NextCorner, which takes corners from the front of
 * movePath; Update steps towards moveTarget and asks for the next corner once it is near enough. A
 * walk ends through OnMoveStop, which clears the route display and then tells the scripts whether
 * the unit arrived. Position and rotation belong to the holder made in the constructor, so that
 * holder must exist for movement to work, and Destroy gives it up.
 */
#include "client/units/move_agent_controller.h"

#include <vector>

#include "client/units/agent_trigger.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/contacts.h"
#include "engine/scene/game_object.h"

namespace corva {

using engine::Quaternion;
using engine::Vector3;

MoveAgentController::MoveAgentController() {
    engine::GameObject* holder = engine::GameObject::Create("New Game Object");
    _go = holder;
    _transform = holder->transform();
}

MoveAgentController::~MoveAgentController() {
    // The tween's completion callback captures this, so it must not outlive the agent.
    rotateTweener.Kill();
}

void MoveAgentController::SetGameObject(engine::GameObject* obj, float scale,
                                        engine::Transform* parent) {
    if (!obj || !_transform) return;
    _animator = obj->GetComponentInChildren<engine::Animator>();
    obj->transform()->SetParent(_transform.get(), false);
    // The scale goes on the model, not on the holder that moves and carries the trigger.
    obj->transform()->SetLocalScale({scale, scale, scale});
    if (parent) _transform->SetParent(parent, true);
    StartRandomAttack();
    StartRandomIdle(0);
}

// Each of the three may be null, and the methods that use them check. The line is emptied so that
// it shows no route before the first walk.
void MoveAgentController::SetMovePath(engine::LineRenderer* line, engine::SpriteRenderer* start,
                                      engine::SpriteRenderer* target) {
    lineRenderer = line;
    startPoint = start;
    targetPoint = target;
    if (line) line->SetPositionCount(0);
}

void MoveAgentController::SetRotation(Quaternion value) {
    if (_transform) _transform->SetLocalRotation(value);
}

void MoveAgentController::SetRotation(Quaternion q, bool immediately) {
    // An earlier turn is ended first, even for an immediate one, or it would go on overwriting the
    // new rotation.
    rotateTweener.Kill();
    rotateTweener = engine::tween::Tween();
    if (!_transform) return;
    if (immediately) {
        _transform->SetRotation(q);
        return;
    }
    const Quaternion from = _transform->rotation();
    const Quaternion to = Quaternion::Euler(q.eulerAngles());
    engine::Transform* t = _transform.get();
    // Shared by the getter and the setter, because the tween calls both after this method has
    // returned.
    auto progress = std::make_shared<float>(0.0f);
    // Interpolates between two fixed ends, so a turn takes 0.3 whatever its angle: p = 0.5 is half
    // way for 20 degrees as for 180.
    rotateTweener =
        engine::tween::Tweens::To<float>([progress] { return *progress; },
                                         [progress, t, from, to](float p) {
                                             *progress = p;
                                             t->SetRotation(Quaternion::Slerp(from, to, p));
                                         },
                                         1.0f, 0.3f)
            .SetTarget(static_cast<const engine::Object*>(t))
            .OnComplete([this] { rotateTweener = engine::tween::Tween(); });
}

void MoveAgentController::SetMoveSpeed(float speed) {
    if (moveSpeed() != speed) ObjController::SetMoveSpeed(speed);
}

void MoveAgentController::RegTriggerEvent(int mask, Delegate<void(engine::GameObject*)> enter,
                                          Delegate<void(engine::GameObject*)> stay,
                                          Delegate<void(engine::GameObject*)> exit) {
    collisionMask = mask;
    onTriggerEnter = std::move(enter);
    onTriggerStay = std::move(stay);
    onTriggerExit = std::move(exit);
}

void MoveAgentController::OnTrigger(const std::string& key, engine::GameObject* other) {
    // The mask and handlers are read when the event comes, so handlers registered after
    // EnableTrigger still take effect.
    AgentTrigger::Dispatch(collisionMask, key, other, onTriggerEnter, onTriggerStay, onTriggerExit);
}

void MoveAgentController::EnableTrigger() {
    AgentTrigger::Enable(_go.get(), collider, collisionListener,
                         CollisionListener::Callback::Bind<&MoveAgentController::OnTrigger>(this));
}

void MoveAgentController::DisableTrigger() {
    AgentTrigger::Disable(collider.get(), collisionListener.get());
}

// The agent's position snapped to the mesh, or the raw position when no mesh lies within
// kSampleDistance.
Vector3 MoveAgentController::StartPoint() const {
    const Vector3 at = _transform ? _transform->position() : Vector3{};
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(at, hit, kSampleDistance, areaMask)) return hit.position;
    return at;
}

bool MoveAgentController::MoveTo(Vector3 pos, bool immediately) {
    engine::NavMeshHit hit;
    if (!_transform || !engine::NavMesh::SamplePosition(pos, hit, kSampleDistance, areaMask))
        return false;
    const Vector3 t = hit.position;
    if (immediately) {
        // An immediate move jumps to the snapped point and reports a stop with false, not an
        // arrival.
        _transform->SetPosition(t);
        isMoving = false;
        OnMoveStop(false);
        return true;
    }
    // The old route is dropped only now, after the target has been accepted, so a refused target
    // leaves a running walk as it was.
    movePath.clear();
    linePoints.clear();
    const Vector3 s = StartPoint();
    // The line begins where the unit stands, not at the snapped start.
    linePoints.push_back(_transform->position() + offset);
    engine::NavMeshPath path;
    if (engine::NavMesh::CalculatePath(s, t, areaMask, path)) {
        // Corner 0 is the start itself and is skipped. Corners s, a, t give movePath a, t and a
        // line through the unit's position, a and t.
        for (size_t i = 1; i < path.corners.size(); ++i) {
            movePath.push_back(path.corners[i]);
            linePoints.push_back(path.corners[i] + offset);
        }
    } else {
        // The scripts asked for a walk the mesh cannot route: it goes straight, and says so.
        engine::Log::Warning("MoveAgentController " + id +
                             ": no path on the mesh, walking straight to the target");
        movePath.push_back(t);
        linePoints.push_back(t + offset);
    }
    // Set before NextCorner, which clears it again when the path has no corner beyond the start.
    // In that case the arrival is reported before MoveTo returns true.
    isMoving = true;
    OnMoveStart();
    NextCorner();
    return true;
}

void MoveAgentController::OnMoveStart() {
    if (lineRenderer) {
        // The line takes contiguous points and a deque is not contiguous, hence the copy.
        const std::vector<Vector3> points(linePoints.begin(), linePoints.end());
        lineRenderer->SetPositions(points);
    }
    ShowMarkers(true);
    if (!linePoints.empty()) {
        if (startPoint) startPoint->transform()->SetPosition(linePoints.front());
        if (targetPoint) targetPoint->transform()->SetPosition(linePoints.back());
    }
    PlayAnimation("move");
}

void MoveAgentController::ShowMarkers(bool shown) {
    if (startPoint) startPoint->gameObject()->SetActive(shown);
    if (targetPoint) targetPoint->gameObject()->SetActive(shown);
}

void MoveAgentController::NextCorner() {
    // No corner is left, so the unit has arrived. The state is cleared before OnMoveStop because
    // its callback may start a new walk.
    if (movePath.empty()) {
        movePath.clear();
        linePoints.clear();
        isMoving = false;
        OnMoveStop(true);
        return;
    }
    moveTarget = movePath.front();
    movePath.pop_front();
    // Faces the corner over the ground, in the world (the holder may sit under a turned
    // parent); a corner straight above or below leaves the facing as it is.
    Vector3 dir = moveTarget - _transform->position();
    dir.y = 0;
    if (dir.sqrMagnitude() > 0) _transform->SetRotation(Quaternion::LookRotation(dir));
}

void MoveAgentController::OnMoveStop(bool arrive) {
    if (lineRenderer) lineRenderer->SetPositionCount(0);
    ShowMarkers(false);
    StopAnimation("move");
    // Comes last, so that a MoveTo made from the callback does not have its line, markers and
    // animation cleared again.
    if (stopCallback) stopCallback(arrive);
}

// Reports false even when the unit was already standing. The remaining corners stay in movePath
// until the next walk clears them.
void MoveAgentController::StopMove() {
    isMoving = false;
    OnMoveStop(false);
}

void MoveAgentController::Update() {
    if (!isMoving || !_transform) return;
    const Vector3 at = _transform->position();
    const float d = Vector3::Distance(at, moveTarget);
    // An empty movePath means that moveTarget is the last corner, where the unit stops 2 short;
    // corners before it use stoppingDistance.
    const float reach = movePath.empty() ? besideDistance : stoppingDistance;
    if (d <= reach) {
        NextCorner();
        return;
    }
    // Capped at the remaining distance so that a long frame cannot overshoot. With d = 5, speed 4
    // and a frame of 0.5 the step is 2; with d = 1.5 it is 1.5.
    const float step = std::min(d, moveSpeed() * engine::Time::deltaTime);
    _transform->SetPosition(at + (moveTarget - at).normalized() * step);
}

// Places the agent near pos on the side from which a walk starting at from would come, and turns
// it towards pos over the ground.
bool MoveAgentController::MoveBeside(Vector3 pos, Vector3 from) {
    engine::NavMeshHit hit;
    if (!_transform || !engine::NavMesh::SamplePosition(pos, hit, kSampleDistance, areaMask))
        return false;
    const Vector3 p = hit.position;
    Vector3 f = from;
    if (engine::NavMesh::SamplePosition(from, hit, kSampleDistance, areaMask)) f = hit.position;
    engine::NavMeshPath path;
    // The corner before the last gives the direction of the final approach, which can differ from
    // the straight line when the route bends.
    if (engine::NavMesh::CalculatePath(f, p, areaMask, path) && path.corners.size() >= 2)
        f = path.corners[path.corners.size() - 2];
    // With p at x = 0 and f at x = 10 the agent stands at x = 2; an f at x = 1 is near enough and
    // is used as it is.
    if (Vector3::Distance(f, p) > besideDistance)
        _transform->SetPosition(p + (f - p).normalized() * besideDistance);
    else
        _transform->SetPosition(f);
    Vector3 dir = p - _transform->position();
    dir.y = 0;
    if (dir.sqrMagnitude() > 0) _transform->SetRotation(Quaternion::LookRotation(dir));
    return true;
}

// Invalid covers both a target too far from the mesh and a failed path query. Otherwise the
// engine's status passes as a number, so Status must use the same numbering.
int MoveAgentController::GetTargetPathStatus(Vector3 pos) const {
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(pos, hit, kSampleDistance, areaMask)) return Invalid;
    engine::NavMeshPath path;
    if (!engine::NavMesh::CalculatePath(StartPoint(), hit.position, areaMask, path)) return Invalid;
    return static_cast<int>(path.status);
}

void MoveAgentController::SetAnimatorSpeed(float speed) {
    if (_animator) _animator->speed = speed;
}

void MoveAgentController::OnAnimationChanged() {
    if (_animator) _animator->Play("Default");
}

bool MoveAgentController::IsAttackAnim(std::string_view name) const {
    return name.starts_with("attack");
}

bool MoveAgentController::IsIdleAnim(std::string_view name) const {
    return name.starts_with("idle");
}

// Clears the references as well as the object, so later calls to Update, MoveTo or SetRotation
// find no transform and return. The stop callback is not called.
void MoveAgentController::Destroy() {
    rotateTweener.Kill();
    rotateTweener = engine::tween::Tween();
    // A destroyed agent still in the registry steps nothing.
    isMoving = false;
    movePath.clear();
    linePoints.clear();
    collider.Reset();
    collisionListener.Reset();
    if (_go) engine::Destroy(_go.get());
    _go.Reset();
    _transform.Reset();
}

void MoveAgentGroupController::MoveTo(Vector3 pos, bool immediately) {
    // Every member gets the same target and finds its own route; one that refuses it does not hold
    // back the others.
    for (const auto& m : members) m->MoveTo(pos, immediately);
}

int MoveAgentGroupController::GetTargetPathStatus(Vector3 pos) const {
    if (members.empty()) return MoveAgentController::Invalid;
    // Speaks for the whole group, though other members may stand where their own route differs.
    return members.front()->GetTargetPathStatus(pos);
}

void MoveAgentGroupController::Update() {
    for (const auto& m : members) m->Update();
}

}  // namespace corva
