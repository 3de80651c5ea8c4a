/*
 * Moves one unit toward a target by horizontal steps and keeps its animator in line with that
 * movement. MoveTo sets the target and the move state; an UpdateMove overload then picks a step
 * length per frame and passes it to Step, which moves the transform or, within stoppingDistance,
 * goes on to the queued point or stops. Neither overload checks the moving flag, so the caller
 * decides when to tick. Stopping may leave the move animation running until a scheduler timer ends
 * it, and stopMoveTimer is nonzero while that timer is pending.
 */
#include "client/units/obj_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "client/core/sched.h"
#include "client/scripting/game_helper.h"
#include "client/units/animator_hash_id.h"
#include "client/units/random_sequence.h"
#include "client/units/troop_controller.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace corva {

using engine::Quaternion;
using engine::Vector3;

ObjController::ObjController() : _StopAction(Action::Bind<&ObjController::_Stop>(this)) {}

// The IsCreated test covers a controller that is destroyed when there is no scheduler to ask.
ObjController::~ObjController() {
    // A pending delayed stop must not call into a discarded controller.
    if (stopMoveTimer != 0 && Sched::IsCreated()) Sched::Instance()->RemoveTimer(stopMoveTimer);
}

// The minimum applies only at or below 0.01: with minMoveSpeed 0.5, a set speed of 0 gives 0.5,
// but a set speed of 0.3 stays 0.3.
float ObjController::moveSpeed() const {
    return _moveSpeed > 0.01f ? _moveSpeed : std::max(minMoveSpeed, _moveSpeed);
}

// The stand flag follows the raw speed, not the floored one from moveSpeed(). The new value is
// stored before the hooks run, so after a logged exception a repeat of the same value returns
// early and does not retry them.
void ObjController::SetMoveSpeed(float value) {
    if (value == _moveSpeed) return;
    _moveSpeed = value;
    try {
        OnMoveSpeedChanged();
        if (_animator) {
            const bool stand = _moveSpeed <= 0.01f;
            if (_animator->GetBool(AnimatorHashID::stand) != stand) {
                _animator->SetBool(AnimatorHashID::stand, stand);
                if (!IsInStatic()) OnAnimationChanged();
            }
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("set move speed error ") + e.what());
    }
}

Vector3 ObjController::Position() const {
    return _transform ? _transform->position() : Vector3{};
}

// Adds offY to the height, so p is a ground position. Position() returns the height with the
// offset already in it.
void ObjController::SetPosition(Vector3 p) {
    if (_transform) _transform->SetPosition({p.x, p.y + offY, p.z});
}

void ObjController::LookAt(Vector3 point) {
    SetRotation(Quaternion::LookRotation(point - Position(), Vector3::up()), false);
}

// A point already within reach returns early and leaves the move state as it was. This test
// includes height, while the arrival test in Step uses the horizontal distance.
void ObjController::MoveTo(Vector3 point, bool lookAtTarget, float delay) {
    pathList.clear();
    midTargetDistance = 0;
    moveTarget = point;
    movedTime = 0;
    delayMove = delay;
    if (Vector3::Distance(Position(), point) < stoppingDistance) return;
    if (lookAtTarget) LookAt(point);
    SetMoveState(true);
}

void ObjController::SetMoveState(bool isMoving) {
    moving = isMoving;
    // A pending stop is cancelled first, so a unit that sets off again within delayStopInterval
    // keeps its move animation without a break, and no old timer cuts the new move short.
    if (stopMoveTimer != 0) Sched::Instance()->RemoveTimer(stopMoveTimer);
    stopMoveTimer = 0;
    if (isMoving) {
        PlayAnimation("move");
        OnMoveSpeedChanged();
    } else if (!delayStop) {
        StopAnimation("move");
    } else {
        stopMoveTimer = Sched::Instance()->DelayedCall(delayStopInterval, _StopAction);
    }
}

void ObjController::_Stop() {
    StopAnimation("move");
    // The timer has fired, so its id is dropped and later calls do not try to remove it.
    stopMoveTimer = 0;
}

