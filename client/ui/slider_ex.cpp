/*
 * Keeps one clamped value and draws it by moving anchors or setting fill amounts. Pointer drags,
 * move events and property setters end in Set, which clamps, stores, redraws and then notifies, in
 * that order. UpdateVisuals works from references that UpdateCachedReferences looked up, so the
 * lookup has to run first whenever the fill or handle changes. Drawing and dragging both work on
 * the normalised value and mirror it for reversed directions, which keeps the handle under the
 * pointer.
 */
#include "client/ui/slider_ex.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace corva::ui {

using engine::RectTransform;
using engine::Vector2;

namespace {

// The engine's layout flips: axes swapped, or mirrored on one axis.
void FlipLayoutAxes(RectTransform& rt) {
    // Each x and y pair trades places: a size of (160, 20) becomes (20, 160), and a pivot of (0.5,
    // 0) becomes (0, 0.5).
    auto swap = [](Vector2 v) { return Vector2{v.y, v.x}; };
    rt.SetPivot(swap(rt.pivot()));
    rt.SetSizeDelta(swap(rt.sizeDelta()));
    rt.SetAnchoredPosition(swap(rt.anchoredPosition()));
    const Vector2 mn = rt.anchorMin(), mx = rt.anchorMax();
    rt.SetAnchorMin(swap(mn));
    rt.SetAnchorMax(swap(mx));
}

void FlipLayoutOnAxis(RectTransform& rt, int axis) {
    Vector2 pivot = rt.pivot();
    pivot[axis] = 1 - pivot[axis];
    rt.SetPivot(pivot);
    Vector2 pos = rt.anchoredPosition();
    pos[axis] = -pos[axis];
    rt.SetAnchoredPosition(pos);
    Vector2 mn = rt.anchorMin(), mx = rt.anchorMax();
    // The old minimum is kept because the next line overwrites it. Mirroring also swaps the roles
    // of the two anchors: 0.1 and 0.4 become 0.6 and 0.9, so the minimum stays below the maximum.
    const float lo = mn[axis];
    mn[axis] = 1 - mx[axis];
    mx[axis] = 1 - lo;
    rt.SetAnchorMin(mn);
    rt.SetAnchorMax(mx);
}

}  // namespace

// Listeners of onValueChanged, the cached fill and container references and the grab offset are
// not carried over. OnEnable looks the cached references up again for the copy.
SliderEx::SliderEx(const SliderEx& o)
    : Selectable(o),
      m_FillRect(o.m_FillRect),
      m_HandleRect(o.m_HandleRect),
      m_Direction(o.m_Direction),
      m_MinValue(o.m_MinValue),
      m_MaxValue(o.m_MaxValue),
      m_WholeNumbers(o.m_WholeNumbers),
      m_Value(o.m_Value) {}

bool SliderEx::SetColor(engine::Color& current, engine::Color next) {
    if (current.r == next.r && current.g == next.g && current.b == next.b && current.a == next.a)
        return false;
    current = next;
    return true;
}

bool SliderEx::GetRelativeMousePositionForDrag(const engine::PointerEventData& e,
                                               Vector2& position) {
    // One display here: the press's display is the current one.
    const int pressDisplay = e.pointerPressRaycast.displayIndex;
    const int currentDisplay = e.pointerCurrentRaycast.displayIndex;
    if (pressDisplay != currentDisplay) return false;
    position = e.position;
    return true;
}

void SliderEx::SetFillRect(RectTransform* r) {
    if (m_FillRect.get() == r) return;
    m_FillRect = engine::Ref<RectTransform>(r);
    UpdateCachedReferences();
    UpdateVisuals();
}

void SliderEx::SetHandleRect(RectTransform* r) {
    if (m_HandleRect.get() == r) return;
    m_HandleRect = engine::Ref<RectTransform>(r);
    UpdateCachedReferences();
    UpdateVisuals();
}

void SliderEx::SetDirectionValue(Direction d) {
    if (m_Direction == d) return;
    m_Direction = d;
    UpdateVisuals();
}

void SliderEx::SetMinValue(float v) {
    if (m_MinValue == v) return;
    m_MinValue = v;
    // Clamps the value to the new bound and notifies if that changed it. The separate redraw below
    // is still needed, since Set returns early for an unchanged value: 5 in 0 to 10 stays 5 when
    // the maximum becomes 20, yet its bar shrinks from 0.5 to 0.25.
    Set(m_Value, true);
    UpdateVisuals();
}

void SliderEx::SetMaxValue(float v) {
    if (m_MaxValue == v) return;
    m_MaxValue = v;
    Set(m_Value, true);
    UpdateVisuals();
}

void SliderEx::SetWholeNumbers(bool on) {
    if (m_WholeNumbers == on) return;
    m_WholeNumbers = on;
    Set(m_Value, true);
    UpdateVisuals();
}

