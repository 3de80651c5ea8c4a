/*
 * Turns pointer positions into enter, exit and drag events, and keeps what a pointer was doing
 * between frames. A derived module first asks for a touch or mouse record, which refreshes
 * position, delta and raycast in m_PointerData, then passes it to ProcessMove and ProcessDrag.
 * Both work from the stored record, so the refresh has to come first. The enter/exit walk relies
 * on the pointerEnter and hovered values left by the previous walk. Record pointers stay usable
 * until the record is removed or the selection is cleared.
 */
#include "engine/ui/input_module.h"

#include <cmath>

#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/execute_events.h"

namespace engine {

// Looked up on the module's own object at each call; null while the module is on no object, so the
// result has to be tested before it is dereferenced.
EventSystem* BaseInputModule::eventSystem() const {
    return gameObject() ? gameObject()->GetComponent<EventSystem>() : nullptr;
}

RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& candidates) {
    for (const RaycastResult& r : candidates)
        if (r.gameObject) return r;
    return {};
}

MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone) {
    // Squares are compared to spare a root: with the default dead zone, (0.5, 0.3) gives 0.34 <
    // 0.36 and so None. On a tie between the axes the vertical one wins: (0.5, 0.5) is Up.
    if (x * x + y * y < deadZone * deadZone) return MoveDirection::None;
    if (std::abs(x) > std::abs(y)) return x > 0 ? MoveDirection::Right : MoveDirection::Left;
    return y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

namespace {
bool Hovers(const PointerEventData& e, const GameObject* go) {
    for (const auto& h : e.hovered)
        if (h.get() == go) return true;
    return false;
}
}  // namespace

// Moving from A/B/C to A/D finds A as the shared ancestor, exits C and then B, and enters D; A
// gets no event.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& e, GameObject* newEnter) {
    if (!newEnter || !e.pointerEnter) {
        // Walks a copy, since an exit handler may change e.hovered while the loop runs. With no
        // old or no new target there is no shared ancestor to spare, so the whole list exits.
        for (const Ref<GameObject>& h : std::vector<Ref<GameObject>>(e.hovered))
            if (h) ExecuteEvents::Execute<IPointerExitHandler>(h.get(), e);
        e.hovered.clear();
        if (!newEnter) {
            e.pointerEnter = nullptr;
            return;
        }
    }
    if (e.pointerEnter.get() == newEnter && newEnter) return;
    // The nearest object above (or at) the old enter that also holds the new one.
    Transform* common = nullptr;
    if (e.pointerEnter)
        for (Transform* t = e.pointerEnter->transform(); t && !common; t = t->parent())
            if (newEnter->transform()->IsChildOf(t)) common = t;
    if (e.pointerEnter) {
        for (Transform* t = e.pointerEnter->transform(); t && t != common; t = t->parent()) {
            ExecuteEvents::Execute<IPointerExitHandler>(t->gameObject(), e);
            // Dropped from the list right after its exit, so a later full exit doesn't send it a
            // second one; empty references go too.
            std::erase_if(e.hovered, [t](const Ref<GameObject>& h) {
                return !h || h.get() == t->gameObject();
            });
        }
    }
    // Set before the enter events, so a handler that reads pointerEnter sees the new target.
    e.pointerEnter = newEnter;
    for (Transform* t = newEnter->transform(); t && t != common; t = t->parent()) {
        ExecuteEvents::Execute<IPointerEnterHandler>(t->gameObject(), e);
        if (!Hovers(e, t->gameObject())) e.hovered.push_back(t->gameObject());
    }
}

bool PointerInputModule::IsPointerOverGameObject(int pointerId) {
    PointerEventData* d = GetLastPointerEventData(pointerId);
    return d && d->pointerEnter;
}

PointerEventData* PointerInputModule::GetLastPointerEventData(int id) {
    auto it = m_PointerData.find(id);
    return it == m_PointerData.end() ? nullptr : it->second.get();
}

// Records sit behind unique_ptr, so adding one to the map leaves pointers to the others valid.
PointerEventData* PointerInputModule::GetPointerData(int id, bool create, bool& created) {
    created = false;
    auto it = m_PointerData.find(id);
    if (it != m_PointerData.end()) return it->second.get();
    if (!create) return nullptr;
    auto data = std::make_unique<PointerEventData>(eventSystem());
    data->pointerId = id;
    created = true;
    return (m_PointerData[id] = std::move(data)).get();
}

void PointerInputModule::RemovePointerData(int id) {
    m_PointerData.erase(id);
}

PointerEventData* PointerInputModule::GetTouchPointerEventData(const Touch& touch, bool& pressed,
                                                               bool& released) {
    bool created = false;
    PointerEventData* d = GetPointerData(touch.fingerId, true, created);
    d->Reset();
    // A touch with no record yet counts as pressed even if its phase is already past Began.
    pressed = created || touch.phase == TouchPhase::Began;
    released = touch.phase == TouchPhase::Canceled || touch.phase == TouchPhase::Ended;
    if (created) d->position = touch.position;
    // Needs the old position, so it comes before the overwrite: from (100, 50) to (104, 50) gives
    // (4, 0).
    d->delta = pressed ? Vector2::zero() : touch.position - d->position;
    d->position = touch.position;
    d->button = PointerEventData::InputButton::Left;
    // A cancelled touch reports released with nothing under it, so the raycast offers no target
    // for that release.
    if (touch.phase == TouchPhase::Canceled) {
        d->pointerCurrentRaycast.Clear();
    } else if (EventSystem* es = eventSystem()) {
        es->RaycastAll(*d, m_RaycastResultCache);
        d->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
        m_RaycastResultCache.clear();
    }
    return d;
}

