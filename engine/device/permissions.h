#pragma once
// The phone's runtime permissions: the state of each permission, requests answered later
// on the main thread, and the app's page of the system settings. A desktop grants
// everything and has no settings page.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/service.h"

namespace engine::device {

// Denied: refused for good (only the settings page can change it). ShouldAsk: not granted
// yet, a request may be shown.
enum class PermissionState { Granted = 0, Denied = 1, ShouldAsk = 2 };

class PermissionService : public Service<PermissionService> {
  public:
    using Answer = std::function<void(const std::vector<PermissionState>&)>;
    virtual ~PermissionService() = default;
    virtual PermissionState Check(std::string_view permission) = 0;
    // The answer holds one state per asked permission, in order; main thread.
    virtual void Request(const std::vector<std::string>& permissions, Answer answer) = 0;
    virtual void OpenSettings() = 0;

    static std::shared_ptr<PermissionService> MakeDesktop();
};

}  // namespace engine::device
