/*
 * Declares the test doubles and what a test can reach in them. Engine code sees the service
 * interfaces, while the test holds the concrete fakes and uses their extra methods and public
 * fields to script answers, read back calls and finish pending work. Most fakes carry a CallLog
 * that locks itself, and a separate mutex, where there is one, guards the private state. The Java
 * bridge keeps structured records instead and tracks references. FakePhone owns one fake of each
 * kind and ties their installation to its own lifetime.
 */
#pragma once
// Recording fakes of the phone for tests: each records what it is asked, in order, as
// short texts, and answers when the test says so, from any thread. FakePhone installs a
// whole set and puts the desktop back when it goes.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/device/analytics.h"
#include "engine/device/attribution.h"
#include "engine/device/crash_report.h"
#include "engine/device/customer_service.h"
#include "engine/device/event_analytics.h"
#include "engine/device/google_sign_in.h"
#include "engine/device/java_bridge.h"
#include "engine/device/permissions.h"
#include "engine/device/push.h"
#include "engine/device/social.h"
#include "engine/device/web_view.h"

namespace engine::device {

// Texts of the calls a fake received; thread-safe.
class CallLog {
  public:
    void Add(std::string text);
    // Oldest first, as a copy.
    std::vector<std::string> all() const;
    bool Contains(std::string_view text) const;  // an entry equal to text
    // Entries that begin with prefix, for calls whose arguments do not matter.
    size_t CountPrefix(std::string_view prefix) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Java: handlers by "Class.method" for statics and fields, "activity.method" for the
// current activity, "<object name>.method" for other objects. An unknown method throws
// the Java way unless default answers are on. Any class's static "Instance" answers an
// object named "<Class>#instance" unless a handler is set.
class FakeJavaBridge final : public JavaBridge {
  public:
    // Owns copies of its strings and arguments, so it stays valid after the call and after the
    // reference it was made on is released.
    struct Record {
        std::string target;  // class or object name
        std::string method;
        // The type the caller asked for, which a handler's answer need not match.
        JType answer;
        std::vector<JValue> args;
        // True for static field reads as well, since they take the same path as static calls.
        bool isStatic;
        // "activity.login(\"{}\"):void"
        std::string Text() const;
    };
    using Handler = std::function<JValue(std::span<const JValue> args)>;

    FakeJavaBridge();
    // The key must match exactly and replaces an earlier handler. It does not tell static calls
    // from object calls; Record::isStatic does.
    void On(std::string key, Handler handler);
    // Shorthand for a handler that ignores its arguments and returns this value each time.
    void Answer(std::string key, JValue value);
    void Throw(std::string key, std::string message);
    // Decides whether the next read of the current activity gives an object or an empty value.
    // References already handed out stay live.
    void SetActivity(bool present);
    // With this on, unhandled calls answer false, zero or an empty value by the type asked for.
    void AnswerUnknownWithDefaults(bool on);
    // An object reference for a handler to answer with (counts as opened).
    JObject NewObject(std::string name);

    std::vector<Record> calls() const;
    std::vector<std::string> CallTexts() const;
    void ClearCalls();
    // Counts since construction, which ClearCalls does not reset.
    int opened() const;
    int released() const;
    // Zero means that every reference was released. The two counts are read under separate locks,
    // so compare it when no other thread is using the bridge.
    int live() const { return opened() - released(); }

    JObject FindClass(std::string_view className) override;
    void DeleteRef(JObject ref) override;
    JValue CallStatic(JObject cls, std::string_view method, JType answer,
                      std::span<const JValue> args) override;
    JValue GetStatic(JObject cls, std::string_view field, JType answer) override;
    JValue Call(JObject object, std::string_view method, JType answer,
                std::span<const JValue> args) override;

  private:
    // Registers a name under a new id and counts it as opened; FindClass, NewObject, "Instance"
    // and the activity all pass through here.
    JObject NewRef(std::string name);
    std::string NameOf(JObject ref) const;
    JValue Dispatch(const std::string& target, std::string_view method, JType answer,
                    std::span<const JValue> args, bool isStatic);

    // Guards the fields below. Dispatch lets go of it before it runs a handler.
    mutable std::recursive_mutex mutex_;
    std::unordered_map<std::string, Handler> handlers_;
    // Name by reference id. An entry exists from NewRef to DeleteRef, so a missing id means a
    // released or unknown reference.
    std::unordered_map<int64_t, std::string> live_;
    std::vector<Record> calls_;
    // The last id given out; it is raised before use, so the first reference is 1.
    int64_t next_ = 0;
    int opened_ = 0;
    int released_ = 0;
    bool activity_ = true;
    bool defaults_ = false;
};

// Checks are answered at once from the states the test set, while requests wait in a queue until
// the test answers them, oldest first.
class FakePermissions final : public PermissionService {
  public:
    void SetState(std::string permission, PermissionState state);
    // Answers the oldest held request on the calling thread.
    void AnswerRequest(const std::vector<PermissionState>& states);
    // Requests not answered yet; requested() also keeps those already answered.
    size_t pendingRequests() const;
    std::vector<std::string> checked() const;
    // One inner list for each Request call, in the order of the calls.
    std::vector<std::vector<std::string>> requested() const;
    int settingsOpened() const;

