/*
 * Gives scripts null-tolerant access to a social login result. The getters take a raw pointer that
 * may be null, and the text getters pass through NonEmpty, so scripts need to test for only one
 * kind of absence. Bind exposes the getters together with the record they read.
 */
#include "client/platform/facebook_helper.h"

#include "lua/binder.h"

namespace corva {

namespace {
// Turns "" into null and passes other texts on unchanged.
std::optional<std::string> NonEmpty(const std::optional<std::string>& s) {
    if (!s || s->empty()) return std::nullopt;
    return s;
}
}  // namespace

bool FacebookHelper::GetFacebookResultCancelled(const Result* result) {
    return !result || result->cancelled;
}

std::optional<std::string> FacebookHelper::GetFacebookResultError(const Result* result) {
    return result ? NonEmpty(result->error) : std::nullopt;
}

std::optional<std::string> FacebookHelper::GetFacebookResultRawResult(const Result* result) {
    return result ? NonEmpty(result->rawResult) : std::nullopt;
}

std::optional<std::string> FacebookHelper::GetFacebookResultUserId(const Result* result) {
    // An error hides the user id even if a token is present; an empty error text does not.
    if (!result || NonEmpty(result->error) || !result->accessToken) return std::nullopt;
    return NonEmpty(result->accessToken->userId);
}

void FacebookHelper::Bind(lua::Module& m) {
    using engine::device::SocialAccessToken;
    lua::Class<Result>(m, "SocialLoginResult")
        .Ctor<>()
        .Field("cancelled", &Result::cancelled)
        .Field("error", &Result::error)
        .Field("rawResult", &Result::rawResult)
        .Method("SetAccessToken", [](Result& r, const std::string& token,
                                     const std::optional<std::string>& userId) {
            // Each call makes a new token record, replacing the one the result pointed to before.
            r.accessToken = std::make_shared<SocialAccessToken>(SocialAccessToken{token, userId});
        });
    lua::Class<FacebookHelper>(m, "FacebookHelper")
        .Static("GetFacebookResultCancelled", &FacebookHelper::GetFacebookResultCancelled)
        .Static("GetFacebookResultError", &FacebookHelper::GetFacebookResultError)
        .Static("GetFacebookResultRawResult", &FacebookHelper::GetFacebookResultRawResult)
        .Static("GetFacebookResultUserId", &FacebookHelper::GetFacebookResultUserId);
}

}  // namespace corva
