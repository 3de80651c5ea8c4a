/*
 * Runs the enabled switch of a component and keeps its named routines and message handlers. When
 * the object is active, SetEnabled calls the life-cycle steps at once; otherwise it only stores
 * the flag, and GameObject's activation code catches up through the shared awoken_ and
 * onEnableCalled_ flags. Routines go to the common detail::Routines runner with this component as
 * their host.
 */
#include "engine/scene/component.h"

#include "engine/core/log.h"

#include "engine/scene/game_object.h"
#include "engine/scene/routine_runner.h"
#include "engine/scene/scene.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

bool Component::isActiveAndEnabled() const {
    return alive() && enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!gameObject_ || !gameObject_->activeInHierarchy() || destroying_) return;
    if (enabled) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        // Both flags are read again because Awake may itself call SetEnabled: after a switch off
        // OnEnable must not run, and after off and on again the nested call has already run it.
        if (!onEnableCalled_ && enabled_) {
            onEnableCalled_ = true;
            OnEnable();
        }
    } else if (onEnableCalled_) {
        onEnableCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return detail::Routines::Get().Start(this, std::move(routine), {});
}

RoutineHandle Component::StartRoutine(std::string_view method, std::any arg) {
    // The factory stored under the name builds a fresh Routine from arg; the name goes along to
    // the runner so that the routine can be stopped by it.
    auto it = routines_.find(std::string(method));
    if (it == routines_.end()) {
        Log::Error("Coroutine '" + std::string(method) +
                   "' couldn't be started: no such method on " + std::string(TypeName()));
        return {};
    }
    return detail::Routines::Get().Start(this, it->second(arg), std::string(method));
}

void Component::StopRoutine(RoutineHandle handle) {
    detail::Routines::Get().Stop(this, handle);
}
void Component::StopRoutine(std::string_view method) {
    detail::Routines::Get().Stop(this, method);
}
void Component::StopRoutine(const Routine& routine) {
    detail::Routines::Get().StopSerial(this, routine.serial());
}
void Component::StopAllRoutines() {
    detail::Routines::Get().StopAll(this);
}

void Component::RegisterRoutine(std::string name, RoutineFactory factory) {
    // Registering a name again replaces the earlier factory.
    routines_[std::move(name)] = std::move(factory);
}

void Component::RegisterMessage(std::string name, MessageHandler handler) {
    messages_[std::move(name)] = std::move(handler);
}

bool Component::HandleMessage(const std::string& name, const std::string& arg) {
    auto it = messages_.find(name);
    if (it == messages_.end()) return false;
    it->second(arg);
    return true;
}

}  // namespace engine
