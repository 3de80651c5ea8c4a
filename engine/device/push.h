/*
 * Plain value types and an abstract service, reached through the per-type slot in Service. One-off
 * operations hand back a Task to poll or continue, while the token and messages arrive through
 * handlers the caller installs. Parts a message may lack are empty optionals, so test
 * notification, and then its android part, before reading them.
 */
#pragma once
// Push messages: the SDK's dependency check, notification permission, the registration
// token and incoming messages. Token and message handlers may be called on any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/device/service.h"
#include "engine/device/task.h"

namespace engine::device {

enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};
std::string_view DependencyStatusName(DependencyStatus status);

struct PushAndroidNotification {
    std::string icon;
    std::string channelId;
};
struct PushNotification {
    std::string title;
    std::string body;
    std::optional<PushAndroidNotification> android;
};
struct PushMessage {
    std::optional<PushNotification> notification;
    std::string from;
    std::string link;
    // A list of pairs, so order is kept and a key can occur twice; finding one takes a scan.
    std::vector<std::pair<std::string, std::string>> data;
};

class PushService : public Service<PushService> {
  public:
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const PushMessage&)>;
    virtual ~PushService() = default;
    virtual std::shared_ptr<Task<DependencyStatus>> CheckAndFixDependencies() = 0;
    virtual void SetTokenRegistrationOnInitEnabled(bool enabled) = 0;
    // Null removes the handler.
    virtual void SetTokenHandler(TokenHandler handler) = 0;
    virtual void SetMessageHandler(MessageHandler handler) = 0;
    virtual std::shared_ptr<Task<Unit>> RequestPermission() = 0;
    virtual std::shared_ptr<Task<std::string>> GetToken() = 0;

    // Service::Get calls this by name when its slot is empty and dereferences the result, so it
    // must not return null.
    static std::shared_ptr<PushService> MakeDesktop();
};

}  // namespace engine::device
