/*
 * Turns pointer events into long presses, drags and polygon hit tests. Pointer handlers only
 * record that a press began and when; Update compares that time with the delay and makes the
 * long-press call. Drag events go to a script callback, to the parent scroll view or to both, with
 * Ask guarding the callback and ToScroll choosing the scroll view's handler. Release, exit and,
 * for the repeating button, disabling end the press, so Update stops acting on it.
 */
#include "client/ui/gesture_buttons.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform_utility.h"

namespace corva::ui {

namespace {

float Now() {
    return static_cast<float>(engine::Time::time);
}

// A drag callback's answer; a throw is logged and counts as "pass it on".
bool Ask(const char* what, const std::function<bool(engine::PointerEventData*)>& f,
         engine::PointerEventData& e) {
    // An exception is stopped here so that it does not unwind into the event dispatch, and
    // answering true still lets the scroll view have the drag.
    try {
        return f(&e);
    } catch (const std::exception& ex) {
        engine::Log::Exception(std::string(what) + ": " + ex.what());
        return true;
    }
}

enum { kBegin = 0, kDrag = 1, kEnd = 2 };

void ToScroll(engine::ScrollRect* scroll, int phase, engine::PointerEventData& e) {
    // Without a scroll view the event is simply dropped.
    if (!scroll) return;
    if (phase == kBegin)
        scroll->OnBeginDrag(e);
    else if (phase == kDrag)
        scroll->OnDrag(e);
    else
        scroll->OnEndDrag(e);
}

}  // namespace

// ---- LongPressButtonEx

void LongPressButtonEx::AddLongPressEvent(std::function<void(int)> action, float delay,
                                          float interval) {
    if (delay < 0 || interval < 0) {
        // The interval is named even when the delay is the bad value, as the scripts expect.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(interval));
        engine::Log::Error(std::string("Invalid interval ") + buf);
        return;
    }
    // Reached only with values that passed the test, so a rejected call leaves the action as well
    // as the times unchanged.
    _longPressAction = std::move(action);
    _delay = delay;
    _interval = interval;
}

void LongPressButtonEx::Update() {
    ButtonEx::Update();
    if (!_startPress || !_longPressAction) return;
    const float now = Now();
    // With delay 0.5, interval 0.2 and a press at 10, the first call comes once the time reaches
    // 10.5 and the next when more than 0.2 has passed since. The interval test is strict, so
    // interval 0 calls on every frame in which game time advances.
    if (now - _startPressTime >= _delay && now - _lastInvokeTime > _interval) {
        // Stamped before the call, so a callback that throws also waits out the interval instead
        // of running again next frame.
        _lastInvokeTime = now;
        // Milliseconds since the delay ran out, not since the press: press at 10, delay 0.5, now
        // 10.75 gives 250.
        const int held = static_cast<int>((now - _startPressTime - _delay) * 1000);
        try {
            _longPressAction(held);
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string("LongPressButtonEx: ") + e.what());
        }
    }
}

void LongPressButtonEx::OnPointerDown(engine::PointerEventData& e) {
    ButtonEx::OnPointerDown(e);
    // Clears the stamp of the previous press, so its interval does not hold back the first call of
    // this one.
    _lastInvokeTime = 0;
    _startPress = true;
    _startPressTime = Now();
}

void LongPressButtonEx::OnPointerUp(engine::PointerEventData& e) {
    ButtonEx::OnPointerUp(e);
    _startPress = false;
    _startPressTime = 0;
}

void LongPressButtonEx::OnPointerExit(engine::PointerEventData& e) {
    ButtonEx::OnPointerExit(e);
    _startPress = false;
    _startPressTime = 0;
}

void LongPressButtonEx::OnDisable() {
    ButtonEx::OnDisable();
    // Ends the press here too; otherwise a button disabled while held would go on repeating when
    // enabled again.
    _startPress = false;
    _startPressTime = 0;
}

void LongPressButtonEx::OnDestroy() {
    ButtonEx::OnDestroy();
    _longPressAction = nullptr;
}

// ---- DragButtonEx

void DragButtonEx::AddDragEvent(dragEvent beginDrag, dragEvent drag, dragEvent endDrag) {
    onBeginDrag = std::move(beginDrag);
    onDrag = std::move(drag);
    onEndDrag = std::move(endDrag);
}

void DragButtonEx::OnBeginDrag(engine::PointerEventData& e) {
    // Without a callback the scroll view gets the event. With one, true passes it on and false
    // keeps it, decided separately for begin, drag and end.
    if (!onBeginDrag || Ask("DragButtonEx.onBeginDrag", onBeginDrag, e))
        ToScroll(parentScrollRect.get(), kBegin, e);
}

void DragButtonEx::OnDrag(engine::PointerEventData& e) {
    if (!onDrag || Ask("DragButtonEx.onDrag", onDrag, e))
        ToScroll(parentScrollRect.get(), kDrag, e);
}

void DragButtonEx::OnEndDrag(engine::PointerEventData& e) {
    if (!onEndDrag || Ask("DragButtonEx.onEndDrag", onEndDrag, e))
        ToScroll(parentScrollRect.get(), kEnd, e);
}

void DragButtonEx::OnPointerClick(engine::PointerEventData& e) {
    if (!e.dragging) ButtonEx::OnPointerClick(e);
}

void DragButtonEx::OnDestroy() {
    ButtonEx::OnDestroy();
    // Drops the callbacks, and with them whatever they captured.
    onBeginDrag = onDrag = onEndDrag = nullptr;
}