    PermissionState Check(std::string_view permission) override;
    void Request(const std::vector<std::string>& permissions, Answer answer) override;
    void OpenSettings() override;

  private:
    mutable std::mutex mutex_;
    // A missing entry means granted. The transparent comparison lets Check look up a string_view
    // without building a string.
    std::map<std::string, PermissionState, std::less<>> states_;
    std::vector<std::string> checked_;
    std::vector<std::vector<std::string>> requested_;
    // Callbacks in order of arrival; AnswerRequest takes from the front.
    std::vector<Answer> pending_;
    int settings_ = 0;
};

// Async calls hand out tasks that the test completes through the public pointers; tokens and
// messages are raised by hand with the Emit methods.
class FakePush final : public PushService {
  public:
    CallLog log;
    // These three are null until the matching call is made, and then hold the task of the latest
    // call.
    std::shared_ptr<Task<DependencyStatus>> dependencyTask;
    std::shared_ptr<Task<Unit>> permissionTask;
    std::shared_ptr<Task<std::string>> tokenTask;
    // Raise the SDK's events on the calling thread.
    void EmitToken(const std::string& token);
    // Without a message handler the message is dropped, not kept for a later one.
    void EmitMessage(const PushMessage& message);
    bool hasHandlers() const;

    std::shared_ptr<Task<DependencyStatus>> CheckAndFixDependencies() override;
    void SetTokenRegistrationOnInitEnabled(bool enabled) override;
    void SetTokenHandler(TokenHandler handler) override;
    void SetMessageHandler(MessageHandler handler) override;
    std::shared_ptr<Task<Unit>> RequestPermission() override;
    std::shared_ptr<Task<std::string>> GetToken() override;

  private:
    // Guards the two handlers. The log has its own lock, and the task pointers are not covered.
    mutable std::mutex mutex_;
    TokenHandler token_;
    MessageHandler message_;
};

class FakeAnalytics final : public AnalyticsService {
  public:
    // Keeps the parameters in their own types. The log text rounds numbers to six decimals, so
    // 0.0000001 reads 0.000000 there but is exact here.
    struct Event {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
    };
    CallLog log;
    std::vector<Event> events() const;

    void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) override;
    void SetConsent(const std::map<ConsentType, ConsentStatus>& consent) override;
    void SetUserId(std::string_view userId) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;

  private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// The test sets id and failGetId before the engine asks, and reads consent and additionalData
// afterwards.
class FakeAttribution final : public AttributionService {
  public:
    CallLog log;
    // Empty until SetConsentData is called, so "not asked" differs from "asked with everything
    // off".
    std::optional<AttributionConsent> consent;
    Values additionalData;
    std::string id = "attribution-id";
    // Makes GetId throw std::runtime_error, to test callers that ask too early.
    bool failGetId = false;

    void SetIsDebug(bool debug) override;
    void Init(std::string_view devKey, std::string_view appId) override;
    void SetConsentData(const AttributionConsent& consent) override;
    void Start() override;
    void SendEvent(std::string_view name, const Values& values) override;
    void SetAdditionalData(const Values& data) override;
    void SetAndroidId(std::string_view androidId) override;
    void UpdateServerUninstallToken(std::string_view token) override;
    std::string GetId() override;
};

// Init and login do not complete by themselves; each callback is held in its own slot until the
// matching Finish method is called.
class FakeSocial final : public SocialService {
  public:
    CallLog log;
    // Changed by FinishInit, not by Init; pass false there to play a failed start.
    bool initialized = false;
    // Finish the held init or login on the calling thread.
    void FinishInit(bool isInitialized);
    // Passes any result, null included, to the held login callback, and does nothing when none is
    // held.
    void FinishLogin(std::shared_ptr<const SocialLoginResult> result);

    void Init(std::function<void()> onInitComplete) override;
    bool IsInitialized() override;
    void ActivateApp() override;
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  LoginCallback callback) override;
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                     const std::map<std::string, std::string>& parameters) override;
    void SetAdvertiserIdCollectionEnabled(bool enabled) override;

  private:
    // Guards the flag and both callback slots, and is not recursive, so callbacks must run outside
    // it.
    std::mutex mutex_;
    std::function<void()> init_;
    LoginCallback login_;
};

class FakeGoogleSignIn final : public GoogleSignInService {
  public:
    CallLog log;
    // What configuration() returns; that read leaves no trace in the log. A test may fill it
    // beforehand to play an app that is already configured.
    std::optional<GoogleSignInConfiguration> config;
    // Null until SignIn is called; finish it to end the sign-in.
    std::shared_ptr<Task<GoogleSignInUser>> signInTask;

