/*
 * Adds and removes callbacks on an object's engine event trigger. Calls that take an object find
 * or create its trigger through Get, and additions end up in AddEventEx, which reuses the entry
 * for a type or creates one. Removal relies on SameAction, since std::function has no equality of
 * its own. The double-click shortcut is an ordinary click listener that filters clicks through the
 * shared lastTime and lastPos.
 */
#include "client/ui/event_trigger_listener.h"

#include <stdexcept>
#include <string>

#include "client/ui/script_action.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"

namespace corva::ui {

namespace {

// The range is checked before the cast, so an out-of-range number from a caller throws instead of
// becoming an invalid enum value.
engine::EventTriggerType TypeOf(int type) {
    if (type < 0 || type > 16)
        throw std::invalid_argument("unknown event trigger type " + std::to_string(type));
    return static_cast<engine::EventTriggerType>(type);
}

}  // namespace

engine::EventTrigger* EventTriggerListener::Get(engine::GameObject* go) {
    if (!go) throw std::invalid_argument("EventTriggerListener: no object");
    return go->GetOrAddComponent<engine::EventTrigger>();
}

// This destroys the whole trigger component, including listeners that other code added to it. A
// null object or one without a trigger is left alone.
void EventTriggerListener::Del(engine::GameObject* go) {
    if (!go) return;
    if (auto* t = go->GetComponent<engine::EventTrigger>()) engine::Destroy(t);
}

void EventTriggerListener::AddEvent(engine::GameObject* go, int type, EventAction action,
                                    bool clearAll) {
    AddEventEx(Get(go), type, std::move(action), clearAll);
}

void EventTriggerListener::AddEventEx(engine::EventTrigger* trigger, int type, EventAction action,
                                      bool clearAll) {
    if (!trigger) throw std::invalid_argument("EventTriggerListener: no trigger");
    const engine::EventTriggerType id = TypeOf(type);
    for (auto& entry : trigger->triggers) {
        if (entry->eventID != id) continue;
        if (clearAll) entry->callback.RemoveAllListeners();
        entry->callback.AddListener(std::move(action));
        // The action has been moved from, so the search must end at the first matching entry.
        return;
    }
    trigger->AddEntry(id).callback.AddListener(std::move(action));
}

void EventTriggerListener::RemoveEvent(engine::GameObject* go, int type,
                                       const EventAction& action) {
    engine::EventTrigger* trigger = Get(go);
    const engine::EventTriggerType id = TypeOf(type);
    // Unlike AddEventEx, this does not stop at the first match, so a trigger with several entries
    // of the type is covered too.
    for (auto& entry : trigger->triggers)
        if (entry->eventID == id)
            entry->callback.RemoveListenersIf(
                [&](const EventAction& a) { return SameAction(a, action); });
}

void EventTriggerListener::RemoveAllEvent(engine::GameObject* go) {
    for (auto& entry : Get(go)->triggers) entry->callback.RemoveAllListeners();
}

void EventTriggerListener::AddClickEvent(engine::GameObject* go, EventAction action) {
    AddEvent(go, 4, std::move(action), false);
}

void EventTriggerListener::AddDoubleClickEvent(engine::GameObject* go, EventAction action) {
    AddEvent(
        go, 4,
        [action = std::move(action)](engine::BaseEventData& data) {
            const auto now = static_cast<float>(engine::Time::time);
            auto* pointer = dynamic_cast<engine::PointerEventData*>(&data);
            const engine::Vector2 pos = pointer ? pointer->position : engine::Vector2{};
            // Clicks at 5.0 and 5.15 seconds in the same spot run the action on the second. That
            // click leaves lastTime at 5.0, so one at 5.3 is 0.3 away and starts a new pair.
            if (lastTime != -10000 && now - lastTime <= 0.2f &&
                engine::Vector2::Distance(lastPos, pos) <= 0.1f) {
                if (action) action(data);
                return;
            }
            lastTime = now;
            lastPos = pos;
        },
        false);
}

bool EventTriggerListener::SameAction(const EventAction& a, const EventAction& b) {
    // An empty action equals another empty one and nothing else.
    if (!a || !b) return !a && !b;
    if (const auto* sa = a.target<ScriptAction>())
        if (const auto* sb = b.target<ScriptAction>()) return *sa == *sb;
    using Plain = void (*)(engine::BaseEventData&);
    if (const auto* pa = a.target<Plain>())
        if (const auto* pb = b.target<Plain>()) return *pa == *pb;
    // Other callables, such as capturing lambdas, never compare equal. RemoveEvent therefore
    // cannot find the wrapper made by AddDoubleClickEvent; RemoveAllEvent or clearAll does remove
    // it.
    return false;
}

}  // namespace corva::ui