float ObjController::HorizontalDistance() const {
    Vector3 v = moveTarget - Position();
    v.y = 0;
    return v.magnitude();
}

// Callers cap s at d, so a step cannot overshoot the target. At or below stoppingDistance s is
// ignored and the arrival rules run.
void ObjController::Step(float s, float d) {
    if (d > stoppingDistance) {
        if (s <= 0 || !_transform) return;
        Vector3 dir = moveTarget - Position();
        dir.y = 0;
        // Writes the transform directly, because SetPosition would add offY again on each step.
        _transform->SetPosition(Position() + dir.normalized() * s);
        return;
    }
    if (pathList.empty()) {
        SetMoveState(false);
    } else {
        // MoveTo takes the point by value, so its copy survives the clearing of pathList. The
        // clearing also means that a single queued point is followed.
        MoveTo(pathList.front(), true, 0);
    }
}

void ObjController::UpdateMove() {
    const float d = HorizontalDistance();
    Step(std::min(d, moveSpeed() * engine::Time::deltaTime), d);
}

void ObjController::UpdateMove(bool troopMoving, float troopDistance, engine::Transform* hold) {
    const float dt = engine::Time::deltaTime;
    const float before = movedTime;
    movedTime += dt;
    // Tests the time before this frame: with delayMove 0.1 and frames of 0.04, the calls at 0,
    // 0.04 and 0.08 wait and the one at 0.12 moves. A delay of 0 moves at once.
    if (before < delayMove) return;
    const float d = HorizontalDistance();
    float s = 0;
    if (d > stoppingDistance) {
        const float speed = moveSpeed();
        if (!troopMoving) {
            s = std::min(d, speed * maxSpeedScale * dt);
        } else if (newMoveCode) {
            const float fix = ControllerManager::GetInstance()->modelFixDistance;
            // The unit's remaining way, through its queued point, less troopDistance; positive
            // means it lags. With fix 0.5 and w 0.06, r = 1 takes up to 0.12 at maxSpeedScale 2, r
            // = 0.2 takes 0.06, and r = -0.6 waits.
            const float r = d + midTargetDistance - troopDistance;
            const float w = speed * dt;
            if (r - w > fix) {
                s = std::min(d, w * maxSpeedScale);
            } else if (r < -fix) {
                s = 0;
            } else {
                s = std::min(d, w);
            }
        } else {
            // The older rule compares the unit's place along the troop frame's z axis with its
            // slot. At speed scale limit 2, z = -0.15 runs at 1.5 times the speed and z = -0.5 at
            // 2; z = 0.2 slows to 0.5, and a far lead still creeps at 0.1. maxSpeedScale must be
            // at least 1, as std::clamp needs ordered bounds.
            const float z =
                (hold ? hold->InverseTransformPoint(Position()).z : 0) - localPosition.z;
            if (z < -0.1f) {
                s = std::min(d, std::clamp(std::fabs(z / 0.1f), 1.0f, maxSpeedScale) * speed * dt);
            } else if (z > 0.1f) {
                s = std::min(d, std::clamp(std::fabs(0.1f / z), 0.1f, 0.7f) * speed * dt);
            } else {
                s = std::min(d, speed * dt);
            }
        }
    }
    Step(s, d);
}

// Call after MoveTo, which empties the queue and zeroes midTargetDistance. The distance runs from
// the current target to p, so the in-troop rule can count the whole remaining way.
void ObjController::PushPathPoint(Vector3 p) {
    pathList.push_back(p);
    midTargetDistance = Vector3::Distance(p, moveTarget);
}

// The lock guards the link, not the troop itself, so use the returned pointer at once and do not
// store it.
TroopController* ObjController::troop() const {
    auto link = troopController.lock();
    return link ? *link : nullptr;
}