// ---- LongPressAndDragButtonEx

void LongPressAndDragButtonEx::AddDragEvent(float delay, _event longPress, _event longPressUp,
                                            _event beginDrag, _event drag, _event endDrag) {
    _delay = delay;
    _longPress = std::move(longPress);
    _longPressUp = std::move(longPressUp);
    onBeginDrag = std::move(beginDrag);
    onDrag = std::move(drag);
    onEndDrag = std::move(endDrag);
}

void LongPressAndDragButtonEx::OnPointerDown(engine::PointerEventData& e) {
    ButtonEx::OnPointerDown(e);
    // Cleared only here, not on release, so an end-of-drag event that arrives after OnPointerUp
    // still takes the same route as the drag before it.
    _doDrag = false;
    _startPress = true;
    _eventData = std::make_unique<engine::PointerEventData>(e);
    _startPressTime = Now();
}

void LongPressAndDragButtonEx::Update() {
    ButtonEx::Update();
    if (!_startPress || Now() - _startPressTime < _delay) return;
    // From here until the next press, drags go to the callbacks instead of the scroll view, even
    // when no _longPress is set.
    _doDrag = true;
    // Update comes here every frame of the hold; the flag limits the callback to one call until
    // OnPointerUp clears it.
    if (!_doLongPress) {
        _doLongPress = true;
        if (_longPress && _eventData)
            Ask("LongPressAndDragButtonEx._longPress", _longPress, *_eventData);
    }
}

void LongPressAndDragButtonEx::Phase(int phase, engine::PointerEventData& e) {
    const _event& cb = phase == kBegin ? onBeginDrag : phase == kDrag ? onDrag : onEndDrag;
    // The callback's answer is not used here: after a long press a drag with a callback stays with
    // the item. A phase that has no callback still goes to the scroll view.
    if (_doDrag && cb) {
        Ask("LongPressAndDragButtonEx drag", cb, e);
        return;
    }
    ToScroll(parentScrollRect.get(), phase, e);
}

void LongPressAndDragButtonEx::OnBeginDrag(engine::PointerEventData& e) {
    // A drag that begins before the delay ends the wait, so _doDrag stays false and the gesture
    // scrolls. With delay 0.5, moving at 0.2 scrolls, while moving at 0.6, after Update has seen
    // the delay pass, drags the item.
    _startPress = false;
    Phase(kBegin, e);
}
void LongPressAndDragButtonEx::OnDrag(engine::PointerEventData& e) {
    Phase(kDrag, e);
}
void LongPressAndDragButtonEx::OnEndDrag(engine::PointerEventData& e) {
    Phase(kEnd, e);
}

void LongPressAndDragButtonEx::OnPointerUp(engine::PointerEventData& e) {
    ButtonEx::OnPointerUp(e);
    // Must run before _doLongPress is cleared below. It passes the live event because
    // OnPointerExit may already have dropped the copy.
    if (_doLongPress && _longPressUp) Ask("LongPressAndDragButtonEx._longPressUp", _longPressUp, e);
    _startPressTime = 0;
    _doLongPress = false;
    _startPress = false;
}

void LongPressAndDragButtonEx::OnPointerExit(engine::PointerEventData& e) {
    ButtonEx::OnPointerExit(e);
    // Stops a wait in progress but leaves _doLongPress set, so a release outside the button still
    // reports the end of a long press.
    _eventData.reset();
    _startPress = false;
    _startPressTime = 0;
}

void LongPressAndDragButtonEx::OnPointerClick(engine::PointerEventData& e) {
    if (!e.dragging) ButtonEx::OnPointerClick(e);
}

void LongPressAndDragButtonEx::OnDestroy() {
    ButtonEx::OnDestroy();
    onBeginDrag = onDrag = onEndDrag = nullptr;
}

// ---- DragButtonEx1, ColliderButton, IrregularButtonExImg

void DragButtonEx1::OnBeginDrag(engine::PointerEventData& e) {
    // Goes through the parent button's own handler, so its callback and scroll view decide as if
    // the drag had begun there.
    if (dragParent) dragParent->OnBeginDrag(e);
}
void DragButtonEx1::OnDrag(engine::PointerEventData& e) {
    if (dragParent) dragParent->OnDrag(e);
}
void DragButtonEx1::OnEndDrag(engine::PointerEventData& e) {
    if (dragParent) dragParent->OnEndDrag(e);
}

void ColliderButton::OnClick() {
    if (!clickAction) return;
    try {
        clickAction();
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string("ColliderButton: ") + e.what());
    }
}

bool IrregularButtonExImg::IsRaycastLocationValid(engine::Vector2 screenPoint,
                                                  const engine::Camera* eventCamera) {
    // The lookup runs once and a failure is remembered too, so the error is logged a single time
    // and a collider added later is not picked up.
    if (!looked_) {
        looked_ = true;
        _polygon = gameObject()->GetComponent<engine::PolygonCollider2D>();
        if (!_polygon)
            engine::Log::Error("IrregularButtonExImg on " + gameObject()->name() +
                               " needs a PolygonCollider2D");
    }
    if (!_polygon) return false;
    // If there is no rect, or the screen point cannot be projected onto it, the world origin is
    // tested instead.
    engine::Vector3 world;
    engine::RectTransform* rt = rectTransform();
    if (!rt || !engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
                   *rt, screenPoint, eventCamera, world))
        world = engine::Vector3::zero();
    return _polygon->OverlapPoint({world.x, world.y});
}

}  // namespace corva::ui
