/*
 * Sets up and switches a trigger box while keeping no state of its own: collider and listener sit
 * in references the caller holds. Enable fills them, Disable turns them off for a later Enable to
 * reuse, and Dispatch sends a listener key to one of three callbacks.
 */
#include "client/units/agent_trigger.h"

#include "engine/scene/game_object.h"

namespace corva {

void AgentTrigger::Enable(engine::GameObject* holder, engine::Ref<engine::BoxCollider>& collider,
                          engine::Ref<CollisionListener>& listener,
                          CollisionListener::Callback onKey) {
    if (!holder) return;
    if (!collider) {
        collider = holder->GetOrAddComponent<engine::BoxCollider>();
        holder->GetOrAddComponent<engine::Rigidbody>()->useGravity = false;
        collider->isTrigger = true;
        listener = holder->GetOrAddComponent<CollisionListener>();
        // Registered once, together with the box; an `onKey` passed while the collider is already
        // set is not used.
        listener->RegCollisionEvent(std::move(onKey));
    }
    collider->SetEnabled(true);
    if (listener) listener->SetEnabled(true);
}

void AgentTrigger::Disable(engine::BoxCollider* collider, CollisionListener* listener) {
    if (collider) collider->SetEnabled(false);
    if (listener) listener->SetEnabled(false);
}

void AgentTrigger::Dispatch(int mask, const std::string& key, engine::GameObject* other,
                            const Call& enter, const Call& stay, const Call& exit) {
    if (!other) return;
    // Shifting by a value outside 0 to 31 is undefined, so the range is tested first. Layer 3
    // gives 8 and passes mask 12; layer 4 gives 16 and does not.
    const int layer = other->layer();
    // Any set bit counts, layer 31 (the sign bit) too.
    if (layer < 0 || layer > 31 || (mask & static_cast<int>(1u << layer)) == 0) return;
    const Call* cb = nullptr;
    if (key == "TriggerEnter")
        cb = &enter;
    else if (key == "TriggerStay")
        cb = &stay;
    else if (key == "TriggerExit")
        cb = &exit;
    if (cb && *cb) (*cb)(other);
}

}  // namespace corva
