#pragma once
// The world map's camera: it looks at a ground point from its own fixed orientation, at a
// distance back along its view, and turns the pointer events of one touch surface into map
// gestures: one-finger pans with elastic borders and an optional flick, pinch and wheel zoom
// (zoom-out widens the view first and backs away after; zoom-in closes in first and narrows
// the view after, springing back), and clicks for the scripts. Every step works on the
// ground points under the screen, from the four ground corners of the view. It never
// rotates the camera. Main thread only.

#include <functional>
#include <map>
#include <string_view>

#include "engine/math/animation_curve.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"

namespace engine {
class Camera;
class GameObject;
class PointerEventData;
class BaseEventData;
}  // namespace engine

namespace corva {

class CameraController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CameraController";
    std::string_view TypeName() const override { return kTypeName; }
    static constexpr float kDeg2Rad = 0.017453292f;
    // A wheel step never zooms by more than this ratio either way.
    static constexpr float kMaxWheelRatio = 10;

    CameraController() = default;
    CameraController(const CameraController&) = delete;

    // Settings.
    engine::Ref<engine::Camera> sceneCamera;
    engine::Vector2 fovSetting;  // (min, max) degrees
    float fovOffset = 0;
    engine::Vector2 distSetting;  // (min, max) world units
    engine::Vector4 viewBorder;   // (minX, minZ, maxX, maxZ)
    bool canOperate = true;
    bool lockY = false;
    float defaultTime = 0.3f;
    float elasticity = 0.3f;
    float moveLerp = 0.07f;
    bool inertia = false;
    float maxInertia = 0.1f;
    float inertiaThreshold = 0.1f;
    float inertiaCoefficient = 0.7f;
    engine::AnimationCurve inertiaCurve;
    bool scrollAble = true;
    engine::Ref<engine::GameObject> touch;

    // State.
    bool isDrag = false;
    engine::Vector2 _lastPos;
    engine::Vector3 diff;
    engine::Vector3 lookAt;
    float cameraDist = 79;
    engine::Vector2 _inertiaSample, _inertiaSpeed;
    float _inertiaTimer = 0;
    engine::Vector3 _farLeftBottom, _farLeftTop, _farRightBotoom, _farRightTop;
    engine::tween::Tween followTweener, fovTweener;
    engine::Vector2 _oldPosition1, _oldPosition2;
    std::map<int, bool> touchDataMap;
    int touchCount = 0;

    // Script callbacks.
    std::function<void()> OnBeginMove;
    std::function<void(engine::PointerEventData&)> OnClick;
    std::function<void()> OnMove;  // for the scripts' own use; the camera never raises it

    void LookAt(engine::Vector3 pos, bool isLerp);
    void UpdateCameraPos(bool isLerp);
    void ElasticBack() { UpdateCameraPos(true); }
    engine::Vector3 SceneToWorld(engine::Vector2 screenPos) const;
    void UpdateViewVertex();
    void StopInertia();
    void StopLerpPos();
    void ClearTweener();
    void SetFov(float fov);
    void AutoFov(float fov, float time, std::function<void()> callback = nullptr);
    void RepairFov(float time);
    float fieldOfView() const;

    void OnPointerDown(engine::PointerEventData& e);
    void OnPointerUp(engine::PointerEventData& e);
    void OnPointerClick(engine::PointerEventData& e);
    void OnScroll(engine::PointerEventData& e) { UpdateStandalone(); }
    void OnBeginDrag(engine::PointerEventData& e);
    void OnDrag(engine::PointerEventData& e);
    void OnEndDrag(engine::PointerEventData& e);

    void CameraMoveBegin(engine::PointerEventData& e);
    void CameraMove(engine::PointerEventData& e);
    bool CameraMoveEnd(engine::PointerEventData& e);
    void CameraZoomEnd();
    void CalcZoom(engine::Vector2 p1, engine::Vector2 p2);
    void DoZoomIn(engine::Vector2 center, float zoom);
    void DoZoomOut(engine::Vector2 center, float zoom);
    void ScrollCamera(engine::Vector2 pos, float distance);
    void UpdateStandalone();
    void UpdateInertia();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        using C = CameraController;
        using E = engine::PointerEventData&;
        d.template Base<engine::Component>();
        d.Field("fovSetting", &C::fovSetting);
        d.Field("fovOffset", &C::fovOffset);
        d.Field("distSetting", &C::distSetting);
        d.Field("viewBorder", &C::viewBorder);
        d.Field("canOperate", &C::canOperate);
        d.Field("lockY", &C::lockY);
        d.Field("defaultTime", &C::defaultTime);
        d.Field("elasticity", &C::elasticity);
        d.Field("moveLerp", &C::moveLerp);
        d.Field("inertia", &C::inertia);
        d.Field("maxInertia", &C::maxInertia);
        d.Field("inertiaThreshold", &C::inertiaThreshold);
        d.Field("inertiaCoefficient", &C::inertiaCoefficient);
        d.Field("scrollAble", &C::scrollAble);
        d.Field("cameraDist", &C::cameraDist);
        d.ScriptProperty(
            "touch", [](const C& c) { return c.touch.get(); },
            [](C& c, engine::GameObject* go) { c.touch = engine::Ref<engine::GameObject>(go); });
        d.ScriptField("OnBeginMove", &C::OnBeginMove);
        d.ScriptField("OnClick", &C::OnClick);
        d.ScriptField("OnMove", &C::OnMove);
        d.Method("StopInertia", &C::StopInertia);
        d.Method("OnPointerDown", [](C& c, E e) { c.OnPointerDown(e); });
        d.Method("OnPointerUp", [](C& c, E e) { c.OnPointerUp(e); });
        d.Method("OnPointerClick", [](C& c, E e) { c.OnPointerClick(e); });
        d.Method("OnScroll", [](C& c, E e) { c.OnScroll(e); });
        d.Method("OnBeginDrag", [](C& c, E e) { c.OnBeginDrag(e); });
        d.Method("OnDrag", [](C& c, E e) { c.OnDrag(e); });
        d.Method("OnEndDrag", [](C& c, E e) { c.OnEndDrag(e); });
        d.Method("LookAt", &C::LookAt);
    }

  private:
    void Anchor(engine::Vector3 before, engine::Vector2 center);
    bool hasOldPositions_ = false;
};

}  // namespace corva
