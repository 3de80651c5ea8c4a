/*
 * Answers Lua's tracking-permission requests with a fixed status and forwards statuses reported
 * through callback. Both paths post to the main-thread queue, so Lua code is not run on the
 * reporting thread.
 */
#include "client/platform/app_tracking_auth.h"

#include "client/core/main_thread_action_queue.h"
#include "engine/core/log.h"
#include "engine/device/social.h"
#include "lua/binder.h"

namespace corva {

void AppTrackingAuthHelper::RequestAuthorization(std::function<void(AppTrackingAuth)> cb) {
    engine::Log::Info("RequestAuthorization");
    // Kept for later reports through callback(); the queued answer below holds its own copy, so a
    // newer request cannot redirect it.
    luaCallback = cb;
    MainThreadActionQueue::Add([cb] {
        if (cb) cb(AppTrackingAuth{"3"});
    });
}

void AppTrackingAuthHelper::OpenApplicationSetting() {
    engine::Log::Info("OpenApplicationSetting");
}

void AppTrackingAuthHelper::callback(uint64_t status) {
    engine::Log::Info("RequestAuthorization callback");
    // luaCallback is read when the action runs, not when it is queued, so the latest requester
    // gets the status, as text: 3 becomes "3".
    MainThreadActionQueue::Add([status] {
        if (luaCallback) luaCallback(AppTrackingAuth{std::to_string(status)});
        if (status == 3)
            engine::device::SocialService::Get().SetAdvertiserIdCollectionEnabled(true);
    });
}

void AppTrackingAuth::Bind(lua::Module& m) {
    lua::Class<AppTrackingAuth>(m, "AppTrackingAuth")
        .Ctor<>()
        .Field("status", &AppTrackingAuth::status);
}

void AppTrackingAuthHelper::Bind(lua::Module& m) {
    lua::Class<AppTrackingAuthHelper>(m, "AppTrackingAuthHelper")
        .Static("RequestAuthorization", &AppTrackingAuthHelper::RequestAuthorization)
        .Static("AuthStatus", &AppTrackingAuthHelper::AuthStatus)
        .Static("OpenApplicationSetting", &AppTrackingAuthHelper::OpenApplicationSetting)
        .Static("luaCallback", &AppTrackingAuthHelper::luaCallback);
}

}  // namespace corva
