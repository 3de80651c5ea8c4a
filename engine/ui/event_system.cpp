#include "engine/ui/event_system.h"

namespace engine {

bool EventSystem::IsTypingIntoSelection() {
    EventSystem* es = current();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return false;
    for (auto* field : selected->GetComponents<IMeshTextInput>())
        if (field->isFocused()) return true;
    return false;
}

void EventSystem::OnEnable() {
    sCurrent = this;
}

void EventSystem::OnDisable() {
    if (sCurrent.get() == this) sCurrent.Reset();
}

}  // namespace engine
