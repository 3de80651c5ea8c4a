/*
 * Splits pointer gestures between script callbacks and a scroll view. Pointer handlers set flags
 * and a start time, and Update turns those into long-press calls, so a hold is noticed only while
 * Update runs. Drag callbacks return a bool: DragButtonEx passes the event on when it is true,
 * whereas LongPressAndDragButtonEx chooses the route by its own flag. DragButtonEx1 hands its
 * drags to a DragButtonEx. The copy constructors written out here carry over the base and the
 * described settings but not the callbacks, which must be added again on a copy.
 */
#pragma once
// Buttons for gestures other than a tap: a long press that repeats, drags handed to a scroll
// view unless the scripts keep them, a long press that turns a scroll into a drag of the item,
// a child that forwards its drags, a callback holder for non-UI objects, and an image hit
// only inside a polygon. Long-press timing runs on scaled game time.

#include <functional>
#include <string_view>

#include "client/ui/button_ex.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/ui/scroll_rect.h"

namespace corva::ui {

// Calls one action repeatedly while the button is held: first after _delay, then whenever more
// than _interval has passed.
class LongPressButtonEx : public ButtonEx {
  public:
    static constexpr std::string_view kTypeName = "LongPressButtonEx";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<ButtonEx>();
    }
    LongPressButtonEx() = default;
    // Copies the base part only; the action, the times and the press state start from their
    // defaults, so a copy does nothing on a hold until AddLongPressEvent is called.
    LongPressButtonEx(const LongPressButtonEx& o) : ButtonEx(o) {}

    // Receives the milliseconds held beyond the delay, so the first call gets a value near 0.
    std::function<void(int)> _longPressAction;
    // In seconds, as is _delay; AddLongPressEvent refuses negative values for either.
    float _interval = 0;
    float _delay = 0;
    // True from pointer down until release, exit or disable; Update does nothing while it is
    // false.
    bool _startPress = false;
    float _startPressTime = 0;
    // Game time of the last call; 0 means none yet in this press.
    float _lastInvokeTime = 0;

    // A negative delay or interval logs "Invalid interval <interval>" and keeps the old values.
    void AddLongPressEvent(std::function<void(int)> action, float delay, float interval);

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;

    static void Bind(lua::Module& m);
};

// Offers each drag phase to its callback first and then, unless the callback answers false, to the
// parent scroll view.
class DragButtonEx : public ButtonEx,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "DragButtonEx";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<ButtonEx>();
        d.Field("parentScrollRect", &DragButtonEx::parentScrollRect);
    }
    using dragEvent = std::function<bool(engine::PointerEventData*)>;
    DragButtonEx() = default;
    // Keeps the scroll view link, which comes from the template, and leaves the three callbacks
    // empty, so a fresh copy just scrolls.
    DragButtonEx(const DragButtonEx& o) : ButtonEx(o), parentScrollRect(o.parentScrollRect) {}

    dragEvent onBeginDrag;
    dragEvent onDrag;
    dragEvent onEndDrag;
    // May be empty; drags that are passed on then go nowhere.
    engine::Ref<engine::ScrollRect> parentScrollRect;

    // Replaces the three callbacks together; an empty one leaves its phase to the scroll view.
    void AddDragEvent(dragEvent beginDrag, dragEvent drag, dragEvent endDrag);
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    // Dropped when the event is part of a drag.
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnDestroy() override;

    static void Bind(lua::Module& m);
};

// Decides between scrolling and dragging by time: movement before _delay scrolls the parent,
// movement after it goes to the drag callbacks.
class LongPressAndDragButtonEx : public ButtonEx,
                                 public engine::IBeginDragHandler,
                                 public engine::IDragHandler,
                                 public engine::IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "LongPressAndDragButtonEx";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<ButtonEx>();
        d.Field("parentScrollRect", &LongPressAndDragButtonEx::parentScrollRect);
        d.Field("_delay", &LongPressAndDragButtonEx::_delay);
    }
    using _event = std::function<bool(engine::PointerEventData*)>;
    LongPressAndDragButtonEx() = default;
    // Copies the two described settings; callbacks, press flags and the stored event start empty.
    LongPressAndDragButtonEx(const LongPressAndDragButtonEx& o)
        : ButtonEx(o), parentScrollRect(o.parentScrollRect), _delay(o._delay) {}

    _event onBeginDrag;
    _event onDrag;
    _event onEndDrag;
    // Called once when the hold reaches _delay; its bool answer is ignored, as is that of
    // _longPressUp.
    _event _longPress;
    _event _longPressUp;
    engine::Ref<engine::ScrollRect> parentScrollRect;
    // Seconds of hold before a long press. It can be set in the template, and AddDragEvent
    // overwrites it.
    float _delay = 0;
    // Set when the long press has fired and cleared on release, so _longPressUp runs only after a
    // _delay that was reached.
    bool _doLongPress = false;
    // Routes the drag phases; set when the delay passes and reset by the next pointer down.
    bool _doDrag = false;
    bool _startPress = false;
    float _startPressTime = 0;
    // The press's event, copied: the input module reuses its record.
    std::unique_ptr<engine::PointerEventData> _eventData;

    void AddDragEvent(float delay, _event longPress, _event longPressUp, _event beginDrag,
                      _event drag, _event endDrag);
    void Update() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnDestroy() override;

  private:
    // Shared route for the three drag handlers; phase picks both the callback and the matching
    // scroll view call.
    void Phase(int phase, engine::PointerEventData& e);
};

// Lets a child that receives the drag events act for a DragButtonEx elsewhere. It has no callbacks
// of its own, and without a dragParent the events are dropped.
class DragButtonEx1 : public engine::Component,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "DragButtonEx1";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("dragParent", &DragButtonEx1::dragParent);
    }
    engine::Ref<DragButtonEx> dragParent;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    static void Bind(lua::Module& m);
};

// Holds one script action for an object that is no UI button; nothing happens until OnClick is
// called.
class ColliderButton : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ColliderButton";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
    std::function<void()> clickAction;
    // Replaces the earlier action rather than adding to it.
    void AddClickEvent(std::function<void()> action) { clickAction = std::move(action); }
    void Clear() { clickAction = nullptr; }
    // Does nothing when no action is set; an exception from the action is logged and goes no
    // further.
    void OnClick();

    static void Bind(lua::Module& m);
};

// Narrows the image's clickable area to a polygon; without a collider no point counts as a hit.
class IrregularButtonExImg : public engine::Image {
  public:
    static constexpr std::string_view kTypeName = "IrregularButtonExImg";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Image>();
    }
    // Hits count only inside the polygon collider on the same object.
    bool IsRaycastLocationValid(engine::Vector2 screenPoint,
                                const engine::Camera* eventCamera) override;

  private:
    // Found on the first hit test and kept as a Ref.
    engine::Ref<engine::PolygonCollider2D> _polygon;
    // True after the first lookup, whether or not it found a collider.
    bool looked_ = false;
};

}  // namespace corva::ui
