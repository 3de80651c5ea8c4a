#pragma once
// A script function as an event-trigger listener. Listeners made from one script function
// compare equal, so a script can remove what it added.

#include "engine/ui/event_data.h"
#include "lua/value.h"

namespace corva::ui {

struct ScriptAction {
    lua::Function<void(engine::BaseEventData*)> fn;
    void operator()(engine::BaseEventData& data) const {
        if (fn) fn(&data);
    }
    friend bool operator==(const ScriptAction& a, const ScriptAction& b) {
        return static_cast<const lua::Value&>(a.fn) == static_cast<const lua::Value&>(b.fn);
    }
};

}  // namespace corva::ui
