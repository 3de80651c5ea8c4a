#pragma once
// Plain values out of the social SDK's result records, for the scripts.

#include <optional>
#include <string>

#include "engine/device/social.h"

namespace lua {
class Module;
}

namespace corva {

struct FacebookHelper {
    using Result = engine::device::SocialLoginResult;
    // True when there is no result.
    static bool GetFacebookResultCancelled(const Result* result);
    // Null when there is no result or the text is null or empty.
    static std::optional<std::string> GetFacebookResultError(const Result* result);
    static std::optional<std::string> GetFacebookResultRawResult(const Result* result);
    // Null without a result, with an error, or without a token or its user id.
    static std::optional<std::string> GetFacebookResultUserId(const Result* result);
    // Also binds the result record ("SocialLoginResult") the scripts receive from the SDK.
    static void Bind(lua::Module& m);
};

}  // namespace corva