float SliderEx::ClampValue(float v) const {
    // std::clamp needs its low bound first, so the bounds are sorted here and a minimum above the
    // maximum is accepted. NaN would pass through the clamp, so it is replaced by the minimum.
    float c = std::clamp(std::isnan(v) ? m_MinValue : v, std::min(m_MinValue, m_MaxValue),
                         std::max(m_MinValue, m_MaxValue));
    if (m_WholeNumbers) c = std::nearbyint(c);  // halves to even
    return c;
}

float SliderEx::value() const {
    return m_WholeNumbers ? std::nearbyint(m_Value) : m_Value;
}

float SliderEx::normalizedValue() const {
    // Equal bounds: no range to be part of.
    if (std::abs(m_MaxValue - m_MinValue) <= 1e-6f * std::max(1.0f, std::abs(m_MinValue))) return 0;
    // Also holds for bounds in descending order: with a minimum of 10, a maximum of 0 and a value
    // of 7, it gives -3 / -10 = 0.3.
    return std::clamp((value() - m_MinValue) / (m_MaxValue - m_MinValue), 0.0f, 1.0f);
}

void SliderEx::SetNormalizedValue(float v) {
    const float t = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    // The clamping in Set may still round the result: 0.37 of a range from 0 to 10 is 3.7, which
    // whole numbers turn into 4.
    SetValue(m_MinValue + (m_MaxValue - m_MinValue) * t);
}

void SliderEx::Set(float v, bool send) {
    const float nv = ClampValue(v);
    // An unchanged value ends here without a redraw or an event, so a listener that sets the same
    // value again does not loop.
    if (m_Value == nv) return;
    // Stored before the event goes out, so listeners that read the slider see the new value.
    m_Value = nv;
    UpdateVisuals();
    if (send) onValueChanged.Invoke(nv);
}

void SliderEx::SetDirection(Direction d, bool includeRectLayouts) {
    // The old axis and sense are read before the direction changes, because both are derived from
    // it.
    const Axis oldAxis = axis();
    const bool oldReverse = reverseValue();
    SetDirectionValue(d);
    if (!includeRectLayouts) return;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    // Both flips can apply: LeftToRight to TopToBottom swaps the axes and then mirrors along the
    // new, vertical axis, while LeftToRight to BottomToTop only swaps.
    if (axis() != oldAxis) FlipLayoutAxes(*rt);
    if (reverseValue() != oldReverse) FlipLayoutOnAxis(*rt, static_cast<int>(axis()));
}

void SliderEx::UpdateCachedReferences() {
    RectTransform* fill = m_FillRect.get();
    // The slider's own transform is refused as a fill, since UpdateVisuals would then rewrite the
    // anchors of the slider itself. The handle below follows the same rule. A parent that is not a
    // RectTransform leaves the container null, and UpdateVisuals then leaves those anchors alone.
    if (fill && fill != transform()) {
        m_FillImage = engine::Ref<engine::Image>(fill->gameObject()->GetComponent<engine::Image>());
        m_FillImage1 = engine::Ref<engine::NineSliceFillImage>(
            fill->gameObject()->GetComponent<engine::NineSliceFillImage>());
        m_FillContainerRect =
            engine::Ref<RectTransform>(dynamic_cast<RectTransform*>(fill->parent()));
    } else {
        m_FillRect = {};
        m_FillImage = {};
        m_FillImage1 = {};
        m_FillContainerRect = {};
    }
    RectTransform* handle = m_HandleRect.get();
    if (handle && handle != transform())
        m_HandleContainerRect =
            engine::Ref<RectTransform>(dynamic_cast<RectTransform*>(handle->parent()));
    else
        m_HandleRect = {}, m_HandleContainerRect = {};
}

void SliderEx::UpdateVisuals() {
    using FD = engine::NineSliceFillImage::FillDirection;
    if (engine::NineSliceFillImage* f1 = m_FillImage1.get()) {
        // Indexed by the numeric value of Direction, so the order here must match that enum.
        static constexpr FD kDirs[] = {FD::Right, FD::Left, FD::Up, FD::Down};
        f1->SetFillDirection(kDirs[static_cast<int>(m_Direction)]);
    }
    const int a = static_cast<int>(axis());
    const float n = normalizedValue();
    if (m_FillContainerRect && m_FillRect) {
        // The full 0 to 1 span stays in place when an image shows the value through its fill
        // amount. Otherwise one anchor moves: at 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when
        // reversed.
        Vector2 mn{0, 0}, mx{1, 1};
        engine::Image* plain = m_FillImage.get();
        if (plain && plain->type() == engine::ImageType::Filled) {
            plain->SetFillAmount(n);
        } else if (engine::NineSliceFillImage* f1 = m_FillImage1.get()) {
            f1->SetFillAmount(n);
        } else if (reverseValue()) {
            mn[a] = 1 - n;
        } else {
            mx[a] = n;
        }
        m_FillRect->SetAnchorMin(mn);
        m_FillRect->SetAnchorMax(mx);
    }
    if (m_HandleContainerRect && m_HandleRect) {
        Vector2 mn{0, 0}, mx{1, 1};
        // Both anchors meet at one point on the slider's axis, so the handle keeps its length
        // there while its position follows the value.
        mn[a] = mx[a] = reverseValue() ? 1 - n : n;
        m_HandleRect->SetAnchorMin(mn);
        m_HandleRect->SetAnchorMax(mx);
    }
}