    std::optional<GoogleSignInConfiguration> configuration() override { return config; }
    void SetConfiguration(const GoogleSignInConfiguration& c) override;
    std::shared_ptr<Task<GoogleSignInUser>> SignIn() override;
};

// Has no answers to give, so the log alone shows what was set and in which order.
class FakeCrashReport final : public CrashReportService {
  public:
    CallLog log;
    void SetDebugMode(bool debug) override;
    void Init(std::string_view appId) override;
    void EnableExceptionHandler() override;
    void SetUserId(std::string_view userId) override;
};

// GetDistinctId returns the field without logging, unlike FakeAttribution::GetId.
class FakeEventAnalytics final : public EventAnalyticsService {
  public:
    CallLog log;
    std::string distinctId = "distinct-id";
    void CalibrateTimeWithNtp(std::string_view server) override;
    void Start(std::string_view projectId) override;
    void EnableAutoTrackAll() override;
    std::string GetDistinctId() override { return distinctId; }
};

// Init and the init callback are independent here: the callback runs when the test calls FireInit,
// whether or not Init was called.
class FakeCustomerService final : public CustomerService {
  public:
    CallLog log;
    // Calls the init callback on the calling thread.
    void FireInit();
    void SetInitCallback(std::function<void()> callback) override;
    void Init(std::string_view appId, std::string_view domain, std::string_view appKey) override;

  private:
    std::mutex mutex_;
    std::function<void()> callback_;
};

// Shows no page. It keeps the last value of each setting and exposes the engine's handlers as
// public fields, so a test plays the page by calling pageFinished, messageReceived or shouldClose
// itself. These are empty until the engine sets them.
class FakeWebView final : public WebView {
  public:
    WebViewConfig config;
    std::string loaded;
    bool shown = false;
    // Hide sets this without clearing shown, so after a Show and a Hide both are true.
    bool hidden = false;
    bool destroyed = false;
    // The starting -1 tells "Show was not called" from a fade of 0 seconds.
    float fade = -1;
    std::function<bool()> shouldClose;
    std::function<void(int, const std::string&)> pageFinished;
    std::function<void(const WebViewMessage&)> messageReceived;

    void Configure(const WebViewConfig& c) override { config = c; }
    void Load(std::string_view url) override { loaded = std::string(url); }
    std::string url() const override { return loaded; }
    void OnShouldClose(std::function<bool()> h) override { shouldClose = std::move(h); }
    void OnPageFinished(std::function<void(int, const std::string&)> h) override {
        pageFinished = std::move(h);
    }
    void OnMessageReceived(std::function<void(const WebViewMessage&)> h) override {
        messageReceived = std::move(h);
    }
    // The second argument is ignored, so a test cannot read it back.
    void Show(float fadeSeconds, bool) override {
        shown = true;
        fade = fadeSeconds;
    }
    void Hide() override { hidden = true; }
    void Destroy() override { destroyed = true; }
};

class FakeWebViewService final : public WebViewService {
  public:
    bool allowOpenWindow = false;
    // Holds the concrete type, so a test reaches the fields of a view that the engine knows only
    // as a WebView.
    std::vector<std::shared_ptr<FakeWebView>> views;
    void SetAllowJavaScriptOpenWindow(bool allow) override { allowOpenWindow = allow; }
    std::shared_ptr<WebView> Create() override;
};

// Every fake installed for the life of the object.
struct FakePhone {
    FakePhone();
    ~FakePhone();
    // Not copyable: a copy would clear the slots when it ended, while the first object was still
    // in use.
    FakePhone(const FakePhone&) = delete;
    FakePhone& operator=(const FakePhone&) = delete;

    // Shared pointers, so a fake that the test or the engine has copied out can outlive this
    // object. The initialisers run before the constructor body, which installs them.
    std::shared_ptr<FakeJavaBridge> java = std::make_shared<FakeJavaBridge>();
    std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
    std::shared_ptr<FakePush> push = std::make_shared<FakePush>();
    std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
    std::shared_ptr<FakeAttribution> attribution = std::make_shared<FakeAttribution>();
    std::shared_ptr<FakeSocial> social = std::make_shared<FakeSocial>();
    std::shared_ptr<FakeGoogleSignIn> googleSignIn = std::make_shared<FakeGoogleSignIn>();
    std::shared_ptr<FakeCrashReport> crashReport = std::make_shared<FakeCrashReport>();
    std::shared_ptr<FakeEventAnalytics> eventAnalytics = std::make_shared<FakeEventAnalytics>();
    std::shared_ptr<FakeCustomerService> customerService = std::make_shared<FakeCustomerService>();
    std::shared_ptr<FakeWebViewService> webViews = std::make_shared<FakeWebViewService>();
};

}  // namespace engine::device