namespace {
PointerEventData::FramePressState StateOf(int button) {
    const bool down = Input::GetMouseButtonDown(button);
    const bool up = Input::GetMouseButtonUp(button);
    // Tested first: a press and release within one frame would otherwise be reported as a press
    // alone.
    if (down && up) return PointerEventData::FramePressState::PressedAndReleased;
    if (down) return PointerEventData::FramePressState::Pressed;
    if (up) return PointerEventData::FramePressState::Released;
    return PointerEventData::FramePressState::NotChanged;
}
}  // namespace

PointerInputModule::MouseState& PointerInputModule::GetMousePointerEventData() {
    bool created = false;
    PointerEventData* left = GetPointerData(kMouseLeftId, true, created);
    left->Reset();
    const Vector2 pos = Input::mousePosition();
    // A new record starts at the current position, which makes its first delta zero rather than a
    // jump from the default position.
    if (created) left->position = pos;
    left->delta = pos - left->position;
    left->position = pos;
    left->scrollDelta = Input::mouseScrollDelta();
    left->button = PointerEventData::InputButton::Left;
    if (EventSystem* es = eventSystem()) {
        es->RaycastAll(*left, m_RaycastResultCache);
        left->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
        m_RaycastResultCache.clear();
    }
    // The other buttons reuse the left record's raycast and target instead of casting again. The
    // hovered list stays with the left record.
    auto copyInto = [&](int id, PointerEventData::InputButton b) {
        bool c = false;
        PointerEventData* d = GetPointerData(id, true, c);
        d->Reset();
        d->position = left->position;
        d->delta = left->delta;
        d->scrollDelta = left->scrollDelta;
        d->pointerCurrentRaycast = left->pointerCurrentRaycast;
        d->pointerEnter = left->pointerEnter;
        d->button = b;
        return d;
    };
    PointerEventData* right = copyInto(kMouseRightId, PointerEventData::InputButton::Right);
    PointerEventData* middle = copyInto(kMouseMiddleId, PointerEventData::InputButton::Middle);
    m_MouseState.left = {left, StateOf(0)};
    m_MouseState.right = {right, StateOf(1)};
    m_MouseState.middle = {middle, StateOf(2)};
    return m_MouseState;
}

void PointerInputModule::ProcessMove(PointerEventData& e) {
    // A raycast that hit nothing passes null, which exits everything still hovered.
    HandlePointerExitAndEnter(e, e.pointerCurrentRaycast.gameObject.get());
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold,
                                         bool useDragThreshold) {
    if (!useDragThreshold) return true;
    // Reaching the threshold exactly is enough: a move of (6, 8) against 10 gives 100 >= 100.
    return (pressPos - currentPos).sqrMagnitude() >= threshold * threshold;
}

void PointerInputModule::ProcessDrag(PointerEventData& e) {
    if (!e.pointerDrag) return;
    // A still pointer can't begin a drag, but a running drag goes on getting drag events while the
    // pointer rests.
    if (!e.IsPointerMoving() && !e.dragging) return;
    EventSystem* es = eventSystem();
    const float threshold = es ? static_cast<float>(es->pixelDragThreshold) : 10.0f;
    if (!e.dragging &&
        ShouldStartDrag(e.pressPosition, e.position, threshold, e.useDragThreshold)) {
        ExecuteEvents::Execute<IBeginDragHandler>(e.pointerDrag.get(), e);
        e.dragging = true;
    }
    if (e.dragging) {
        // Once a drag starts, the press no longer leads to a click.
        if (e.pointerPress() != e.pointerDrag.get()) {
            // The pressed object gets its up event before the press is forgotten. When it is also
            // the drag target, this block is skipped and the press is kept.
            ExecuteEvents::Execute<IPointerUpHandler>(e.pointerPress(), e);
            e.eligibleForClick = false;
            e.SetPointerPress(nullptr);
            e.rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute<IDragHandler>(e.pointerDrag.get(), e);
    }
}

void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo,
                                                    BaseEventData& data) {
    EventSystem* es = eventSystem();
    if (!es) return;
    // The selection is compared with the object that handles selecting, which may differ from the
    // one under the pointer.
    GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (handler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, data);
}

void PointerInputModule::ClearSelection() {
    BaseEventData data(eventSystem());
    // Exits are sent while the records still hold their hovered lists; clearing the map first
    // would leave those objects without one. Pointers to the records, those in m_MouseState
    // included, end with the clear.
    for (auto& [id, d] : m_PointerData) HandlePointerExitAndEnter(*d, nullptr);
    m_PointerData.clear();
    if (EventSystem* es = eventSystem()) es->SetSelectedGameObject(nullptr, data);
}

}  // namespace engine
