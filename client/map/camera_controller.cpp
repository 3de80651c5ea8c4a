/*
 * Pans and zooms a camera that looks down on the ground plane y = 0, driven by touch, mouse wheel
 * and direct calls. Input changes lookAt, cameraDist or the field of view; UpdateCameraPos turns
 * the first two into a camera position, and UpdateViewVertex then recomputes where the view's four
 * corners meet the ground. SceneToWorld interpolates between those corners, so each change of
 * position or field of view must refresh them before the next conversion. Gestures compare ground
 * points before and after a step and shift lookAt by the difference. Releasing a drag may leave a
 * speed that Update plays out as a glide.
 */
#include "client/map/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "client/scripting/game_helper.h"
#include "client/ui/event_trigger_listener.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_data.h"
#include "engine/ui/event_trigger.h"

namespace corva {

using engine::Vector2;
using engine::Vector3;

namespace {

float Clamp01(float t) {
    return t < 0 ? 0 : t > 1 ? 1 : t;
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * Clamp01(t);
}
// Clamp that tolerates a range given the wrong way round.
float ClampTo(float v, float lo, float hi) {
    // With lo above hi the result is hi, where std::clamp would be undefined; v = 5 in the range
    // 10 to 0 gives 0.
    return std::min(std::max(v, lo), hi);
}
bool IsZero(Vector2 v) {
    return v == Vector2{0, 0};
}

}  // namespace

float CameraController::fieldOfView() const {
    return sceneCamera ? sceneCamera->fieldOfView : 60.0f;
}

void CameraController::Start() {
    if (!sceneCamera)
        sceneCamera = engine::Ref<engine::Camera>(gameObject()->GetComponent<engine::Camera>());
    // Without a touch surface no input is hooked up, but LookAt, the field of view calls and
    // Update still work.
    if (!touch) return;
    using T = engine::EventTriggerType;
    auto pointer = [this](void (CameraController::*step)(engine::PointerEventData&)) {
        // Each handler keeps a reference that it tests first, so an event arriving after the
        // controller is gone does nothing.
        engine::Ref<CameraController> self(this);
        return [self, step](engine::BaseEventData& data) {
            auto* e = dynamic_cast<engine::PointerEventData*>(&data);
            if (self && e) (self.get()->*step)(*e);
        };
    };
    engine::GameObject* surface = touch.get();
    ui::EventTriggerListener::AddEvent(surface, static_cast<int>(T::PointerDown),
                                       pointer(&CameraController::OnPointerDown), false);
    ui::EventTriggerListener::AddEvent(surface, static_cast<int>(T::PointerUp),
                                       pointer(&CameraController::OnPointerUp), false);
    ui::EventTriggerListener::AddEvent(surface, static_cast<int>(T::PointerClick),
                                       pointer(&CameraController::OnPointerClick), false);
    ui::EventTriggerListener::AddEvent(surface, static_cast<int>(T::BeginDrag),
                                       pointer(&CameraController::OnBeginDrag), false);
    ui::EventTriggerListener::AddEvent(surface, static_cast<int>(T::Drag),
                                       pointer(&CameraController::OnDrag), false);
    ui::EventTriggerListener::AddEvent(surface, static_cast<int>(T::EndDrag),
                                       pointer(&CameraController::OnEndDrag), false);
    engine::Ref<CameraController> self(this);
    ui::EventTriggerListener::AddEvent(
        surface, static_cast<int>(T::Scroll),
        [self](engine::BaseEventData&) {
            // The event only serves as a signal; the wheel amount and the mouse position are read
            // from the input system.
            if (self) self->UpdateStandalone();
        },
        false);
}

void CameraController::Update() {
    GameHelper::BeginSample("tavo Update");
    UpdateInertia();
    GameHelper::EndSample();
}

void CameraController::OnDestroy() {
    ClearTweener();
    OnBeginMove = nullptr;
    OnClick = nullptr;
    OnMove = nullptr;
}

void CameraController::LookAt(Vector3 pos, bool isLerp) {
    // Only x and z are taken, so the height of the point looked at stays as it was.
    lookAt.x = pos.x;
    lookAt.z = pos.z;
    UpdateCameraPos(isLerp);
}

void CameraController::UpdateCameraPos(bool isLerp) {
    // The border gives way by `elasticity` only during a drag. With an x range of 0 to 100 and
    // elasticity 5, a drag can reach 105; the first update after release aims at 100 again.
    const float e = isDrag ? elasticity : 0.0f;
    lookAt.x = ClampTo(lookAt.x, viewBorder.x - e, viewBorder.z + e);
    lookAt.z = ClampTo(lookAt.z, viewBorder.y - e, viewBorder.w + e);
    cameraDist = ClampTo(cameraDist, distSetting.x, distSetting.y);
    engine::Transform* t = transform();
    // Backs away from the point along the view direction: with lookAt at the origin, forward (0,
    // -0.6, 0.8) and distance 10 the camera goes to (0, 6, -8).
    const Vector3 target = lookAt - t->forward() * cameraDist;
    if (!isLerp) {
        t->SetLocalPosition(target);
        UpdateViewVertex();
        return;
    }
    // A follow still running would write the position against the new one.
    followTweener.Kill();
    engine::Ref<CameraController> self(this);
    followTweener = engine::tween::Tweens::Get()
                        .To<Vector3>([t] { return t->localPosition(); },
                                     [self, t](const Vector3& p) {
                                         if (!self) return;
                                         t->SetLocalPosition(p);
                                         // Refreshed at every step, not just at the end, so that
                                         // screen points convert correctly while the camera is
                                         // still moving.
                                         self->UpdateViewVertex();
                                     },
                                     target, moveLerp)
                        .SetTarget(this)
                        .OnComplete([self] {
                            if (self) self->UpdateViewVertex();
                        });
}

void CameraController::UpdateViewVertex() {
    engine::Transform* t = transform();
    const float fov = fieldOfView();
    const float aspect = sceneCamera ? sceneCamera->aspect() : 1.0f;
    const Vector3 P = t->localPosition();
    const float h = P.y;
    const Vector3 euler = t->eulerAngles();
    const float half = fov / 2;
    // beta and tau are the angles from straight down to the lower and upper edge of the view. With
    // pitch 45 and field of view 60 they are 15 and 75 degrees, so from height 10 the edges meet
    // the ground 2.68 and 37.32 ahead. The pitch must exceed half the field of view, or the upper
    // edge never reaches the ground.
    const float beta = (90 - euler.x - half) * kDeg2Rad;
    const float tau = (90 - euler.x + half) * kDeg2Rad;
    // h / cos(angle) is the slanted distance to the ground edge; times sin(half) and the aspect
    // ratio it gives half the width there. In the example above with aspect 2, wb is 10.35 and wt
    // 38.64.
    const float s = aspect * std::sin(half * kDeg2Rad);
    const float wb = h / std::cos(beta) * s;
    const float wt = h / std::cos(tau) * s;
    // Only the yaw turns the corners, because the pitch is already in beta and tau.
    const engine::Quaternion R = engine::Quaternion::Euler(0, euler.y, 0);
    _farLeftBottom = P + R * Vector3{-wb, -h, h * std::tan(beta)};
    _farLeftTop = P + R * Vector3{-wt, -h, h * std::tan(tau)};
    _farRightBotoom = P + R * Vector3{wb, -h, h * std::tan(beta)};
    _farRightTop = P + R * Vector3{wt, -h, h * std::tan(tau)};
}

// Turns the screen height into a view angle, the angle into a ground distance, and that into a
// fraction between the near and far corners; x then runs between the left and right edges at that
// depth. With pitch 45, field of view 60 and height 10, mid-screen is 45 degrees, 10 ahead, so
// frac = (10 - 2.68) / 34.64, about 0.21. Lerp clamps, so points off the screen give its edge.
Vector3 CameraController::SceneToWorld(Vector2 s) const {
    const float W = static_cast<float>(std::max(engine::Screen::width, 1));
    const float H = static_cast<float>(std::max(engine::Screen::height, 1));
    const float nx = s.x / W, ny = s.y / H;
    const engine::Transform* t = transform();
    const float h = t->localPosition().y;
    const float pitch = t->localEulerAngles().x;
    const float fov = fieldOfView();
    const float lo = 90 - pitch - fov / 2, hi = 90 - pitch + fov / 2;
    const float theta = Lerp(lo, hi, ny) * kDeg2Rad;
    const float near = h * std::tan(lo * kDeg2Rad);
    // The depth of the view along its own ground direction (the world-z extent of the
    // corners only equals it when the camera faces +z).
    const float depth = h * std::tan(hi * kDeg2Rad) - near;
    const float frac = depth > 1e-6f ? (h * std::tan(theta) - near) / depth : 0.0f;
    const Vector3 left = Lerp(_farLeftBottom, _farLeftTop, frac);
    const Vector3 right = Lerp(_farRightBotoom, _farRightTop, frac);
    return Lerp(left, right, nx);
}

// A zero speed is what tells UpdateInertia to idle. CameraMoveEnd does not reset the timer itself,
// so the call at the start of a drag is what makes each glide begin at the start of the curve.
void CameraController::StopInertia() {
    _inertiaSample = {0, 0};
    _inertiaSpeed = {0, 0};
    _inertiaTimer = 0;
}

void CameraController::StopLerpPos() {
    followTweener.Kill();
    followTweener = {};
}

void CameraController::ClearTweener() {
    StopLerpPos();
    fovTweener.Kill();
    fovTweener = {};
}

void CameraController::SetFov(float fov) {
    // Only the upper limit is applied: a zoom-in may go below fovSetting.x, and RepairFov brings
    // it back.
    if (sceneCamera) sceneCamera->fieldOfView = std::min(fov, fovSetting.y);
    UpdateViewVertex();
}

void CameraController::RepairFov(float time) {
    // The resting minimum includes the offset: with fovSetting.x = 30 and fovOffset = 5, a view at
    // 32 is widened to 35, while one at 36 is left alone.
    const float target = fovSetting.x + fovOffset;
    if (fieldOfView() >= target) return;
    if (time > 0)
        AutoFov(target, time);
    else
        SetFov(target);
}

void CameraController::AutoFov(float fov, float time, std::function<void()> callback) {
    // Ends a running follow move too, not just an earlier field of view change.
    ClearTweener();
    if (time == 0) time = defaultTime;
    engine::Ref<CameraController> self(this);
    fovTweener = engine::tween::Tweens::Get()
                     .Float(fieldOfView(), fov, time,
                            [self](float v) {
                                if (self) self->SetFov(v);
                            })
                     .SetTarget(this)
                     .OnComplete([self, fov, cb = std::move(callback)] {
                         if (!self) return;
                         // Sets the exact end value before the callback, so the callback sees the
                         // final view.
                         self->SetFov(fov);
                         if (cb) cb();
                     });
}

void CameraController::OnPointerDown(engine::PointerEventData& e) {
    // The count moves only when the id is new to the map, so a repeated press of one pointer is
    // not taken for a second finger.
    if (touchDataMap.emplace(e.pointerId, true).second) ++touchCount;
    // A press halts the follow and the glide, so the ground stays still under the finger; a
    // running field of view change goes on.
    StopLerpPos();
    StopInertia();
}

void CameraController::OnPointerUp(engine::PointerEventData& e) {
    // An unknown id erases nothing, so the count cannot fall below zero.
    if (touchDataMap.erase(e.pointerId)) --touchCount;
}

void CameraController::OnPointerClick(engine::PointerEventData& e) {
    // A small slip still counts as a click: a drag that ends 3 pixels from the press passes, one
    // that ends 5 away does not.
    if (e.dragging && Vector2::Distance(e.pressPosition, e.position) > 4) return;
    if (OnClick) OnClick(e);
}

void CameraController::OnBeginDrag(engine::PointerEventData& e) {
    if (touchCount < 2 || engine::Input::touchCount() <= 1) CameraMoveBegin(e);
}

void CameraController::CameraMoveBegin(engine::PointerEventData& e) {
    GameHelper::BeginSample("tavo CameraMoveBegin");
    // When operation is off isDrag is not set, and CameraMove ignores drag steps without it.
    if (canOperate) {
        isDrag = true;
        _lastPos = e.position;
        StopInertia();
        if (OnBeginMove) OnBeginMove();
    }
    GameHelper::EndSample();
}

void CameraController::OnDrag(engine::PointerEventData& e) {
    // A pinch needs both the controller's own count and the input system's to reach two; the
    // second also ensures that touches 0 and 1 exist to be read.
    if (touchCount < 2 || engine::Input::touchCount() < 2) {
        CameraMove(e);
        return;
    }
    const engine::Touch t0 = engine::Input::GetTouch(0), t1 = engine::Input::GetTouch(1);
    if (t0.phase != engine::TouchPhase::Moved && t1.phase != engine::TouchPhase::Moved) return;
    CalcZoom(t0.position, t1.position);
}

void CameraController::CameraMove(engine::PointerEventData& e) {
    if (!isDrag) return;
    GameHelper::BeginSample("tavo CameraMove");
    // Old ground point minus new, so the ground follows the finger: if the finger passes from x =
    // 4 to x = 6, lookAt moves by -2. Both points must be converted before the camera moves,
    // against the same corners.
    const Vector3 d = SceneToWorld(_lastPos) - SceneToWorld(e.position);
    diff = d;
    lookAt.x += d.x;
    lookAt.z += d.z;
    UpdateCameraPos(false);
    _lastPos = e.position;
    // Keeps just the latest step, with z in the second component; CameraMoveEnd takes the glide's
    // direction and strength from it.
    _inertiaSample = {d.x, d.z};
    GameHelper::EndSample();
}

void CameraController::OnEndDrag(engine::PointerEventData& e) {
    CameraZoomEnd();
    // True means no glide follows, so the camera is eased back inside the border here; otherwise
    // UpdateInertia does it on each frame.
    if (CameraMoveEnd(e)) UpdateCameraPos(true);
}

bool CameraController::CameraMoveEnd(engine::PointerEventData& e) {
    // Cleared before any return, so that the next UpdateCameraPos applies the border without
    // elasticity.
    isDrag = false;
    if (!inertia) return true;
    if (SceneToWorld(_lastPos) == SceneToWorld(e.position)) return true;
    if (IsZero(_inertiaSample)) return true;
    GameHelper::BeginSample("tavo CameraMoveEnd");
    const float m = _inertiaSample.magnitude();
    const float W = static_cast<float>(engine::Screen::width);
    const float L = (SceneToWorld({0, 0}) - SceneToWorld({0, W})).magnitude();
    // Slow releases do not glide, and fast ones are capped. With threshold 0.2, m = 3, a cap of 2
    // and coefficient 0.5, the speed has length 1.
    if (m > inertiaThreshold)
        _inertiaSpeed =
            _inertiaSample.normalized() * std::min(L * maxInertia, m) * inertiaCoefficient;
    else
        _inertiaSpeed = {0, 0};
    _inertiaSample = {0, 0};
    GameHelper::EndSample();
    return IsZero(_inertiaSpeed);
}

void CameraController::UpdateInertia() {
    if (!inertia || IsZero(_inertiaSpeed)) return;
    _inertiaTimer += engine::Time::deltaTime;
    // The curve scales the speed over time: a speed of 2 at k = 0.5 shifts lookAt by 1 in that
    // frame.
    const float k = std::max(inertiaCurve.Evaluate(_inertiaTimer), 0.0f);
    const auto keys = inertiaCurve.keys();
    const float end = keys.empty() ? 0.0f : keys.back().time;
    // The glide ends when the curve drops to zero or its last key has passed; a curve without keys
    // has end 0 and stops it as soon as the timer is above zero.
    if (k <= 0 || _inertiaTimer > end) {
        StopInertia();
    } else {
        // A displacement per frame, as the flick is tuned.
        lookAt.x += _inertiaSpeed.x * k;
        lookAt.z += _inertiaSpeed.y * k;
    }
    // Also runs on the frame that ends the glide, so the camera settles on the final clamped
    // point.
    UpdateCameraPos(true);
}

void CameraController::CameraZoomEnd() {
    _oldPosition1 = {0, 0};
    _oldPosition2 = {0, 0};
    // Makes the next pinch start from its own finger positions instead of being measured against
    // the last ones of this pinch.
    hasOldPositions_ = false;
}

void CameraController::CalcZoom(Vector2 p1, Vector2 p2) {
    if (!canOperate || lockY) return;
    // A flag rather than (0, 0) marks the start, so a finger at the screen's corner counts.
    if (!hasOldPositions_) {
        _oldPosition1 = p1;
        _oldPosition2 = p2;
        hasOldPositions_ = true;
    }
    // The midpoint of the fingers is the screen point that Anchor tries to hold over the same
    // ground.
    const Vector2 m = (p1 + p2) / 2;
    const float d0 = Vector2::Distance(_oldPosition1, _oldPosition2);
    const float d1 = Vector2::Distance(p1, p2);
    // Two fingers reported on one pixel give no ratio to zoom by.
    if (d0 > 0.0001f) {
        // The ratio is below 1 when the fingers close, and the zoom steps divide by it: from 200
        // to 100 pixels apart gives 0.5, which doubles the distance. Unchanged positions, as on
        // the first call of a pinch, zoom nothing.
        if (d0 - d1 > 0.0001f)
            DoZoomOut(m, d1 / d0);
        else if (d0 - d1 < -0.0001f)
            DoZoomIn(m, d1 / d0);
    }
    _oldPosition1 = p1;
    _oldPosition2 = p2;
}

void CameraController::Anchor(Vector3 before, Vector2 center) {
    // `before` must be taken ahead of the zoom, while this conversion uses the corners the zoom
    // has refreshed. Near the border UpdateCameraPos may clamp the shift, and the point then
    // slides.
    const Vector3 d = before - SceneToWorld(center);
    diff = d;
    lookAt.x += d.x;
    lookAt.z += d.z;
    UpdateCameraPos(false);
}

void CameraController::DoZoomOut(Vector2 center, float zoom) {
    const Vector3 before = SceneToWorld(center);
    // Widens the field of view to its limit first and only then moves the camera back. With a
    // limit of 60 and zoom 0.8, 40 becomes 50, then 60 (62.5 capped), and the next step changes
    // the distance.
    if (fieldOfView() < fovSetting.y) {
        if (zoom != 0) SetFov(fieldOfView() / zoom);
    } else if (cameraDist < distSetting.y) {
        // A ratio of 0 means the fingers met, so the camera goes straight to the farthest distance
        // instead of dividing by zero.
        cameraDist = zoom != 0 ? cameraDist / zoom : distSetting.y;
        UpdateCameraPos(false);
    }
    Anchor(before, center);
}

void CameraController::DoZoomIn(Vector2 center, float zoom) {
    const Vector3 before = SceneToWorld(center);
    // The reverse order of DoZoomOut: the camera comes as close as allowed before the field of
    // view narrows.
    if (cameraDist > distSetting.x) {
        cameraDist /= zoom;
        UpdateCameraPos(false);
    } else if (fieldOfView() > fovSetting.x && zoom != 0) {
        SetFov(fieldOfView() / zoom);
        // Lets the zoom overshoot and spring back: with a minimum of 30 and no offset, 33 at zoom
        // 1.5 becomes 22 and then eases up to 30.
        RepairFov(defaultTime);
    }
    Anchor(before, center);
}

void CameraController::UpdateStandalone() {
    if (!scrollAble) return;
    ScrollCamera(engine::Input::mousePosition(), 10 * GameHelper::GetScrollWheelAxis());
}

void CameraController::ScrollCamera(Vector2 pos, float distance) {
    if (!canOperate || distance == 0 || lockY) return;
    // Two virtual fingers 40 pixels apart spread by 2 * distance; the ratio is clamped so a
    // strong wheel-out cannot cross them over into a zoom-in.
    const float ratio = std::clamp((40 + 2 * distance) / 40, 1 / kMaxWheelRatio, kMaxWheelRatio);
    // Setting the old positions and the flag makes CalcZoom measure from these 40 pixels;
    // otherwise it would take the new positions as a start and not zoom. Both pairs are centred on
    // pos, so the zoom is anchored at the pointer.
    _oldPosition1 = {pos.x - 20, pos.y};
    _oldPosition2 = {pos.x + 20, pos.y};
    hasOldPositions_ = true;
    CalcZoom({pos.x - 20 * ratio, pos.y}, {pos.x + 20 * ratio, pos.y});
}

}  // namespace corva
