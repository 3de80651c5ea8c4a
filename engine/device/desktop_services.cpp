// The desktop has none of the phone's outside services: each implementation logs what it
// is asked (names only; arguments may be identifiers or keys) and answers as a device
// without that service would.

#include <string>

#include "engine/core/log.h"
#include "engine/device/analytics.h"
#include "engine/device/attribution.h"
#include "engine/device/crash_report.h"
#include "engine/device/customer_service.h"
#include "engine/device/event_analytics.h"
#include "engine/device/google_sign_in.h"
#include "engine/device/native_dispatch.h"
#include "engine/device/permissions.h"
#include "engine/device/push.h"
#include "engine/device/social.h"
#include "engine/device/web_view.h"

namespace engine::device {

// The names match the enumerators. The return after the switch covers a number cast to the enum
// that matches none of them.
std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

namespace {

// Gives lines such as "[push] desktop: CheckAndFixDependencies: unavailable". Both parts are
// copied into strings because a string_view cannot be joined with +.
void Say(std::string_view service, std::string_view what) {
    Log::Info("[" + std::string(service) + "] desktop: " + std::string(what));
}

// Grants everything, so code behind a permission can run on a desktop.
class DesktopPermissions final : public PermissionService {
  public:
    PermissionState Check(std::string_view) override { return PermissionState::Granted; }
    void Request(const std::vector<std::string>& permissions, Answer answer) override {
        Say("permissions", "request granted");
        // One answer per requested permission, in the same order; an empty request gets an empty
        // list.
        std::vector<PermissionState> states(permissions.size(), PermissionState::Granted);
        // Passed to PostToMainThread rather than called here. The lambda holds its own copies, so
        // it does not depend on this call's locals.
        if (answer) PostToMainThread([answer, states] { answer(states); });
    }
    void OpenSettings() override { Say("permissions", "no settings page"); }
};

// Each task is already finished when it is returned, so a caller must handle a task that is done
// before it attaches anything to it.
class DesktopPush final : public PushService {
  public:
    std::shared_ptr<Task<DependencyStatus>> CheckAndFixDependencies() override {
        Say("push", "CheckAndFixDependencies: unavailable");
        auto task = Task<DependencyStatus>::Make();
        // The check itself succeeds and reports a status; it does not fail the task as the two
        // requests below do.
        task->Complete(DependencyStatus::UnavailableOther);
        return task;
    }
    void SetTokenRegistrationOnInitEnabled(bool) override {}
    // Both handlers are dropped, as no token or message ever arrives here.
    void SetTokenHandler(TokenHandler) override {}
    void SetMessageHandler(MessageHandler) override {}
    std::shared_ptr<Task<Unit>> RequestPermission() override {
        auto task = Task<Unit>::Make();
        task->Fail("no push service on this device");
        return task;
    }
    std::shared_ptr<Task<std::string>> GetToken() override {
        auto task = Task<std::string>::Make();
        task->Fail("no push service on this device");
        return task;
    }
};

// Event and property names are logged, but parameter values, property values and the user id are
// not. Keep it so when adding calls.
class DesktopAnalytics final : public AnalyticsService {
  public:
    void LogEvent(std::string_view name, std::span<const AnalyticsParameter>) override {
        Say("analytics", "event " + std::string(name));
    }
    void SetConsent(const std::map<ConsentType, ConsentStatus>&) override {
        Say("analytics", "consent");
    }
    void SetUserId(std::string_view) override { Say("analytics", "user id"); }
    void SetUserProperty(std::string_view name, std::string_view) override {
        Say("analytics", "user property " + std::string(name));
    }
    void SetAnalyticsCollectionEnabled(bool) override { Say("analytics", "collection switch"); }
};

// Logs the main steps and keeps nothing, so calls are accepted in any order, even an event before
// Init.
class DesktopAttribution final : public AttributionService {
  public:
    void SetIsDebug(bool) override {}
    void Init(std::string_view, std::string_view) override { Say("attribution", "init"); }
    void SetConsentData(const AttributionConsent&) override { Say("attribution", "consent data"); }
    void Start() override { Say("attribution", "start"); }
    void SendEvent(std::string_view name, const Values&) override {
        Say("attribution", "event " + std::string(name));
    }
    void SetAdditionalData(const Values&) override { Say("attribution", "additional data"); }
    void SetAndroidId(std::string_view) override {}
    void UpdateServerUninstallToken(std::string_view) override {}
    // Returns an empty id and does not throw, though the interface allows that; callers must cope
    // with both.
    std::string GetId() override { return {}; }
};

// Start-up carries on as usual, while each login ends with an error.
class DesktopSocial final : public SocialService {
  public:
    void Init(std::function<void()> onInitComplete) override {
        Say("social", "init: not available");
        // The callback is still posted, so code waiting for set-up goes on. IsInitialized stays
        // false, so that is what tells whether login can work.
        if (onInitComplete) PostToMainThread(std::move(onInitComplete));
    }
    bool IsInitialized() override { return false; }
    void ActivateApp() override {}
    void LogInWithReadPermissions(const std::vector<std::string>&,
                                  LoginCallback callback) override {
        Say("social", "login: not available");
        auto result = std::make_shared<SocialLoginResult>();
        result->error = "no social login on this device";
        // The shared pointer keeps the result alive until the callback has run, and the callback
        // is copied because the parameter ends with this call.
        if (callback) PostToMainThread([callback, result] { callback(result); });
    }
    void LogAppEvent(std::string_view name, std::optional<float>,
                     const std::map<std::string, std::string>&) override {
        Say("social", "app event " + std::string(name));
    }
    void SetAdvertiserIdCollectionEnabled(bool) override {}
};

// Keeps the configuration so callers can read back what they set, but SignIn fails with or without
// one.
class DesktopGoogleSignIn final : public GoogleSignInService {
  public:
    std::optional<GoogleSignInConfiguration> configuration() override { return config_; }
    void SetConfiguration(const GoogleSignInConfiguration& c) override { config_ = c; }
    std::shared_ptr<Task<GoogleSignInUser>> SignIn() override {
        Say("sign-in", "not available");
        auto task = Task<GoogleSignInUser>::Make();
        task->Fail("no sign-in service on this device");
        return task;
    }

