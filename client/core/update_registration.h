#pragma once
// The start-up manager's registration of per-frame work: services of every subsystem add
// their update, late-update and fixed-update actions here, and they go unchanged to the
// lists of SchedulerService. Kept in core, below every service; GameManager offers the same
// calls to the scripts.

#include "client/core/delegate.h"
#include "client/core/scheduler_service.h"

namespace corva {

struct UpdateRegistration {
    static void AddUpdateDelegate(const Action& action) { SchedulerService::AddUpdate(action); }
    static void RemoveUpdateDelegate(const Action& action) {
        SchedulerService::RemoveUpdate(action);
    }
    static void AddLateUpdateDelegate(const Action& action) {
        SchedulerService::AddLateUpdate(action);
    }
    static void RemoveLateUpdateDelegate(const Action& action) {
        SchedulerService::RemoveLateUpdate(action);
    }
    static void AddFixedUpdateDelegate(const Action& action) {
        SchedulerService::AddFixedUpdate(action);
    }
    static void RemoveFixedUpdateDelegate(const Action& action) {
        SchedulerService::RemoveFixedUpdate(action);
    }
};

}  // namespace corva
