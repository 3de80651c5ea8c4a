#pragma once
// Attaching callbacks to an object's event trigger by trigger type (0..16), with click and
// double-click shortcuts. A type gets one entry per trigger; listeners accumulate unless
// clearAll. The double-click state is shared by the whole process and runs on scaled game
// time. Main thread only.

#include <functional>

#include "engine/math/vector.h"
#include "engine/ui/event_trigger.h"

namespace lua {
class Module;
}

namespace corva::ui {

using EventAction = std::function<void(engine::BaseEventData&)>;

class EventTriggerListener {
  public:
    // Game time of the last click that did not complete a double click; -10000: none yet.
    static inline float lastTime = -10000;
    static inline engine::Vector2 lastPos;

    // The object's trigger, added when it has none.
    static engine::EventTrigger* Get(engine::GameObject* go);
    static void Del(engine::GameObject* go);
    static void AddEvent(engine::GameObject* go, int type, EventAction action, bool clearAll);
    static void AddEventEx(engine::EventTrigger* trigger, int type, EventAction action,
                           bool clearAll);
    // Removes every listener equal to `action` from the entries of that type. Like every
    // operation here it goes through Get, so it adds a trigger to an object without one.
    static void RemoveEvent(engine::GameObject* go, int type, const EventAction& action);
    // Empties every entry; the entries stay.
    static void RemoveAllEvent(engine::GameObject* go);
    static void AddClickEvent(engine::GameObject* go, EventAction action);
    static void AddDoubleClickEvent(engine::GameObject* go, EventAction action);

    // Two actions are the same when they wrap the same script function (or are the same
    // plain function pointer).
    static bool SameAction(const EventAction& a, const EventAction& b);

    static void Bind(lua::Module& m);
};

}  // namespace corva::ui
