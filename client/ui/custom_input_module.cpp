/*
 * Turns raw touch, mouse, axis and button input into events on UI objects. UpdateModule records
 * the mouse position and deals with lost focus, and Process then updates the selected object,
 * handles touches or else the mouse, and finally sends navigation. Touch and mouse share Press for
 * the start of a press, while each has its own release sequence. m_InputPointerEvent borrows the
 * pointer data of a recent press so that a focus loss can end its drag, and it has to be cleared
 * when that data is removed.
 */
#include "client/ui/custom_input_module.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/execute_events.h"

namespace corva::ui {

using engine::ExecuteEvents;
using engine::GameObject;
using engine::Input;
using engine::PointerEventData;

namespace {
// Click counting and navigation repeat both measure with this clock, so slowing or pausing scaled
// game time does not stretch their intervals.
float Unscaled() {
    return static_cast<float>(engine::Time::unscaledTime);
}
bool Zero(float v) {
    return std::abs(v) < 1e-6f;
}
}  // namespace

bool CustomInputModule::IsModuleSupported() {
    return m_ForceModuleActive || Input::mousePresent || Input::touchSupported;
}

// The base class can veto activation; after that a single sign of input is enough. Mouse movement
// is the difference between the two positions that UpdateModule stores, and it is tested without a
// tolerance.
bool CustomInputModule::ShouldActivateModule() {
    if (!PointerInputModule::ShouldActivateModule()) return false;
    bool go = m_ForceModuleActive;
    go |= Input::GetButtonDown(m_SubmitButton);
    go |= Input::GetButtonDown(m_CancelButton);
    go |= !Zero(Input::GetAxisRaw(m_HorizontalAxis));
    go |= !Zero(Input::GetAxisRaw(m_VerticalAxis));
    go |= (m_MousePosition - m_LastMousePosition).sqrMagnitude() > 0;
    go |= Input::GetMouseButtonDown(0);
    if (Input::touchCount() > 0) go = true;
    return go;
}

void CustomInputModule::ActivateModule() {
    engine::EventSystem* es = eventSystem();
    if (!es) return;
    // Both positions start out equal, so the jump from an old stored position does not count as
    // mouse movement.
    m_MousePosition = Input::mousePosition();
    m_LastMousePosition = m_MousePosition;
    // An existing selection is kept, and the event system's first object is the fallback. If both
    // are null, the selection is set to null.
    GameObject* select = es->currentSelectedGameObject();
    if (!select) select = es->firstSelectedGameObject.get();
    es->SetSelectedGameObject(select);
}

void CustomInputModule::DeactivateModule() {
    ClearSelection();
}

// On mobile platforms, input is still processed while the event system is unfocused; elsewhere
// UpdateModule and Process stop.
bool CustomInputModule::ShouldIgnoreEventsOnNoFocus() const {
    return !engine::Application::isMobilePlatform();
}

void CustomInputModule::UpdateModule() {
    engine::EventSystem* es = eventSystem();
    if (es && !es->isFocused() && ShouldIgnoreEventsOnNoFocus()) {
        // A drag that loses focus ends where it is.
        if (m_InputPointerEvent && m_InputPointerEvent->pointerDrag &&
            m_InputPointerEvent->dragging)
            ExecuteEvents::Execute<engine::IEndDragHandler>(m_InputPointerEvent->pointerDrag.get(),
                                                            *m_InputPointerEvent);
        // With the pointer forgotten, the next unfocused frame does not send the end of the drag
        // again.
        m_InputPointerEvent = nullptr;
        return;
    }
    // The old position must be saved before the new one is read, or the difference that
    // ShouldActivateModule looks at would be zero.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = Input::mousePosition();
}

void CustomInputModule::Process() {
    engine::EventSystem* es = eventSystem();
    if (!es || (!es->isFocused() && ShouldIgnoreEventsOnNoFocus())) return;
    // An update event that the selected object uses, as a text field might while typing,
    // suppresses both move and submit for this frame. A used move likewise suppresses submit.
    bool used = SendUpdateEventToSelectedObject();
    if (!ProcessTouchEvents() && Input::mousePresent) ProcessMouseEvent();
    if (es->sendNavigationEvents) {
        if (!used) used |= SendMoveEventToSelectedObject();
        if (!used) SendSubmitEventToSelectedObject();
    }
}

// The result tells Process whether to skip the mouse. It is true when touches are reported at all,
// even if each one is indirect and was passed over in the loop.
bool CustomInputModule::ProcessTouchEvents() {
    const int count = Input::touchCount();
    for (int i = 0; i < count; ++i) {
        const engine::Touch touch = Input::GetTouch(i);
        if (touch.type == engine::TouchType::Indirect) continue;
        bool pressed = false, released = false;
        PointerEventData* e = GetTouchPointerEventData(touch, pressed, released);
        // The one change: a finger lifted while others are reported clicks nothing. A press
        // in the same frame makes it eligible again.
        if (released && Input::touchCount() >= 2) e->eligibleForClick = false;
        // The click is decided inside this call, so eligibility has to be cleared before it. The
        // count tested above includes the finger being lifted: with two fingers down, lifting one
        // sees 2 and clicks nothing.
        ProcessTouchPress(*e, pressed, released);
        if (!released) {
            ProcessMove(*e);
            ProcessDrag(*e);
        } else {
            // m_InputPointerEvent may point at the record being removed, so it is cleared too;
            // otherwise UpdateModule could follow a stale pointer on focus loss.
            RemovePointerData(e->pointerId);
            m_InputPointerEvent = nullptr;
        }
    }
    return count > 0;
}

void CustomInputModule::Press(PointerEventData& e, GameObject* currentOverGo) {
    e.eligibleForClick = true;
    e.delta = {};
    e.dragging = false;
    e.useDragThreshold = true;
    e.pressPosition = e.position;
    e.pointerPressRaycast = e.pointerCurrentRaycast;
    DeselectIfSelectionChanged(currentOverGo, e);
    // Both callers run Press before ProcessMove, so entering a newly reached object is handled
    // here, ahead of its pointer-down event.
    if (e.pointerEnter.get() != currentOverGo) {
        HandlePointerExitAndEnter(e, currentOverGo);
        e.pointerEnter = currentOverGo;
    }
    GameObject* newPressed =
        ExecuteEvents::ExecuteHierarchy<engine::IPointerDownHandler>(currentOverGo, e);
    GameObject* newClick =
        ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(currentOverGo);
    // When nothing handles pointer-down, the click handler counts as the pressed object, so
    // repeated clicks on it can still be counted.
    if (!newPressed) newPressed = newClick;
    const float time = Unscaled();
    // Presses on the same object at 10.0, 10.2 and 10.6 seconds give counts 1, 2 and 1, because
    // each gap is measured from the previous press and the last one is 0.4. This comparison must
    // precede SetPointerPress and the clickTime update, which overwrite what it reads.
    if (newPressed && newPressed == e.lastPress()) {
        e.clickCount = time - e.clickTime < 0.3f ? e.clickCount + 1 : 1;
    } else {
        e.clickCount = 1;
    }
    e.SetPointerPress(newPressed);
    e.rawPointerPress = currentOverGo;
    e.pointerClick = newClick;
    e.clickTime = time;
    e.pointerDrag = ExecuteEvents::GetEventHandler<engine::IDragHandler>(currentOverGo);
    if (e.pointerDrag)
        ExecuteEvents::Execute<engine::IInitializePotentialDragHandler>(e.pointerDrag.get(), e);
}

// The press is handled before the release, so a touch that begins and ends in one frame still gets
// both. The release order matters: pointer-up, then click or drop, then end of drag, then exit.
void CustomInputModule::ProcessTouchPress(PointerEventData& e, bool pressed, bool released) {
    GameObject* currentOverGo = e.pointerCurrentRaycast.gameObject.get();
    if (pressed) {
        Press(e, currentOverGo);
        m_InputPointerEvent = &e;
    }
    if (released) {
        ExecuteEvents::Execute<engine::IPointerUpHandler>(e.pointerPress(), e);
        GameObject* clickHandler =
            ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(currentOverGo);
        // A click needs the same click handler under the finger at release as at press, so
        // pressing one button and lifting over another clicks neither. A drop is considered when
        // the click fails, so one release never sends both.
        if (e.pointerClick && e.pointerClick.get() == clickHandler && e.eligibleForClick)
            ExecuteEvents::Execute<engine::IPointerClickHandler>(e.pointerClick.get(), e);
        else if (e.pointerDrag && e.dragging)
            ExecuteEvents::ExecuteHierarchy<engine::IDropHandler>(currentOverGo, e);
        e.eligibleForClick = false;
        e.SetPointerPress(nullptr);
        e.rawPointerPress = nullptr;
        e.pointerClick = nullptr;
        // The end of the drag follows the drop, and both read the dragging flag, so it is reset
        // after them.
        if (e.pointerDrag && e.dragging)
            ExecuteEvents::Execute<engine::IEndDragHandler>(e.pointerDrag.get(), e);
        e.dragging = false;
        e.pointerDrag = nullptr;
        // A lifted finger leaves what it was over.
        ExecuteEvents::ExecuteHierarchy<engine::IPointerExitHandler>(e.pointerEnter.get(), e);
        e.pointerEnter = nullptr;
    }
}

// Hover and scrolling follow the left button's data; the right and middle buttons get press and
// drag handling. Each button's press runs before its drag so that the drag sees the new drag
// target.
void CustomInputModule::ProcessMouseEvent() {
    MouseState& mouse = GetMousePointerEventData();
    m_CurrentFocusedGameObject = mouse.left.data->pointerCurrentRaycast.gameObject;
    ProcessMousePress(mouse.left);
    ProcessMove(*mouse.left.data);
    ProcessDrag(*mouse.left.data);
    ProcessMousePress(mouse.right);
    ProcessDrag(*mouse.right.data);
    ProcessMousePress(mouse.middle);
    ProcessDrag(*mouse.middle.data);
    PointerEventData& left = *mouse.left.data;
    // The tolerance applies to the squared length: a scroll of 0.0005 squares to 0.00000025 and is
    // ignored.
    if (!Zero(left.scrollDelta.sqrMagnitude())) {
        GameObject* handler = ExecuteEvents::GetEventHandler<engine::IScrollHandler>(
            left.pointerCurrentRaycast.gameObject.get());
        ExecuteEvents::ExecuteHierarchy<engine::IScrollHandler>(handler, left);
    }
}

// The release runs as for a touch, except that the mouse remains over the UI afterwards, so there
// is no unconditional exit.
void CustomInputModule::ProcessMousePress(ButtonState& button) {
    PointerEventData& e = *button.data;
    GameObject* currentOverGo = e.pointerCurrentRaycast.gameObject.get();
    if (button.PressedThisFrame()) {
        Press(e, currentOverGo);
        m_InputPointerEvent = &e;
    }
    if (button.ReleasedThisFrame()) {
        ExecuteEvents::Execute<engine::IPointerUpHandler>(e.pointerPress(), e);
        GameObject* clickHandler =
            ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(currentOverGo);
        if (e.pointerClick && e.pointerClick.get() == clickHandler && e.eligibleForClick)
            ExecuteEvents::Execute<engine::IPointerClickHandler>(e.pointerClick.get(), e);
        else if (e.pointerDrag && e.dragging)
            ExecuteEvents::ExecuteHierarchy<engine::IDropHandler>(currentOverGo, e);
        e.eligibleForClick = false;
        e.SetPointerPress(nullptr);
        e.rawPointerPress = nullptr;
        e.pointerClick = nullptr;
        if (e.pointerDrag && e.dragging)
            ExecuteEvents::Execute<engine::IEndDragHandler>(e.pointerDrag.get(), e);
        e.dragging = false;
        e.pointerDrag = nullptr;
        // If the object under the pointer is not the one last entered, the first call leaves
        // everything and the second enters the current object afresh.
        if (currentOverGo != e.pointerEnter.get()) {
            HandlePointerExitAndEnter(e, nullptr);
            HandlePointerExitAndEnter(e, currentOverGo);
        }
        // The pointer stays set after a release, unlike for touches. Its drag target is null by
        // now, so a focus loss sends nothing for it.
        m_InputPointerEvent = &e;
    }
}

bool CustomInputModule::SendUpdateEventToSelectedObject() {
    engine::EventSystem* es = eventSystem();
    if (!es || !es->currentSelectedGameObject()) return false;
    engine::BaseEventData data(es);
    ExecuteEvents::Execute<engine::IUpdateSelectedHandler>(es->currentSelectedGameObject(), data);
    return data.used();
}

// On the frame a direction button goes down, a partial axis value becomes a full step: 0.3 turns
// into 1, while 0 stays 0. On later frames the raw value passes through.
engine::Vector2 CustomInputModule::GetRawMoveVector() const {
    engine::Vector2 move{Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis)};
    if (Input::GetButtonDown(m_HorizontalAxis))
        move.x = move.x < 0 ? -1.0f : move.x > 0 ? 1.0f : 0.0f;
    if (Input::GetButtonDown(m_VerticalAxis))
        move.y = move.y < 0 ? -1.0f : move.y > 0 ? 1.0f : 0.0f;
    return move;
}