bool SliderEx::MayDrag(const engine::PointerEventData& e) const {
    return IsActive() && IsInteractable() &&
           e.button == engine::PointerEventData::InputButton::Left;
}

void SliderEx::UpdateDrag(engine::PointerEventData& e) {
    RectTransform* area =
        m_HandleContainerRect ? m_HandleContainerRect.get() : m_FillContainerRect.get();
    if (!area) return;
    const int a = static_cast<int>(axis());
    const engine::Rect r = area->rect();
    // A container of no length gives no position along it.
    if (!(r.size()[a] > 0)) return;
    Vector2 pos;
    if (!GetRelativeMousePositionForDrag(e, pos)) return;
    Vector2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *area, pos, e.pressEventCamera(), local))
        return;
    // Measures from the container's low corner, less the grab offset. With a low edge of -100, a
    // length of 200 and a local position of -40, this gives 60 / 200 = 0.3, or 0.7 once reversed.
    local = local - r.min() - m_Offset;
    const float t = std::clamp(local[a] / r.size()[a], 0.0f, 1.0f);
    SetNormalizedValue(reverseValue() ? 1 - t : t);
}

void SliderEx::OnPointerDown(engine::PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    // Clears the offset of an earlier press, so a press outside the handle moves the value
    // straight to the pointer. A press on the handle leaves the value alone until a drag.
    m_Offset = Vector2{0, 0};
    RectTransform* handle = m_HandleRect.get();
    if (m_HandleContainerRect && handle &&
        engine::RectTransformUtility::RectangleContainsScreenPoint(
            *handle, e.pointerPressRaycast.screenPosition, e.enterEventCamera())) {
        // Pressed on the handle: keep where in it the pointer took it.
        Vector2 local;
        if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                *handle, e.pointerPressRaycast.screenPosition, e.pressEventCamera(), local))
            m_Offset = local;
    } else {
        UpdateDrag(e);
    }
}

void SliderEx::OnDrag(engine::PointerEventData& e) {
    if (!MayDrag(e)) return;
    UpdateDrag(e);
}

void SliderEx::OnMove(engine::AxisEventData& e) {
    if (!IsActive() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    using engine::MoveDirection;
    const float step = m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f;
    const bool horizontal = axis() == Axis::Horizontal;
    // Makes the handle move the way the key points. In RightToLeft the handle is drawn at 1 - n,
    // so Right has to lower the value to move it right.
    const float sign = reverseValue() ? -1.0f : 1.0f;
    switch (e.moveDir) {
        case MoveDirection::Left:
            // A move along the slider's axis changes the value only if no selectable lies that
            // way; otherwise, as for moves across the axis, the base class handles it.
            if (horizontal && !FindSelectableOnLeft())
                SetValue(value() - step * sign);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Right:
            if (horizontal && !FindSelectableOnRight())
                SetValue(value() + step * sign);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Up:
            if (!horizontal && !FindSelectableOnUp())
                SetValue(value() + step * sign);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Down:
            if (!horizontal && !FindSelectableOnDown())
                SetValue(value() - step * sign);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::None:
            break;
    }
}

void SliderEx::OnEnable() {
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Clamps the stored value without telling listeners. The redraw after it covers the case where
    // Set found nothing to change.
    Set(m_Value, false);
    UpdateVisuals();
}

void SliderEx::OnDisable() {
    Selectable::OnDisable();
}

void SliderEx::OnRectTransformDimensionsChange() {
    if (IsActive()) UpdateVisuals();
}

void SliderEx::OnDidApplyAnimationProperties() {
    m_Value = ClampValue(m_Value);
    // The animation has already overwritten m_Value, so the earlier value is read back from what
    // is still drawn: a fill amount, a fill anchor or, without a fill container, the handle's
    // anchor. This has to happen before UpdateVisuals replaces it. With nothing drawn to read, the
    // current value stands in and no event is sent.
    float oldNormalized = normalizedValue();
    if (m_FillContainerRect) {
        engine::Image* plain = m_FillImage.get();
        if (plain && plain->type() == engine::ImageType::Filled)
            oldNormalized = plain->fillAmount();
        else if (m_FillImage1)
            oldNormalized = m_FillImage1->fillAmount();
        else if (m_FillRect)
            oldNormalized = reverseValue() ? 1 - m_FillRect->anchorMin()[static_cast<int>(axis())]
                                           : m_FillRect->anchorMax()[static_cast<int>(axis())];
    } else if (m_HandleContainerRect && m_HandleRect) {
        oldNormalized = reverseValue() ? 1 - m_HandleRect->anchorMin()[static_cast<int>(axis())]
                                       : m_HandleRect->anchorMin()[static_cast<int>(axis())];
    }
    UpdateVisuals();
    if (oldNormalized != normalizedValue()) onValueChanged.Invoke(m_Value);
}

}  // namespace corva::ui
