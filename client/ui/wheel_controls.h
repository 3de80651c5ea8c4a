#pragma once
// Two scrolling controls beside the lists. UIVerticalScroller is a drum picker: copies of one
// item on an endless vertical loop that the player drags or flings; the motion decays frame by
// frame and the item nearest the centre line then snaps to it and is the selection.
// ScaleableScrollRect is the scroll view with two-finger zoom about the fingers' midpoint;
// the scale may overshoot its limits while pinching and springs back once the fingers lift.
// Main thread only.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/scroll_rect.h"

namespace corva::ui {

struct ItemData {
    float factY = 0;  // home offset: itemHeight x index
    float curY = 0;   // signed distance above the centre line
    int index = 0;
    float sinY = 0;
    engine::Ref<engine::GameObject> go;
    engine::Ref<engine::RectTransform> rectTrf;
};

enum class ScaleType { DISTANCE_TYPE = 1, SIN_TYPE = 2 };

class UIVerticalScroller : public engine::Component,
                           public engine::IBeginDragHandler,
                           public engine::IDragHandler,
                           public engine::IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "UIVerticalScroller";
    std::string_view TypeName() const override { return kTypeName; }
    using RenderCallBack = std::function<void(int, engine::GameObject*)>;

    UIVerticalScroller() = default;
    UIVerticalScroller(const UIVerticalScroller& o);

    engine::Ref<engine::GameObject> baseGo;
    int count = 0;
    float itemHeight = 0;
    bool isRectTransform = false;
    float attenSpend = 0.3f;
    float scaleOffset = 0;
    bool isUseScale = false;
    ScaleType scaleType = ScaleType::DISTANCE_TYPE;
    int scaleCount = 1;
    float totalLength = 0;
    float pixAgress = 0;
    float curSpeed = 0;
    RenderCallBack renderCallBack;
    float curMoveDistance = 0;
    bool isDraging = false;
    std::vector<ItemData> list;

    void SetRenderCallBack(RenderCallBack callback) { renderCallBack = std::move(callback); }
    // -1 before any selection.
    int GetCurSelectIndex() const {
        return selected_ < 0 ? -1 : list[static_cast<size_t>(selected_)].index;
    }
    const ItemData* selectItem() const {
        return selected_ < 0 ? nullptr : &list[static_cast<size_t>(selected_)];
    }

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    // One frame's motion, placement and scaling.
    void Step();

    template <class D>
    static void Describe(D& d) {
        using T = UIVerticalScroller;
        d.template Base<engine::Component>();
        d.Field("baseGo", &T::baseGo);
        d.Field("count", &T::count);
        d.Field("itemHeight", &T::itemHeight);
        d.Field("isRectTransform", &T::isRectTransform);
        d.Field("attenSpend", &T::attenSpend);
        d.Field("scaleOffset", &T::scaleOffset);
        d.Field("isUseScale", &T::isUseScale);
        d.Field("scaleType", &T::scaleType);
        d.Field("scaleCount", &T::scaleCount);
        d.Method("SetRenderCallBack", &T::SetRenderCallBack);
        d.Method("GetCurSelectIndex", &T::GetCurSelectIndex);
        d.Method("OnBeginDrag", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnBeginDrag(*e);
        });
        d.Method("OnDrag", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnDrag(*e);
        });
        d.Method("OnEndDrag", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnEndDrag(*e);
        });
    }

  protected:
    void Start() override;
    void Update() override { Step(); }

  private:
    bool ready_ = false;
    int selected_ = -1;
};

class ScaleableScrollRect : public engine::ScrollRect, public engine::IPointerDownHandler {
  public:
    static constexpr std::string_view kTypeName = "ScaleableScrollRect";
    std::string_view TypeName() const override { return kTypeName; }
    using Vector2 = engine::Vector2;
    using Vector3 = engine::Vector3;

    ScaleableScrollRect() = default;
    ScaleableScrollRect(const ScaleableScrollRect& o);

    float distance = 0;
    std::array<Vector3, 4> corners{};
    bool dragging = false;
    float Threshold = 0.1f;
    float Rate = 0.01f;
    Vector3 MaxScaler{5, 5, 5};
    Vector3 MinScaler{1, 1, 1};
    std::function<void(Vector3)> OnZoomHandler;
    std::function<void(engine::PointerEventData*)> OnPointerDownHandler;

    // Moves the content's pivot without moving the content on screen.
    void SetPivot(Vector2 pivot);
    void Zoom(float scaleMultiple);
    // The spring back into the limits, run every frame without a pinch.
    void SpringBack();

    void OnScroll(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;

    template <class D>
    static void Describe(D& d) {
        using T = ScaleableScrollRect;
        d.template Base<engine::ScrollRect>();
        d.Field("Threshold", &T::Threshold);
        d.Field("Rate", &T::Rate);
        d.Field("MaxScaler", &T::MaxScaler);
        d.Field("MinScaler", &T::MinScaler);
        d.ScriptField("OnZoomHandler", &T::OnZoomHandler);
        d.ScriptField("OnPointerDownHandler", &T::OnPointerDownHandler);
        d.Method("SetPivot", &T::SetPivot);
        d.Method("Zoom", &T::Zoom);
        d.Method("OnScroll", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnScroll(*e);
        });
        d.Method("OnBeginDrag", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnBeginDrag(*e);
        });
        d.Method("OnDrag", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnDrag(*e);
        });
        d.Method("OnEndDrag", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnEndDrag(*e);
        });
        d.Method("OnPointerDown", [](T& s, engine::PointerEventData* e) {
            if (e) s.OnPointerDown(*e);
        });
    }

  protected:
    void Awake() override;
    void Update() override;
};

}  // namespace corva::ui
