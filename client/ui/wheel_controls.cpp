/*
 * Runs a looping item picker and a pinch-zoom scroll view. In the picker, the drag handlers leave
 * their result in curMoveDistance and curSpeed; Step, once a frame, turns these into positions,
 * scales and the selection, and does nothing until Start has built the copies. In the scroll view,
 * the pointer handlers record the distance between the fingers, OnDrag moves the pivot under their
 * midpoint before Zoom scales the content, and Update lets SpringBack work while fewer than two
 * fingers are down.
 */
#include "client/ui/wheel_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/text.h"

namespace corva::ui {

using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

// ---- drum picker ----

UIVerticalScroller::UIVerticalScroller(const UIVerticalScroller& o)
    : engine::Component(),
      baseGo(o.baseGo),
      count(o.count),
      itemHeight(o.itemHeight),
      isRectTransform(o.isRectTransform),
      attenSpend(o.attenSpend),
      scaleOffset(o.scaleOffset),
      isUseScale(o.isUseScale),
      scaleType(o.scaleType),
      scaleCount(o.scaleCount) {}

void UIVerticalScroller::Start() {
    totalLength = itemHeight * static_cast<float>(count);
    if (!(totalLength > 0) || !baseGo) {
        // Positions are taken modulo the loop's length: without a loop there is nothing to turn.
        engine::Log::Error(
            "UIVerticalScroller needs a template and a positive count and item height");
        // ready_ is not set on this path, so Step returns at once and never takes a remainder by a
        // zero length.
        return;
    }
    // Degrees of the loop per unit of length: 10 items of height 50 give a length of 500 and 0.72
    // degrees per unit.
    pixAgress = 360.0f / totalLength;
    list.clear();
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::GameObject* copy =
            engine::GameObject::Instantiate(baseGo.get(), transform(), false);
        copy->transform()->SetLocalPosition(Vector3::zero());
        ItemData item;
        item.index = i;
        item.factY = item.curY = itemHeight * static_cast<float>(i);
        item.go = engine::Ref<engine::GameObject>(copy);
        if (isRectTransform)
            item.rectTrf =
                engine::Ref<RectTransform>(dynamic_cast<RectTransform*>(copy->transform()));
        // The index is only a default text; the callback below runs later and can replace it.
        if (auto* label = copy->GetComponentInChildren<engine::Text>(true))
            label->SetText(std::to_string(i));
        list.push_back(item);
        if (renderCallBack) renderCallBack(i, copy);
    }
    // The template is hidden only after the loop, so no copy is taken from a template switched off
    // here.
    baseGo->SetActive(false);
    ready_ = true;
}

void UIVerticalScroller::OnBeginDrag(engine::PointerEventData&) {
    curSpeed = 0;
    isDraging = true;
}

void UIVerticalScroller::OnDrag(engine::PointerEventData& e) {
    curMoveDistance += e.delta.y;
}

void UIVerticalScroller::OnEndDrag(engine::PointerEventData& e) {
    // The last movement becomes the speed per Step. One no larger than attenSpend is dropped, and
    // the item snaps instead of coasting.
    if (std::abs(e.delta.y) > attenSpend) curSpeed = e.delta.y;
    isDraging = false;
}

void UIVerticalScroller::Step() {
    if (!ready_) return;
    if (curSpeed > 0) {
        // The speed falls before it is applied: a release at 10 with attenSpend 0.3 moves 9.7,
        // then 9.4, and ends at exactly 0, which lets the snap below run.
        curSpeed = curSpeed < attenSpend ? 0 : curSpeed - attenSpend;
        curMoveDistance += curSpeed;
    } else if (curSpeed < 0) {
        curSpeed = -curSpeed < attenSpend ? 0 : curSpeed + attenSpend;
        curMoveDistance += curSpeed;
    } else if (!isDraging && selected_ >= 0 && list[static_cast<size_t>(selected_)].curY != 0) {
        // Snaps in one frame, using curY from the previous placement. With a length of 500, offset
        // 480 and item 0 at -20, the offset becomes 500, wraps to 0 and puts the item on the
        // centre line.
        curMoveDistance -= list[static_cast<size_t>(selected_)].curY;
    }
    curMoveDistance = std::fmod(curMoveDistance + totalLength, totalLength);
    // A drag of more than a whole turn backwards is still on the loop.
    if (curMoveDistance < 0) curMoveDistance += totalLength;

    const float reach = itemHeight * static_cast<float>(scaleCount);
    for (size_t i = 0; i < list.size(); ++i) {
        ItemData& item = list[i];
        const float angle = (curMoveDistance - item.factY) * pixAgress;
        item.sinY = std::sin(angle * engine::Mathf::Deg2Rad);
        // The sign of the sine tells which half of the loop the item is on, so curY takes the
        // shorter way round. With length 500 and offset 20, home 450 gives -430 + 500 = 70; with
        // offset 480, home 0 gives 480 - 500 = -20.
        if (item.sinY > 0)
            item.curY =
                curMoveDistance - item.factY + (item.factY > curMoveDistance ? totalLength : 0);
        else
            item.curY =
                curMoveDistance - item.factY - (curMoveDistance > item.factY ? totalLength : 0);
        const float a = scaleType == ScaleType::SIN_TYPE
                            ? std::abs(item.sinY)
                            : (reach > 0 ? std::min(std::abs(item.curY) / reach, 1.0f) : 1.0f);
        const float den = scaleOffset + 1;
        // Scale is 1 on the centre line and scaleOffset / (scaleOffset + 1) at a = 1, so an offset
        // of 1 shrinks items to one half.
        const float s = den != 0 ? (scaleOffset + (1 - a)) / den : 0.0f;
        if (isRectTransform) {
            if (item.rectTrf) item.rectTrf->SetAnchoredPosition({0, item.curY});
        } else if (item.go) {
            item.go->transform()->SetLocalPosition({0, item.curY, 0});
        }
        if (isUseScale && item.go) item.go->transform()->SetLocalScale({s, s, 1});
        // When two items are both exactly half a height away, the later index wins.
        if (std::abs(item.curY) <= itemHeight / 2) selected_ = static_cast<int>(i);
    }
}