bool CustomInputModule::SendMoveEventToSelectedObject() {
    const float time = Unscaled();
    const engine::Vector2 movement = GetRawMoveVector();
    // Returning to rest resets the count, so the next push moves without waiting, even in the same
    // direction as before.
    if (Zero(movement.x) && Zero(movement.y)) {
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    // A positive dot product means less than 90 degrees apart. Right (1, 0) followed by up (0, 1)
    // gives 0 and counts as a new direction.
    const bool similar = engine::Vector2::Dot(movement, m_LastMoveVector) > 0;
    // A new direction moves at once; a held one waits the repeat delay, then repeats.
    if (similar && m_ConsecutiveMoveCount == 1) {
        if (time <= m_PrevActionTime + m_RepeatDelay) return false;
    } else if (similar && m_ConsecutiveMoveCount > 1) {
        // With the default settings, a direction held from 10.0 seconds moves at once, again just
        // after 10.5, and then at gaps of a little over 0.1. A rate of zero or less removes this
        // wait.
        const float rate = m_InputActionsPerSecond > 0 ? 1.0f / m_InputActionsPerSecond : 0.0f;
        if (time <= m_PrevActionTime + rate) return false;
    }
    engine::EventSystem* es = eventSystem();
    engine::AxisEventData axis(es);
    axis.moveVector = movement;
    axis.moveDir = DetermineMoveDirection(movement.x, movement.y, 0.6f);
    if (axis.moveDir != engine::MoveDirection::None) {
        if (es) ExecuteEvents::Execute<engine::IMoveHandler>(es->currentSelectedGameObject(), axis);
        // A new direction restarts the count, so the increment leaves it at 1 and the longer
        // repeat delay applies next.
        if (!similar) m_ConsecutiveMoveCount = 0;
        ++m_ConsecutiveMoveCount;
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    } else {
        m_ConsecutiveMoveCount = 0;
    }
    return axis.used();
}

// Submit and cancel share one event object, so the result is true if either handler used it. Both
// are sent when both buttons go down in the same frame.
bool CustomInputModule::SendSubmitEventToSelectedObject() {
    engine::EventSystem* es = eventSystem();
    if (!es || !es->currentSelectedGameObject()) return false;
    engine::BaseEventData data(es);
    if (Input::GetButtonDown(m_SubmitButton))
        ExecuteEvents::Execute<engine::ISubmitHandler>(es->currentSelectedGameObject(), data);
    if (Input::GetButtonDown(m_CancelButton))
        ExecuteEvents::Execute<engine::ICancelHandler>(es->currentSelectedGameObject(), data);
    return data.used();
}

}  // namespace corva::ui
