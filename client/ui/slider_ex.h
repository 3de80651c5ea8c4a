/*
 * Declares the slider's state, its property surface and the table that exposes it to scripts. The
 * stored fields hold the settings, and the private references are looked up from them and serve
 * drawing and dragging. Writes should go through the setters, which clamp, refresh the lookups
 * where needed and redraw; a direct write to a field does none of that. Axis and sense are not
 * stored but derived from the direction, so they cannot disagree with it.
 */
#pragma once
// The game's slider and progress bar: the engine slider's behaviour (clamping, whole numbers
// rounded half to even, dragging with a grab offset, keyboard steps, direction flips), with
// one addition: its fill may be a nine-slice fill image, whose fill direction follows the
// slider's, so a framed bar keeps its borders at any value. Equal bounds give a normalised
// value of 0 and an empty fill. Main thread only.

#include <string_view>
#include <tuple>

#include "engine/core/event.h"
#include "engine/math/color.h"
#include "engine/ui/image.h"
#include "engine/ui/nine_slice_fill_image.h"
#include "engine/ui/selectable.h"

namespace corva::ui {

class SliderEx : public engine::Selectable,
                 public engine::IDragHandler,
                 public engine::IInitializePotentialDragHandler {
  public:
    static constexpr std::string_view kTypeName = "SliderEx";
    std::string_view TypeName() const override { return kTypeName; }
    // The numbers matter: UpdateVisuals uses them to index its table of nine-slice fill
    // directions.
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    // The numbers serve as Vector2 indices, 0 for x and 1 for y, in drawing, dragging and layout
    // flips.
    enum class Axis { Horizontal = 0, Vertical = 1 };

    template <class D>
    static void Describe(D& d) {
        // This name is separate from kTypeName, so changing one does not change the other.
        d.ScriptName("UIExpand.SliderEx");
        d.template Base<engine::Selectable>();
        d.Enum("Direction", {{"LeftToRight", Direction::LeftToRight},
                             {"RightToLeft", Direction::RightToLeft},
                             {"BottomToTop", Direction::BottomToTop},
                             {"TopToBottom", Direction::TopToBottom}});
        d.Enum("Axis", {{"Horizontal", Axis::Horizontal}, {"Vertical", Axis::Vertical}});
        d.Property("fillRect", &SliderEx::fillRect, &SliderEx::SetFillRect);
        d.Property("handleRect", &SliderEx::handleRect, &SliderEx::SetHandleRect);
        // Assigning the property changes only the direction and the drawing. The SetDirection
        // method can flip the slider's own layout as well.
        d.Property("direction", &SliderEx::direction,
                   [](SliderEx& s, Direction v) { s.SetDirectionValue(v); });
        d.Property("minValue", &SliderEx::minValue, &SliderEx::SetMinValue);
        d.Property("maxValue", &SliderEx::maxValue, &SliderEx::SetMaxValue);
        d.Property("wholeNumbers", &SliderEx::wholeNumbers, &SliderEx::SetWholeNumbers);
        d.Property("value", &SliderEx::value, &SliderEx::SetValue);
        d.ScriptProperty("normalizedValue", &SliderEx::normalizedValue,
                         &SliderEx::SetNormalizedValue);
        // Hands out the address of the slider's own event, so it is valid only as long as the
        // slider lives.
        d.ScriptProperty("onValueChanged", [](SliderEx& s) { return &s.onValueChanged; });
        d.Method("SetValueWithoutNotify", &SliderEx::SetValueWithoutNotify);
        d.Method("SetDirection", &SliderEx::SetDirection);
        d.Method("FindSelectableOnLeft", &SliderEx::FindSelectableOnLeft);
        d.Method("FindSelectableOnRight", &SliderEx::FindSelectableOnRight);
        d.Method("FindSelectableOnUp", &SliderEx::FindSelectableOnUp);
        d.Method("FindSelectableOnDown", &SliderEx::FindSelectableOnDown);
        // The wrapper takes a pointer, which may be null, while the C++ method takes a reference;
        // a null event is ignored. The pointer handlers below do the same.
        d.Method("OnMove", [](SliderEx& s, engine::AxisEventData* e) {
            if (e) s.OnMove(*e);
        });
        d.Method("OnPointerDown", [](SliderEx& s, engine::PointerEventData* e) {
            if (e) s.OnPointerDown(*e);
        });
        d.Method("OnDrag", [](SliderEx& s, engine::PointerEventData* e) {
            if (e) s.OnDrag(*e);
        });
        d.Method("OnInitializePotentialDrag", [](SliderEx& s, engine::PointerEventData* e) {
            if (e) s.OnInitializePotentialDrag(*e);
        });
        // This call and the next two are accepted and do nothing, since the setters redraw at once
        // and leave no work for a later pass.
        d.Method("Rebuild", [](SliderEx&, int) {});
        d.Method("LayoutComplete", [](SliderEx&) {});
        d.Method("GraphicUpdateComplete", [](SliderEx&) {});
        // The colour arrives by value, so the caller's own copy cannot be changed in place. The
        // result is a pair: whether it changed, and the colour to use from then on.
        d.Static("SetColor", [](engine::Color current, engine::Color next) {
            const bool changed = SetColor(current, next);
            return std::make_tuple(changed, current);
        });
        d.Static("GetRelativeMousePositionForDrag", [](engine::PointerEventData* e) {
            engine::Vector2 p;
            // A null event counts as a failure. On failure the position is not filled in, so
            // callers should look at the flag first.
            const bool ok = e && GetRelativeMousePositionForDrag(*e, p);
            return std::make_tuple(ok, p);
        });
    }

    SliderEx() = default;
    SliderEx(const SliderEx& o);

    // Carries the clamped value. It fires when a setter that notifies changes the value, and after
    // an animation when the normalised value differs from what was drawn.
    engine::Event<float> onValueChanged;

    engine::RectTransform* fillRect() const { return m_FillRect.get(); }
    void SetFillRect(engine::RectTransform* r);
    engine::RectTransform* handleRect() const { return m_HandleRect.get(); }
    void SetHandleRect(engine::RectTransform* r);
    Direction direction() const { return m_Direction; }
    void SetDirectionValue(Direction d);
    float minValue() const { return m_MinValue; }
    void SetMinValue(float v);
    float maxValue() const { return m_MaxValue; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return m_WholeNumbers; }
    void SetWholeNumbers(bool on);
    float value() const;
    void SetValue(float v) { Set(v, true); }
    // Clamps and redraws just as SetValue does, but sends no event; useful when a listener has to
    // write the value back.
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0 when the bounds are equal.
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    // The direction, and with includeRectLayouts the slider's own layout flipped to match.
    void SetDirection(Direction d, bool includeRectLayouts);
    Axis axis() const {
        return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft
                   ? Axis::Horizontal
                   : Axis::Vertical;
    }
    // True for the two directions whose low end lies at the right or at the top. There the drawn
    // position is 1 - n, so a value of 0.3 sits at 0.7 of the container.
    bool reverseValue() const {
        return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom;
    }

    // Null when there is no fill or when the fill object has no such component; the same holds for
    // fillImage1.
    engine::Image* fillImage() const { return m_FillImage.get(); }
    engine::NineSliceFillImage* fillImage1() const { return m_FillImage1.get(); }

    // Stores `next` when any component differs; true when it did.
    static bool SetColor(engine::Color& current, engine::Color next);
    // The pointer relative to the display its press began on; false on another display.
    static bool GetRelativeMousePositionForDrag(const engine::PointerEventData& e,
                                                engine::Vector2& position);

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnInitializePotentialDrag(engine::PointerEventData& e) override {
        // With the threshold off, even a small movement of the pointer can start a drag and move
        // the handle.
        e.useDragThreshold = false;
    }
    void OnMove(engine::AxisEventData& e) override;
    // After an animation changed the slider's fields.
    void OnDidApplyAnimationProperties();
    void OnRectTransformDimensionsChange();

    // The stored fields (through the properties above).
    engine::Ref<engine::RectTransform> m_FillRect;
    engine::Ref<engine::RectTransform> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    // May lie above m_MaxValue; clamping sorts the two, and the normalised value then runs the
    // other way.
    float m_MinValue = 0;
    float m_MaxValue = 1;
    bool m_WholeNumbers = false;
    // An animation can write this directly, past the clamp. OnDidApplyAnimationProperties clamps
    // it afterwards, and value() rounds on reading when whole numbers are on.
    float m_Value = 0;

  private:
    // The common path for value changes; `send` decides only whether onValueChanged fires.
    void Set(float v, bool send);
    float ClampValue(float v) const;
    void UpdateCachedReferences();
    void UpdateVisuals();
    // Turns the pointer position into a value along the handle's container, or the fill's
    // container if there is none.
    void UpdateDrag(engine::PointerEventData& e);
    bool MayDrag(const engine::PointerEventData& e) const;

    // This and the next three references are derived from m_FillRect and m_HandleRect. They are
    // refreshed in OnEnable and when a different fill or handle is set, so giving either a new
    // parent needs a fresh lookup.
    engine::Ref<engine::Image> m_FillImage;
    engine::Ref<engine::NineSliceFillImage> m_FillImage1;
    engine::Ref<engine::RectTransform> m_FillContainerRect;
    engine::Ref<engine::RectTransform> m_HandleContainerRect;
    // Where in the handle the pointer took hold, in the handle's local coordinates. Zero after a
    // press elsewhere, and subtracted on each drag so the handle does not jump to the pointer.
    engine::Vector2 m_Offset;
};

}  // namespace corva::ui