// ---- zoomable scroll view ----

ScaleableScrollRect::ScaleableScrollRect(const ScaleableScrollRect& o)
    : engine::ScrollRect(o),
      Threshold(o.Threshold),
      Rate(o.Rate),
      MaxScaler(o.MaxScaler),
      MinScaler(o.MinScaler) {}

void ScaleableScrollRect::Awake() {
    scrollSensitivity = 0;
}

namespace {
float FingerDistance() {
    return Vector2::Distance(engine::Input::GetTouch(0).position,
                             engine::Input::GetTouch(1).position);
}
}  // namespace

void ScaleableScrollRect::OnScroll(engine::PointerEventData& e) {
    engine::ScrollRect::OnScroll(e);
}

void ScaleableScrollRect::OnPointerDown(engine::PointerEventData& e) {
    // Takes the starting distance as the second finger lands, so the first zoom ratio is measured
    // from there.
    if (engine::Input::touchCount() == 2) distance = FingerDistance();
    if (OnPointerDownHandler) OnPointerDownHandler(&e);
}

void ScaleableScrollRect::OnBeginDrag(engine::PointerEventData& e) {
    if (engine::Input::touchCount() < 2) {
        dragging = true;
        engine::ScrollRect::OnBeginDrag(e);
        return;
    }
    if (engine::Input::touchCount() == 2) distance = FingerDistance();
    // A pinch never scrolls.
    engine::ScrollRect::OnEndDrag(e);
    dragging = false;
}

void ScaleableScrollRect::OnDrag(engine::PointerEventData& e) {
    const int touches = engine::Input::touchCount();
    if (touches > 1) {
        if (touches != 2) return;
        RectTransform* c = content.get();
        if (!c) return;
        const float d = FingerDistance();
        const Vector2 mid =
            (engine::Input::GetTouch(0).position + engine::Input::GetTouch(1).position) * 0.5f;
        Vector2 local;
        if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                *c, mid, e.pressEventCamera(), local))
            return;
        const engine::Rect r = c->rect();
        // Turns the midpoint into a fraction of the rect: with r.x -200, width 400 and local.x
        // 100, the pivot's x is 0.75.
        if (r.width != 0 && r.height != 0)
            SetPivot({(local.x - r.x) / r.width, (local.y - r.y) / r.height});
        // Each ratio is against the previous event, so the steps multiply: 200 to 220 to 242 zooms
        // by 1.1 twice, 1.21 in all, unless Zoom clamps.
        if (distance != 0) Zoom(d / distance);
        distance = d;
        return;
    }
    // A pinch's OnBeginDrag clears dragging, so a finger left down afterwards does not scroll
    // until a new drag begins.
    if (dragging) engine::ScrollRect::OnDrag(e);
}

void ScaleableScrollRect::OnEndDrag(engine::PointerEventData& e) {
    dragging = false;
    engine::ScrollRect::OnEndDrag(e);
}

void ScaleableScrollRect::SetPivot(Vector2 pivot) {
    RectTransform* c = content.get();
    if (!c) return;
    engine::Transform* parent = c->parent();
    auto lowerLeft = [&] {
        c->GetWorldCorners(corners);
        return parent ? parent->InverseTransformPoint(corners[0]) : corners[0];
    };
    // Measured in the parent's space, as the anchored position is. If the new pivot shifts the
    // corner from -200 to -300, the position gains 100 to cancel it.
    const Vector3 before = lowerLeft();
    c->SetPivot(pivot);
    const Vector3 after = lowerLeft();
    Vector2 p = c->anchoredPosition();
    p.x -= after.x - before.x;
    p.y -= after.y - before.y;
    c->SetAnchoredPosition(p);
}

// Clamps each axis separately: the default limits 1 and 5 with Threshold 0.1 allow 0.9 to 5.5. The
// inner max keeps the upper bound from falling below the lower, which std::clamp requires. The
// handler receives the clamped scale.
void ScaleableScrollRect::Zoom(float scaleMultiple) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector3 s = c->localScale();
    for (int a = 0; a < 3; ++a)
        s[a] = std::clamp(s[a] * scaleMultiple, MinScaler[a] * (1 - Threshold),
                          std::max(MinScaler[a] * (1 - Threshold), MaxScaler[a] * (1 + Threshold)));
    c->SetLocalScale(s);
    if (OnZoomHandler) OnZoomHandler(s);
}

// Steps by a fraction of the limit itself, not of the excess: by default 5.5 loses 0.05 a frame
// and reaches 5 in about ten. The min and max stop it at the limit. OnZoomHandler is not called
// here.
void ScaleableScrollRect::SpringBack() {
    RectTransform* c = content.get();
    if (!c) return;
    Vector3 s = c->localScale();
    for (int a = 0; a < 3; ++a) {
        if (s[a] < MinScaler[a])
            s[a] = std::min(s[a] + MinScaler[a] * Rate, MinScaler[a]);
        else if (s[a] > MaxScaler[a])
            s[a] = std::max(s[a] - MaxScaler[a] * Rate, MaxScaler[a]);
    }
    c->SetLocalScale(s);
}

void ScaleableScrollRect::Update() {
    if (engine::Input::touchCount() < 2) SpringBack();
}

}  // namespace corva::ui
