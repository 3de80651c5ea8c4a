#pragma once
// Social login and app events: SDK start, activation, login with read permissions, app
// events and the advertiser-id switch. Completions may come on any thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/service.h"

namespace engine::device {

struct SocialAccessToken {
    std::string tokenString;
    std::optional<std::string> userId;
};

// What a login (or another SDK request) reports.
struct SocialLoginResult {
    bool cancelled = false;
    std::optional<std::string> error;
    std::optional<std::string> rawResult;
    std::shared_ptr<SocialAccessToken> accessToken;
};

class SocialService : public Service<SocialService> {
  public:
    using LoginCallback = std::function<void(std::shared_ptr<const SocialLoginResult>)>;
    virtual ~SocialService() = default;
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual bool IsInitialized() = 0;
    virtual void ActivateApp() = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          LoginCallback callback) = 0;
    virtual void LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                             const std::map<std::string, std::string>& parameters) = 0;
    virtual void SetAdvertiserIdCollectionEnabled(bool enabled) = 0;

    static std::shared_ptr<SocialService> MakeDesktop();
};

}  // namespace engine::device
