#pragma once
// The sign-in component of the phone's account service: a configuration and a sign-in
// task that completes on whatever thread the component reports from.

#include <memory>
#include <optional>
#include <string>

#include "engine/device/service.h"
#include "engine/device/task.h"

namespace engine::device {

struct GoogleSignInConfiguration {
    std::string webClientId;
    bool useGameSignIn = false;
    bool requestIdToken = false;
    bool requestEmail = false;
};

struct GoogleSignInUser {
    std::string idToken;
    std::string email;
};

class GoogleSignInService : public Service<GoogleSignInService> {
  public:
    virtual ~GoogleSignInService() = default;
    virtual std::optional<GoogleSignInConfiguration> configuration() = 0;
    virtual void SetConfiguration(const GoogleSignInConfiguration& configuration) = 0;
    virtual std::shared_ptr<Task<GoogleSignInUser>> SignIn() = 0;

    static std::shared_ptr<GoogleSignInService> MakeDesktop();
};

}  // namespace engine::device
