/*
 * Turns drags and key axes into directions for callbacks. The joystick and the keyboard share one
 * form of output, an angle from ScreenAngle with a strength, and both repeat the last angle with
 * strength 0 when idle. The joystick reports from its drag events, while the keyboard and the drag
 * pad report on every Update. The drag pad gives a vector instead, measured from the knob's
 * resting place that its Start records.
 */
#include "client/minigames/touch_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"

namespace corva {

using engine::EventTriggerType;
using engine::Vector2;
using engine::Vector3;

// Measures counterclockwise from straight up, in the range from 0 up to but not including 360: up
// is 0, left 90, down 180 and right 270. A zero direction also gives 0, so callers with no input
// must tell that apart themselves.
float ScreenAngle(Vector2 dir) {
    if (dir.x == 0.0f && dir.y == 0.0f) return 0.0f;
    // atan2 stays well defined for "straight down", where a from-to rotation is not.
    double a = std::atan2(-static_cast<double>(dir.x), static_cast<double>(dir.y)) * 180.0 /
               std::numbers::pi;
    if (a < 0) a += 360.0;
    float f = static_cast<float>(a) + 0.0f;  // no negative zero
    // A tiny negative angle plus 360 can round to exactly 360 as a float, which would fall outside
    // the range.
    return f >= 360.0f ? 0.0f : f;
}

namespace {

// A listener that does nothing once its control is gone: the trigger may outlive it.
template <class C, class F>
void Listen(engine::EventTrigger& trigger, EventTriggerType type, C* self, F f) {
    // The lambda holds this reference and not the raw pointer, so it can notice that the control
    // has been destroyed.
    engine::Ref<C> ref(self);
    trigger.AddEntry(type).callback.AddListener([ref, f](engine::BaseEventData& e) {
        C* c = ref.get();
        if (!c) return;
        if (auto* p = dynamic_cast<engine::PointerEventData*>(&e)) f(*c, *p);
    });
}

}  // namespace

// ---- joystick ----

void RockerController::Start() {
    if (!bgRect || !roundDot) return;
    maxRound = bgRect->sizeDelta().x * 0.5f;
    roundDot->SetLocalPosition(Vector3::zero());
    if (engine::EventTrigger* t = eventTargger.get()) {
        Listen(*t, EventTriggerType::BeginDrag, this,
               [](RockerController& c, engine::PointerEventData& e) { c.OnBeginDrag(e); });
        Listen(*t, EventTriggerType::Drag, this,
               [](RockerController& c, engine::PointerEventData& e) { c.OnDrag(e); });
        Listen(*t, EventTriggerType::EndDrag, this,
               [](RockerController& c, engine::PointerEventData& e) { c.OnEndDrag(e); });
    }
}

void RockerController::OnDestroy() {
    onBeginDragEvent = nullptr;
    onDragEvent = nullptr;
    onEndDragEvent = nullptr;
}

// A centred knob has no direction, so the previous angle is kept; this is what lets a release
// report where the stick last pointed.
void RockerController::calcAngle() {
    if (!roundDot) return;
    const Vector3 p = roundDot->localPosition();
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) return;
    angle = ScreenAngle({p.x, p.y});
}

void RockerController::calcCenterPercent() {
    if (!roundDot) return;
    const Vector3 p = roundDot->localPosition();
    const float m = p.magnitude();
    // The inner max stops a negative maxRound from throwing the knob to the opposite side.
    if (m > maxRound) roundDot->SetLocalPosition(p.normalized() * std::max(maxRound, 0.0f));
    // A background of no width has no deflection to report.
    centerPercent = maxRound > 0 ? m / maxRound : 0.0f;
}

void RockerController::Report(float percent) {
    if (onRockerEvent) onRockerEvent(angle, percent);
}

void RockerController::OnBeginDrag(engine::PointerEventData& e) {
    calcAngle();
    calcCenterPercent();
    if (onBeginDragEvent) onBeginDragEvent(&e);
    Report(centerPercent);
}

