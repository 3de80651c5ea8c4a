#pragma once
// The one slot behind a service's script-visible accessor (GetInstance and the like): the
// service is made on first use and lives until quit or until ResetCoreState() drops every
// slot made, newest first. Main thread only.

#include <memory>
#include <utility>

#include "engine/core/main_thread.h"

namespace corva {

namespace service_slot_detail {
// Remembers a slot that holds a service, so a process reset can drop it.
void Track(void* slot, void (*drop)(void*));
void Untrack(void* slot);
}  // namespace service_slot_detail

// Drops every service a slot holds, newest first.
void DropAllServices();

template <class T>
class ServiceSlot {
  public:
    ServiceSlot() = default;
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;
    // Slots are static: at exit the list of slots may already be gone, so no untracking.
    ~ServiceSlot() = default;

    // The service; `make()` (returning std::unique_ptr<T> or a derived one) makes it when
    // the slot is empty.
    template <class Make>
    T* Get(Make&& make) {
        engine::MainThread::Assert();
        if (!instance_) {
            instance_ = std::forward<Make>(make)();
            service_slot_detail::Track(this, &DropSlot);
        }
        return instance_.get();
    }
    T* Get() {
        return Get([] { return std::unique_ptr<T>(new T()); });
    }
    // The service when made, null otherwise.
    T* Peek() const { return instance_.get(); }
    void Reset() {
        service_slot_detail::Untrack(this);
        // Emptied before the service goes, so its destructor sees the slot empty.
        std::unique_ptr<T> old = std::move(instance_);
    }

  private:
    static void DropSlot(void* self) { static_cast<ServiceSlot*>(self)->Reset(); }
    std::unique_ptr<T> instance_;
};

}  // namespace corva
