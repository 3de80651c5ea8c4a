/*
 * Walks a soldier through a queue of moves given in the troop's frame, with a short tweened jump
 * beside it. PushTargetPosition fills the queue. UpdateShapeMove, called from the troop's Update
 * with its rotation node, turns the current target into a world point, walks toward it through the
 * base class and then takes the next one. The head of moveTargets stays queued while it is walked
 * and curentTarget holds a copy of it, so code that drops targets must keep the two in step.
 */
#include "client/units/soldier_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "client/content/resource_helper.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"

namespace corva {

using engine::Vector3;

SoldierController::~SoldierController() {
    // The tween's completion handler captures this, so a running tween must not outlive the
    // object.
    if (moveTweener) moveTweener.Kill();
}

void SoldierController::LoadCurve(const std::string& path) {
    SetCurve(ResourceHelper::GetInstance()->LoadPrefab(path));
}

void SoldierController::SetCurve(engine::GameObject* obj) {
    if (!obj) return;
    // The curve is copied into the value shared by the soldiers; an object without the container
    // leaves the earlier curve in place.
    if (auto* c = obj->GetComponent<CurveContainer>()) sCurve = c->curve;
}

void SoldierController::PushTargetPosition(Vector3 position, int moveType,
                                           const std::string& animation, float speed) {
    if (!moveTargets) moveTargets = std::make_unique<std::deque<MoveTarget>>();
    moveTargets->push_back({{position.x, offY, position.z}, animation, moveType, speed});
}

void SoldierController::PopTargetPosition() {
    if (!moveTargets || moveTargets->empty()) return;
    // While a move is current it is the head; the one behind it goes.
    if (curentTarget) {
        // With A current and B, C waiting, this leaves A, C.
        if (moveTargets->size() > 1) moveTargets->erase(moveTargets->begin() + 1);
    } else {
        moveTargets->pop_front();
    }
}

void SoldierController::ClearMoveTargets() {
    if (moveTargets) moveTargets->clear();
    // A current move left without its queue would keep the shape pass running for ever.
    if (curentTarget) {
        if (!curentTarget->animation.empty()) StopAnimation(curentTarget->animation);
        curentTarget.reset();
    }
}

bool SoldierController::MoveToNextTarget() {
    if (!moveTargets || moveTargets->empty()) return false;
    std::string remembered;
    if (curentTarget) {
        remembered = curentTarget->animation;
        moveTargets->pop_front();
    }
    if (moveTargets->empty()) {
        if (!remembered.empty()) StopAnimation(remembered);
        curentTarget.reset();
        return false;
    }
    curentTarget = moveTargets->front();
    SetMoveSpeed(curentTarget->speed);
    // An animation used by two moves in a row is not stopped between them: run then run skips the
    // stop, run then idle stops run first.
    if (curentTarget->animation != remembered && !remembered.empty()) StopAnimation(remembered);
    if (!curentTarget->animation.empty()) PlayAnimation(curentTarget->animation);
    return true;
}

bool SoldierController::UpdateShapeMove(engine::Transform* rotationNode) {
    if (!rotationNode) return false;
    if (!curentTarget && !MoveToNextTarget()) return false;
    const MoveTarget& t = *curentTarget;
    Vector3 world;
    if (t.moveType == static_cast<int>(MoveType::Curve) && sCurve) {
        // Progress grows by 0.75 a second, so it takes about 1.33 s to reach 1, whatever the
        // length of the leg.
        const float p = std::clamp(curveMovePencent + engine::Time::deltaTime * 0.75f, 0.0f, 1.0f);
        curveMovePencent = p;
        const float c = sCurve->Evaluate(p);
        const Vector3 leg = t.position - startPosition;
        // Negating legs that do not run toward +x keeps the bulge on one side: (2,0,0) and
        // (-2,0,0) give the same side vector.
        const Vector3 side = yRotation * (leg.x > 0 ? leg : -leg);
        world = rotationNode->TransformPoint(startPosition + leg * p + side * c);
    } else {
        world = rotationNode->TransformPoint(t.position);
    }
    // Ordered afresh on each call, because the world point shifts with the node and, on a curve,
    // with p.
    ObjController::MoveTo({world.x, offY, world.z}, true, 0);
    UpdateMove();
    if (moving) return true;
    if (MoveToNextTarget()) {
        curveMovePencent = 0;
        startPosition = rotationNode->InverseTransformPoint(Position());
    }
    // Still true when the queue has just run out; the next call finds no target and returns false.
    return true;
}

void SoldierController::MoveTo(Vector3 point, bool lookAtTarget) {
    ObjController::MoveTo({point.x, offY, point.z}, lookAtTarget, 0);
}

void SoldierController::OnStart(int sortingOrder) {
    if (_roleSprite) SetSortingOrder(sortingOrder);
}

void SoldierController::SetSortingOrder(int sortingOrder) {
    if (_roleSprite) _roleSprite->SetSortingOrder(sortingOrder);
}

void SoldierController::InstantMoveTo(Vector3 position) {
    if (moveTweener) moveTweener.Kill();
    if (!_transform) return;
    engine::Ref<engine::Transform> tr = _transform;
    moveTweener =
        engine::tween::Tweens::To<Vector3>([tr] { return tr ? tr->position() : Vector3{}; },
                                           [tr](const Vector3& v) {
                                               if (tr) tr->SetPosition(v);
                                           },
                                           Vector3{position.x, offY, position.z}, 0.3f)
            .SetTarget(static_cast<const engine::Object*>(_transform.get()))
            .OnComplete([this] { moveTweener = {}; });
}

void SoldierController::OnDestroy() {
    if (moveTweener) moveTweener.Kill();
    moveTweener = {};
    ObjController::OnDestroy();
}

}  // namespace corva
