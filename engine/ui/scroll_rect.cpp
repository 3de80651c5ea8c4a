/*
 * Moves a content rectangle inside a view in response to drags, the wheel and per-frame motion.
 * The drag, wheel and frame handlers call UpdateBounds first, because CalculateOffset works only
 * from the cached bounds. They then correct a candidate position and pass it to
 * SetContentAnchoredPosition, which drops movement along disabled axes. LateUpdate springs or
 * glides the content when no drag is on, measures velocity during one, and compares with the
 * stored previous state to decide whether to raise the event.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

// Copies the settings only; velocity, listeners, cached bounds and drag state start at their
// defaults.
ScrollRect::ScrollRect(const ScrollRect& o)
    : Component(),
      content(o.content),
      viewport(o.viewport),
      horizontal(o.horizontal),
      vertical(o.vertical),
      movementType(o.movementType),
      elasticity(o.elasticity),
      inertia(o.inertia),
      decelerationRate(o.decelerationRate),
      scrollSensitivity(o.scrollSensitivity) {}

// Yields null when there is no viewport and the own transform is not a RectTransform, so callers
// must check.
RectTransform* ScrollRect::viewRect() const {
    if (viewport) return viewport.get();
    return dynamic_cast<RectTransform*>(transform());
}

// Without a view the old bounds stay as they are; without content only the content bounds are
// reset.
void ScrollRect::UpdateBounds() {
    RectTransform* view = viewRect();
    if (!view) return;
    const Rect vr = view->rect();
    viewBounds_ = {vr.min(), vr.max()};
    RectTransform* c = content.get();
    if (!c) {
        contentBounds_ = {};
        return;
    }
    // The content's corners in the view's space.
    const auto corners = c->GetWorldCorners();
    // The box starts inverted so that the first corner replaces both ends. The negated max is
    // needed because min() is the smallest positive float.
    Vector2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 mx{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const Vector3& w : corners) {
        const Vector3 p = view->InverseTransformPoint(w);
        mn = Vector2::Min(mn, {p.x, p.y});
        mx = Vector2::Max(mx, {p.x, p.y});
    }
    Bounds2 b{mn, mx};
    // Content smaller than the view is treated as view-sized, placed by its pivot.
    const Vector2 excess = viewBounds_.size() - b.size();
    // For a view of 0..100 and content of 20..80, the excess is 40: pivot 0 gives 20..120 and
    // pivot 0.5 gives 0..100.
    const Vector2 pivot = c->pivot();
    for (int a = 0; a < 2; ++a)
        if (excess[a] > 0) {
            b.min[a] -= excess[a] * pivot[a];
            b.max[a] += excess[a] * (1 - pivot[a]);
        }
    contentBounds_ = b;
}

// Only one edge per axis can leave a gap, since UpdateBounds pads the content to at least the
// view's size. With a view of 0..100 and content of 0..300, a delta of 30 gives -30, and a delta
// of -250 gives 50.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vector2 mn = contentBounds_.min + delta;
    const Vector2 mx = contentBounds_.max + delta;
    if (horizontal) {
        if (mn.x > viewBounds_.min.x)
            offset.x = viewBounds_.min.x - mn.x;
        else if (mx.x < viewBounds_.max.x)
            offset.x = viewBounds_.max.x - mx.x;
    }
    if (vertical) {
        if (mx.y < viewBounds_.max.y)
            offset.y = viewBounds_.max.y - mx.y;
        else if (mn.y > viewBounds_.min.y)
            offset.y = viewBounds_.min.y - mn.y;
    }
    return offset;
}

// Turns an overshoot into a damped one of the same sign that approaches viewSize without reaching
// it. With a view of 100, an overshoot of 100 becomes about 35.5.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// Content at -50..250 in a view of 0..100 has 50 of its 200 hidden units on the left, which reads
// 0.25.
float ScrollRect::horizontalNormalizedPosition() {
    UpdateBounds();
    const float cs = contentBounds_.size().x, vs = viewBounds_.size().x;
    if (cs <= vs) return viewBounds_.min.x > contentBounds_.min.x ? 1.0f : 0.0f;
    return (viewBounds_.min.x - contentBounds_.min.x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    const float cs = contentBounds_.size().y, vs = viewBounds_.size().y;
    if (cs <= vs) return viewBounds_.min.y > contentBounds_.min.y ? 1.0f : 0.0f;
    return (viewBounds_.min.y - contentBounds_.min.y) / (cs - vs);
}

Vector2 ScrollRect::normalizedPosition() {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}

// The value is not clamped, so 1.5 places the content past its end. This path writes the local
// position directly and therefore ignores the horizontal and vertical flags.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content.get();
    if (!c || std::isnan(value)) return;
    UpdateBounds();
    const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    // With a view of 0..100, content of 0..300 and value 0.5, 200 units are hidden and the
    // content's minimum must go to -100.
    const float targetMin = viewBounds_.min[axis] - value * hidden;
    Vector3 local = c->localPosition();
    const float next = local[axis] + targetMin - contentBounds_.min[axis];
    if (std::abs(local[axis] - next) > 0.01f) {
        local[axis] = next;
        c->SetLocalPosition(local);
        // Leftover velocity would carry the content away from the position just assigned.
        velocity[axis] = 0;
        UpdateBounds();
    }
}

// Refreshing the bounds after a write keeps them in step with the position for the caller's next
// calculation.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    const Vector2 now = c->anchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (position != now) {
        c->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // A press stops a running glide even if no drag follows.
    velocity = Vector2::zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content)
        return;
    RectTransform* view = viewRect();
    if (!view) return;
    UpdateBounds();
    pointerStartLocalCursor_ = Vector2::zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *view, e.position, e.pressEventCamera(), pointerStartLocalCursor_);
    // OnDrag measures from this pair of start points, so both must be taken in the same call.
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() ||
        !content)
        return;
    RectTransform* view = viewRect();
    Vector2 local;
    if (!view || !RectTransformUtility::ScreenPointToLocalPointInRectangle(
                     *view, e.position, e.pressEventCamera(), local))
        return;
    UpdateBounds();
    // Working from the drag's start instead of adding up steps keeps the elastic resistance from
    // compounding on each event.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    // The cached bounds belong to the current position, so the offset is asked for the difference
    // from it.
    const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        // The offset has put the content back at the edge; this lets it out again by the damped
        // amount.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Velocity is kept, so LateUpdate can continue the motion after release.
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    UpdateBounds();
    Vector2 delta = e.scrollDelta;
    // Wheel up moves the content down.
    delta.y *= -1;
    if (vertical && !horizontal) {
        // A one-axis view takes whichever wheel component is larger, so a sideways wheel also
        // scrolls a vertical list.
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may overshoot here; LateUpdate pulls it back.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    UpdateBounds();
    const float dt = Time::unscaledDeltaTime;
    const Vector2 offset = CalculateOffset(Vector2::zero());
    if (!dragging_ && (offset != Vector2::zero() || velocity != Vector2::zero()) && dt > 0) {
        Vector2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = velocity[a];
                // SmoothDamp gets a small positive time even when elasticity is zero or negative.
                const float smooth = elasticity > 0 ? elasticity : 1e-4f;
                position[a] = Mathf::SmoothDamp(c->anchoredPosition()[a],
                                                c->anchoredPosition()[a] + offset[a], speed, smooth,
                                                std::numeric_limits<float>::infinity(), dt);
                if (std::abs(speed) < 1) speed = 0;
                velocity[a] = speed;
            } else if (inertia) {
                // The rate is the share of velocity left after one second, whatever the frame
                // rate: at 0.135, 1000 falls to 135.
                velocity[a] *= std::pow(decelerationRate, dt);
                if (std::abs(velocity[a]) < 1) velocity[a] = 0;
                position[a] += velocity[a] * dt;
            } else {
                velocity[a] = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position += CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        const Vector2 v = (c->anchoredPosition() - prevPosition_) / dt;
        // The blend smooths out uneven pointer steps; a frame of 0.02 s moves velocity a fifth of
        // the way. It must run before UpdatePrevData overwrites the previous position.
        velocity = Vector2::Lerp(velocity, v, dt * 10);
    }
    if (viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ ||
        c->anchoredPosition() != prevPosition_) {
        // Storing the state before the event means that a move made by a listener counts as a
        // change in the next frame.
        UpdatePrevData();
        onValueChanged.Invoke(normalizedPosition());
    }
}

void ScrollRect::UpdatePrevData() {
    prevPosition_ = content ? content->anchoredPosition() : Vector2::zero();
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
}

void ScrollRect::OnEnable() {
    velocity = Vector2::zero();
}

void ScrollRect::OnDisable() {
    // A drag cut off by disabling does not resume; OnDrag does nothing until another OnBeginDrag.
    dragging_ = false;
    velocity = Vector2::zero();
}

}  // namespace engine
