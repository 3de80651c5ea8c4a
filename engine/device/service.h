#pragma once
// One process-wide slot per phone service: the desktop implementation unless a test or a
// platform build installs another. Set and Get on the main thread.

#include <memory>

namespace engine::device {

template <class I>
class Service {
  public:
    // The installed implementation, the desktop one when none is.
    static I& Get() {
        std::shared_ptr<I>& slot = Slot();
        if (!slot) slot = I::MakeDesktop();
        return *slot;
    }
    static std::shared_ptr<I> Shared() {
        Get();
        return Slot();
    }
    // Null goes back to the desktop implementation.
    static void Set(std::shared_ptr<I> service) { Slot() = std::move(service); }

  protected:
    Service() = default;

  private:
    static std::shared_ptr<I>& Slot() {
        static std::shared_ptr<I> slot;
        return slot;
    }
};

}  // namespace engine::device