void ObjController::StartRotate(Quaternion q, float rotateSpeed) {
    // The troop's rotation pass then ticks this unit.
    if (TroopController* t = troop()) t->soldierRotating = true;
    // Asking again for the same target must not restart the clock, or a caller that repeats it
    // each frame would hold the turn at its start.
    if (rotateParam.rotating && rotateParam.target == q) return;
    rotateParam.rotating = true;
    rotateParam.rotateTime = 0;
    rotateParam.source = _transform ? _transform->rotation() : Quaternion::identity();
    rotateParam.target = q;
    // Turn time is angle over speed: an angle of 90 at speed 180 takes 0.5. A speed of 0 or less
    // gives 0, which also avoids the division.
    rotateParam.totalTime =
        rotateSpeed > 0
            ? std::fabs(Quaternion::Angle(rotateParam.target, rotateParam.source)) / rotateSpeed
            : 0;
}

void ObjController::SetColor(engine::Color c) {
    if (c == color) return;
    color = c;
    OnColorChanged();
}

void ObjController::SetAlpha(float a) {
    // Changes under 0.001 are dropped without being stored, so a slow fade passes once its value
    // has drifted far enough from the last one accepted.
    if (std::fabs(a - color.a) < 0.001f) return;
    color.a = a;
    OnColorChanged();
}

void ObjController::SetAnimBool(const std::string& name, bool value) {
    if (!_animator) return;
    const int h = engine::StringToHash(name);
    if (_animator->GetBool(h) == value) return;
    _animator->SetBool(h, value);
    if (!IsInStatic()) OnAnimationChanged();
}

void ObjController::PlayAnimation(const std::string& name) {
    SetAnimBool(name, true);
}

void ObjController::StopAnimation(const std::string& name) {
    SetAnimBool(name, false);
}

void ObjController::SetAnimationTrigger(const std::string& name) {
    if (_animator) _animator->SetTrigger(name);
}

void ObjController::SetSpeed(float speed) {
    if (_animator) _animator->speed = speed;
}

bool ObjController::IsInStatic() const {
    return _animator && _animator->GetCurrentAnimatorStateInfo(0).IsTag("static");
}

void ObjController::OnSpawn() {
    offY = 0;
    baseAnimMoveSpeed = baseAnimRunSpeed = baseAnimSwitchSpeed = 0;
    if (_animator) _animator->speed = 1;
}

void ObjController::OnDeSpawn() {
    rotateParam.rotating = false;
    troopController.reset();
    if (stopMoveTimer != 0) Sched::Instance()->RemoveTimer(stopMoveTimer);
    stopMoveTimer = 0;
    if (!bindSkillId.empty()) {
        // The id is taken out and cleared before the call, so a despawn re-entered from stopSkill
        // finds no skill to stop twice.
        std::string id = std::move(bindSkillId);
        bindSkillId.clear();
        if (stopSkill) stopSkill(id);
    }
    if (_animator) {
        GameHelper::ResetAnimatorBools(_animator.get());
        GameHelper::ResetAnimatorTriggers(_animator.get());
        OnAnimationChanged();
    }
}

void ObjController::StartRandom(const char* param, bool attack, float interval) {
    if (!_animator) return;
    auto* over =
        dynamic_cast<engine::AnimatorOverrideController*>(_animator->runtimeAnimatorController());
    if (!over) return;
    for (RandomStateBehaviour* b : _animator->GetBehaviours<RandomStateBehaviour>()) {
        if (!b->IsParam(param)) continue;
        std::vector<std::pair<engine::AnimationClip*, engine::AnimationClip*>> pairs;
        over->GetOverrides(pairs);
        int count = 0;
        // Pairs without a replacement clip do not count, and the name test reads the original
        // clip. Three matches set the range [1, 4), which draws 1, 2 or 3.
        for (auto& [original, replacement] : pairs) {
            if (!original || !replacement) continue;
            if (attack ? IsAttackAnim(original->name()) : IsIdleAnim(original->name())) ++count;
        }
        // With no clip the range [1, 1) draws its start, 1.
        b->m_minValue = 1;
        b->m_maxValue = count + 1;
        b->m_intervalTime = interval;
    }
}

void ObjController::StartRandomAttack() {
    StartRandom("attackRandom", true, 0);
}

void ObjController::StartRandomIdle(float time) {
    StartRandom("idleRandom", false, time);
}

}  // namespace corva
