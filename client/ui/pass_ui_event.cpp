/*
 * The public pass methods all funnel into Pass, each with its own event number. Pass asks Receiver
 * for an object other than the front one, then remembers and delivers a press, while an up or
 * click is delivered only to an object whose press was remembered. Release ends the remembered
 * presses when an up finds no such object. The state between calls is pointerDownBtnList, so a
 * press has to be passed before its up or click.
 */
#include "client/ui/pass_ui_event.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/execute_events.h"

namespace corva::ui {

namespace {
constexpr int kDown = 2, kUp = 3, kClick = 4, kDrag = 5, kBeginDrag = 13, kEndDrag = 14;
}  // namespace

PassUIEvent* PassUIEvent::Instance() {
    static PassUIEvent instance;
    return &instance;
}

void PassUIEvent::Prune() {
    std::erase_if(pointerDownBtnList, [](const engine::Ref<engine::GameObject>& r) { return !r; });
}

// Skips empty hits and every hit on the front object, so an event is not handed straight back to
// it. Null when there is no current event system or nothing else was hit.
engine::GameObject* PassUIEvent::Receiver(engine::PointerEventData& data) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return nullptr;
    std::vector<engine::RaycastResult> results;
    es->RaycastAll(data, results);
    engine::GameObject* front = data.pointerCurrentRaycast.gameObject.get();
    for (const auto& r : results)
        if (r.gameObject && r.gameObject.get() != front) return r.gameObject.get();
    return nullptr;
}

bool PassUIEvent::Remembered(const engine::GameObject* go) {
    Prune();
    return std::any_of(pointerDownBtnList.begin(), pointerDownBtnList.end(),
                       [go](const auto& r) { return r.get() == go; });
}

// True does not mean that the receiver had a handler for the event: the result of Execute only
// decides whether onFirstExecute runs.
bool PassUIEvent::Deliver(engine::GameObject* receiver, engine::PointerEventData& data, int type) {
    using engine::ExecuteEvents;
    bool handled = false;
    switch (type) {
        case kDown:
            handled = ExecuteEvents::Execute<engine::IPointerDownHandler>(receiver, data);
            break;
        case kUp:
            handled = ExecuteEvents::Execute<engine::IPointerUpHandler>(receiver, data);
            break;
        case kClick:
            handled = ExecuteEvents::Execute<engine::IPointerClickHandler>(receiver, data);
            break;
        default:
            break;
    }
    if (handled && onFirstExecute) {
        try {
            onFirstExecute(type);
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string("PassUIEvent.onFirstExecute: ") + e.what());
        }
    }
    return true;
}

void PassUIEvent::Release(engine::PointerEventData& data, int type) {
    if (type != kUp) return;
    Prune();
    if (pointerDownBtnList.empty()) return;
    // The list is emptied before the first handler runs, so a handler that passes further events
    // can change pointerDownBtnList without upsetting this loop. Each handle is tested again in
    // the loop because an earlier handler may have destroyed its object.
    const auto held = std::move(pointerDownBtnList);
    pointerDownBtnList.clear();
    for (const auto& r : held)
        if (r) engine::ExecuteEvents::Execute<engine::IPointerUpHandler>(r.get(), data);
}

bool PassUIEvent::Pass(engine::PointerEventData* data, int type) {
    if (!data) return false;
    engine::GameObject* receiver = Receiver(*data);
    if (!receiver) {
        Release(*data, type);
        return false;
    }
    switch (type) {
        case kDown:
            if (!Remembered(receiver)) pointerDownBtnList.push_back(receiver);
            return Deliver(receiver, *data, type);
        case kClick:
        case kUp:
            // A delivered up leaves the entry in the list, so a click that follows it still finds
            // its receiver.
            if (Remembered(receiver)) return Deliver(receiver, *data, type);
            Release(*data, type);
            return true;
        default:
            return true;
    }
}

bool PassUIEvent::PassPointerDownEvent(engine::PointerEventData* d) {
    return Pass(d, kDown);
}
bool PassUIEvent::PassPointerUpEvent(engine::PointerEventData* d) {
    return Pass(d, kUp);
}
bool PassUIEvent::PassClickEvent(engine::PointerEventData* d) {
    return Pass(d, kClick);
}
bool PassUIEvent::PassBeginDragEvent(engine::PointerEventData* d) {
    return Pass(d, kBeginDrag);
}
bool PassUIEvent::PassDragEvent(engine::PointerEventData* d) {
    return Pass(d, kDrag);
}
bool PassUIEvent::PassEndDragEvent(engine::PointerEventData* d) {
    return Pass(d, kEndDrag);
}

}  // namespace corva::ui