  private:
    // Empty until SetConfiguration is called, which lets a caller tell "not set" from a set value.
    std::optional<GoogleSignInConfiguration> config_;
};

// Only Init leaves a line in the log. No exception handler is installed, so uncaught exceptions
// behave as they would without this service.
class DesktopCrashReport final : public CrashReportService {
  public:
    void SetDebugMode(bool) override {}
    void Init(std::string_view) override { Say("crash reports", "init"); }
    void EnableExceptionHandler() override {}
    void SetUserId(std::string_view) override {}
};

// Sends and tracks nothing.
class DesktopEventAnalytics final : public EventAnalyticsService {
  public:
    void CalibrateTimeWithNtp(std::string_view) override {}
    void Start(std::string_view) override { Say("event analytics", "start"); }
    void EnableAutoTrackAll() override {}
    // Empty because no id is made here; callers must not take it for a unique key.
    std::string GetDistinctId() override { return {}; }
};

// The set-up callback is dropped and never runs, even after Init, so nothing on a desktop may wait
// for it.
class DesktopCustomerService final : public CustomerService {
  public:
    void SetInitCallback(std::function<void()>) override {}
    void Init(std::string_view, std::string_view, std::string_view) override {
        Say("customer service", "init: not available");
    }
};

// Remembers the last address and shows nothing. The handlers are dropped: no page finishes, no
// message arrives and the should-close question is never asked.
class DesktopWebView final : public WebView {
  public:
    void Configure(const WebViewConfig&) override {}
    // Copied, because the caller's text may not outlive the call; url() then returns it although
    // nothing was loaded.
    void Load(std::string_view url) override { url_ = std::string(url); }
    std::string url() const override { return url_; }
    void OnShouldClose(std::function<bool()>) override {}
    void OnPageFinished(std::function<void(int, const std::string&)>) override {}
    void OnMessageReceived(std::function<void(const WebViewMessage&)>) override {}
    // Logged so that a missing page on a desktop has a visible reason; the address is left out of
    // the line.
    void Show(float, bool) override { Say("web view", "no web view to show"); }
    void Hide() override {}
    void Destroy() override {}

  private:
    std::string url_;
};

class DesktopWebViewService final : public WebViewService {
  public:
    void SetAllowJavaScriptOpenWindow(bool) override {}
    // A new view on each call, so each has its own address, and it lives as long as the caller
    // holds the pointer.
    std::shared_ptr<WebView> Create() override { return std::make_shared<DesktopWebView>(); }
};

}  // namespace

// The classes above are local to this file, so these factories are how other code gets them. Each
// call makes a new object with its own state: a sign-in configuration set on one is not seen by
// another.
std::shared_ptr<PermissionService> PermissionService::MakeDesktop() {
    return std::make_shared<DesktopPermissions>();
}
std::shared_ptr<PushService> PushService::MakeDesktop() {
    return std::make_shared<DesktopPush>();
}
std::shared_ptr<AnalyticsService> AnalyticsService::MakeDesktop() {
    return std::make_shared<DesktopAnalytics>();
}
std::shared_ptr<AttributionService> AttributionService::MakeDesktop() {
    return std::make_shared<DesktopAttribution>();
}
std::shared_ptr<SocialService> SocialService::MakeDesktop() {
    return std::make_shared<DesktopSocial>();
}
std::shared_ptr<GoogleSignInService> GoogleSignInService::MakeDesktop() {
    return std::make_shared<DesktopGoogleSignIn>();
}
std::shared_ptr<CrashReportService> CrashReportService::MakeDesktop() {
    return std::make_shared<DesktopCrashReport>();
}
std::shared_ptr<EventAnalyticsService> EventAnalyticsService::MakeDesktop() {
    return std::make_shared<DesktopEventAnalytics>();
}
std::shared_ptr<CustomerService> CustomerService::MakeDesktop() {
    return std::make_shared<DesktopCustomerService>();
}
std::shared_ptr<WebViewService> WebViewService::MakeDesktop() {
    return std::make_shared<DesktopWebViewService>();
}

}  // namespace engine::device
