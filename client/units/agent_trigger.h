#pragma once
// The trigger box a navigation agent can carry on its holder: a box trigger on a body without
// gravity with a listener whose keys go to the enter, stay and exit callbacks for objects on
// the agent's collision layers.

#include <string>

#include "client/core/delegate.h"
#include "client/units/physics_relays.h"
#include "engine/physics/physics.h"

namespace engine {
class GameObject;
}

namespace corva {

struct AgentTrigger {
    using Call = Delegate<void(engine::GameObject*)>;

    // Makes the box and listener on the first call (the listener reports to `onKey`); every
    // call enables both.
    static void Enable(engine::GameObject* holder, engine::Ref<engine::BoxCollider>& collider,
                       engine::Ref<CollisionListener>& listener, CollisionListener::Callback onKey);
    static void Disable(engine::BoxCollider* collider, CollisionListener* listener);
    // The callback for the key when the other object's layer is in `mask`.
    static void Dispatch(int mask, const std::string& key, engine::GameObject* other,
                         const Call& enter, const Call& stay, const Call& exit);
};

}  // namespace corva
