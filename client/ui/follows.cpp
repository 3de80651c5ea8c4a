/*
 * Places one transform from another's position and switches objects on after a delay. The smoothed
 * follow measures an offset once both ends are set, then each late step adds it to the target,
 * clamps the result per axis and moves part of the way there. The parallax works on differences
 * since the last seen position, not on absolute places. The delayed shows keep a tween handle that
 * OnDestroy kills, and their callbacks test a Ref to the component before using it.
 */
#include "client/ui/follows.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/scene/game_object.h"

namespace corva::ui {

using engine::Vector3;
namespace tw = engine::tween;

// ---- smoothed follow ----

void TransformRectFollow::SetTarget(engine::Transform* t) {
    target = t;
    Init();
}

void TransformRectFollow::SetFollowTarget(engine::Transform* t) {
    followTarget = t;
    Init();
}

void TransformRectFollow::Init() {
    if (!target || !followTarget) return;
    // Points from target to followTarget: with target at x 10 and followTarget at x 14 the offset
    // is 4, and LateUpdate adds it back.
    startOffset = followTarget->position() - target->position();
    targetLogicPos = followTarget->position();
    isInit = true;
}

void TransformRectFollow::LateUpdate() {
    if (!target || !followTarget || !isInit) return;
    targetLogicPos = target->position() + startOffset;
    // The minimum wins when the limits cross.
    const Vector3 goal{std::max(std::min(targetLogicPos.x, maxX), minX),
                       std::max(std::min(targetLogicPos.y, maxY), minY),
                       std::max(std::min(targetLogicPos.z, maxZ), minZ)};
    float t = soomthTime * engine::Time::deltaTime;
    // With soomthTime 5 and a 0.02 s frame t is 0.1, a tenth of the gap; a frame of 0.2 s or
    // longer closes it whole. NaN needs its own test because clamp would let it through into the
    // position.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    followTarget->SetPosition(Vector3::Lerp(followTarget->position(), goal, t));
}

// ---- parallax ----

void MoveFollow::Start() {
    if (hold) prePosition = hold->anchoredPosition();
    _trans = dynamic_cast<engine::RectTransform*>(transform());
}

void MoveFollow::Update() {
    if (!hold || !_trans) return;
    const engine::Vector2 now = hold->anchoredPosition();
    if (now == prePosition) return;
    offset = now - prePosition;
    _trans->SetAnchoredPosition(_trans->anchoredPosition() + offset * followScale);
    prePosition = now;
}

// ---- position copy ----

void PositionFollow::Follow() {
    if (targetTrf) transform()->SetPosition(targetTrf->position());
}

// ---- delayed show ----

void Delay::Start() {
    gameObject()->SetActive(false);
    // Game time: it waits while the time scale is 0. Keyed on the component, so only the
    // component's end cancels it, not the object's active state.
    pending_ = tw::Tweens::DelayedCall(
        std::max(delayTime, 0.0f),
        [self = engine::Ref<Delay>(this)] {
            if (self) self->DelayFunction();
        },
        false);
}

void Delay::DelayFunction() {
    gameObject()->SetActive(true);
}

void Delay::OnDestroy() {
    if (pending_) pending_.Kill();
}

void DelayShow::Start() {
    tween = tw::Tweens::DelayedCall(
        std::max(delayTime, 0.0f),
        [self = engine::Ref<DelayShow>(this)] {
            if (!self) return;
            engine::Transform* t = self->transform();
            if (t->childCount() == 0) return;
            t->GetChild(0)->gameObject()->SetActive(true);
            self->tween = {};
        },
        true);
}

void DelayShow::OnDestroy() {
    if (tween) tween.Kill();
    tween = {};
}

}  // namespace corva::ui
