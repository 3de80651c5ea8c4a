#include "engine/ui/event_trigger.h"

namespace engine {

EventTrigger::Entry& EventTrigger::AddEntry(EventTriggerType id) {
    triggers.push_back(std::make_unique<Entry>());
    triggers.back()->eventID = id;
    return *triggers.back();
}

void EventTrigger::Execute(EventTriggerType id, BaseEventData& data) {
    // Listeners may add entries; walk by index over the entries there were.
    const size_t n = triggers.size();
    for (size_t i = 0; i < n && i < triggers.size(); ++i)
        if (triggers[i]->eventID == id) triggers[i]->callback.Invoke(data);
}

}  // namespace engine
