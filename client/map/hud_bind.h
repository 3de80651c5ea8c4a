#pragma once
// HUD widgets pinned to the world. A HudBind widget follows a transform (with an offset) or a
// fixed point; the HudBindMgr singleton parents every widget under the HUD canvas ("HUDCanvas"),
// one child canvas per overriding sorting order, keeps each group in draw order (ascending
// layer, then farther targets first) and, every late step, projects each widget's point to the
// canvas, scales it with distance and camera height, and hides what is behind the camera or
// off the canvas. Main thread only.

#include <deque>
#include <list>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/singleton.h"
#include "engine/math/animation_curve.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

namespace corva {

class HudBind : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HudBind";
    std::string_view TypeName() const override { return kTypeName; }
    HudBind() = default;
    HudBind(const HudBind& o)
        : Component(),
          bindType(o.bindType),
          bindTarget(o.bindTarget),
          bindPosition(o.bindPosition),
          Layer(o.Layer),
          offsetInWorld(o.offsetInWorld),
          keepScale(o.keepScale),
          forceShow(o.forceShow),
          overrideSorting(o.overrideSorting),
          sortingOrder(o.sortingOrder) {}

    enum class TargetType { Transform = 0, Position = 1 };

    TargetType bindType = TargetType::Transform;
    engine::Ref<engine::Transform> bindTarget;
    engine::Vector3 bindPosition;
    engine::Ref<engine::RectTransform> rectTransform;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    int Layer = 0;
    engine::Vector3 offsetInWorld;
    bool keepScale = false;
    bool forceShow = false;
    bool overrideSorting = false;
    int sortingOrder = 0;

    engine::Vector3 TargetPosition() const;

    void BindTarget(engine::Transform* target, int layer) {
        BindTargetWithOffset(target, {0, 0, 0}, layer);
    }
    void BindTargetWithOffset(engine::Transform* target, engine::Vector3 offset, int layer);
    void SetOffset(engine::Vector3 offset) { offsetInWorld = offset; }
    void BindPosition(engine::Vector3 pos, int layer);

    // One placement: the widget at the screen point of its target, scaled by the curve at the
    // camera's height above the target (an empty curve counts as 1) times planeDistance over
    // the depth; hidden (alpha 1 -> 0) behind the camera or off the rectangle. A forced widget
    // at or behind the camera plane keeps its scale.
    void UpdatePositionScale(engine::Camera* camera, engine::Rect canvasRect, float planeDistance,
                             float uniformDis, const engine::AnimationCurve& curve, float scale);
    // As above without the curve, and a point at or behind the camera plane disables the widget.
    void UpdatePosition(engine::Camera* camera, engine::Rect canvasRect, float planeDistance,
                        float scale);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        using H = HudBind;
        d.template Base<engine::Component>();
        d.Enum("TargetType",
               {{"Transform", TargetType::Transform}, {"Position", TargetType::Position}});
        d.ScriptField("bindType", &H::bindType);
        d.ScriptField("bindTarget", &H::bindTarget);
        d.ScriptField("bindPosition", &H::bindPosition);
        d.Field("Layer", &H::Layer);
        d.ScriptField("offsetInWorld", &H::offsetInWorld);
        d.Field("keepScale", &H::keepScale);
        d.Field("forceShow", &H::forceShow);
        d.Field("overrideSorting", &H::overrideSorting);
        d.Field("sortingOrder", &H::sortingOrder);
        d.Property("TargetPosition", &H::TargetPosition);
        d.Method("BindTarget", &H::BindTarget);
        d.Method("BindTargetWithOffset", &H::BindTargetWithOffset);
        d.Method("SetOffset", &H::SetOffset);
        d.Method("BindPosition", &H::BindPosition);
        d.Method("UpdatePositionScale", &H::UpdatePositionScale);
        d.Method("UpdatePosition", &H::UpdatePosition);
    }

  private:
    friend class HudBindMgr;
    // The group the manager filed the widget in: the scripts may change the sorting fields
    // later, and removal must still find it.
    int groupKey_ = 0;
    bool filed_ = false;
};

class HudBindMgr : public MonoSingleton<HudBindMgr> {
  public:
    static constexpr std::string_view kTypeName = "HudBindMgr";
    std::string_view TypeName() const override { return kTypeName; }
    HudBindMgr() = default;
    HudBindMgr(const HudBindMgr& o) : MonoSingleton(), uniformDis(o.uniformDis), curve(o.curve) {}

    struct HudBindListNode {
        int order = 0;
        engine::Ref<engine::Transform> root;
        std::list<engine::Ref<HudBind>> hudBindList;
        bool madeHere = false;  // a child canvas this manager created
    };

    engine::Ref<engine::Camera> hudCamera;
    engine::Ref<engine::Canvas> hudCanvas;
    engine::Rect canvasRect;
    float scale = 0;
    float uniformDis = 500;
    engine::AnimationCurve curve;
    int layer = 0;

    // The main camera and the canvas of "HUDCanvas", looked up until found.
    engine::Camera* HudCamera();
    engine::Canvas* HudCanvas();

    void AddHudBind(HudBind* bind);
    void RemoveHudBind(HudBind* bind);
    // The group a widget belongs to by its current sorting fields, created when missing;
    // null without a HUD canvas for a group other than 0.
    HudBindListNode* GetLinkedList(HudBind* bind);
    // Groups in creation order, group 0 first.
    const std::deque<std::pair<int, HudBindListNode>>& groups() const { return hudbingMap; }

    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        using M = HudBindMgr;
        d.template Base<engine::Component>();
        d.Field("uniformDis", &M::uniformDis);
        d.Stored("curve", &M::curve);
        d.ScriptField("scale", &M::scale);
        d.ScriptField("canvasRect", &M::canvasRect);
        d.Static("Instance", &M::Instance);
        d.Method("AddHudBind", &M::AddHudBind);
        d.Method("RemoveHudBind", &M::RemoveHudBind);
        d.ScriptProperty("HudCamera", &M::HudCamera);
    }

  protected:
    void OnCreate() override;
    void OnDispose() override;

  private:
    HudBindListNode* FindGroup(int key);
    std::deque<std::pair<int, HudBindListNode>> hudbingMap;
};

}  // namespace corva