void RockerController::OnDrag(engine::PointerEventData& e) {
    if (!roundDot) return;
    // Measured from where the press began, so grabbing the knob off its centre does not make it
    // jump. With maxRound 100, a drag of (30, 40) puts the knob 50 out and reports 0.5.
    const Vector2 offset = e.position - e.pressPosition;
    const Vector3 o{offset.x, offset.y, 0};
    roundDot->SetLocalPosition(o.normalized() * std::min(maxRound, o.magnitude()));
    calcAngle();
    calcCenterPercent();
    if (onDragEvent) onDragEvent(&e);
    Report(centerPercent);
}

void RockerController::OnEndDrag(engine::PointerEventData& e) {
    // Sent before the knob is recentred, so listeners get strength 0 with the last angle.
    // onEndDragEvent comes last and finds the knob already at rest.
    Report(0.0f);
    if (roundDot) roundDot->SetLocalPosition(Vector3::zero());
    calcAngle();
    calcCenterPercent();
    if (onEndDragEvent) onEndDragEvent(&e);
}

// ---- keyboard ----

void KeyBoardControler::Update() {
    const float h = engine::Input::GetAxisRaw("Horizontal");
    const float v = engine::Input::GetAxisRaw("Vertical");
    Vector2 d;
    if (h > 0) d.x += 1;
    if (h < 0) d.x -= 1;
    if (v > 0) d.y += 1;
    if (v < 0) d.y -= 1;
    float reported = lastAngle;
    if (h != 0.0f || v != 0.0f) {
        reported = ScreenAngle(d);
        lastAngle = reported;
    }
    // The larger axis is the strength, so a full diagonal gives 1 and not 1.41. Right and up held
    // together report 315.
    if (onRockerEvent) onRockerEvent(reported, std::max(std::fabs(h), std::fabs(v)));
}

// ---- drag pad ----

void HandShankControl::Start() {
    engine::GameObject* knob = handPoint.get();
    if (!knob) return;
    handRectTrf_ =
        engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(knob->transform()));
    if (!handRectTrf_) return;
    originPos_ = handRectTrf_->anchoredPosition();
    engine::EventTrigger* t = knob->GetComponent<engine::EventTrigger>();
    if (!t) t = knob->AddComponent<engine::EventTrigger>();
    eventTrigger_ = engine::Ref<engine::EventTrigger>(t);
    // Drops whatever entries the trigger already had, so the knob answers only to those added
    // below.
    t->triggers.clear();
    t->AddEntry(EventTriggerType::BeginDrag);
    Listen(*t, EventTriggerType::Drag, this,
           [](HandShankControl& c, engine::PointerEventData& e) { c.OnDrag(e); });
    Listen(*t, EventTriggerType::EndDrag, this,
           [](HandShankControl& c, engine::PointerEventData&) { c.OnEndDrag(); });
}

void HandShankControl::OnDrag(engine::PointerEventData& e) {
    if (!handRectTrf_) return;
    // Moves are added to the knob's current, already limited place. With radius 50, a step that
    // would end 60 away stops at 50 in the same direction.
    Vector2 p = handRectTrf_->anchoredPosition() + e.delta;
    if (Vector2::Distance(p, originPos_) > radius)
        p = originPos_ + (p - originPos_).normalized() * radius;
    handRectTrf_->SetAnchoredPosition(p);
}

// Nothing is reported here; the next Update reads the recentred knob and passes on a zero vector.
void HandShankControl::OnEndDrag() {
    if (handRectTrf_) handRectTrf_->SetAnchoredPosition(originPos_);
}

// The callback runs every frame, even with the knob at rest. Dividing by the radius keeps the
// result's length within about 1, and a missing knob or zero radius gives a zero vector.
void HandShankControl::Update() {
    if (!handCallback_) return;
    if (handRectTrf_ && radius != 0.0f)
        result_ = (handRectTrf_->anchoredPosition() - originPos_) / radius;
    else
        result_ = Vector2::zero();
    handCallback_(result_);
}

}  // namespace corva
