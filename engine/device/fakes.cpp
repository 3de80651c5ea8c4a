/*
 * Scripted phone services for tests. A typical call from engine code is first written down, as a
 * text in a CallLog or as a Record, and then returns at once or leaves a task or callback that the
 * test finishes later, through methods such as AnswerRequest, FinishLogin or EmitToken. Those
 * methods fetch the callback under the mutex and run it after the unlock, on the calling thread,
 * so it may call back into the same fake. The Java bridge answers at once from handlers keyed by
 * target and method, and counts the references it opens and releases.
 */
#include "engine/device/fakes.h"

#include <algorithm>

namespace engine::device {

namespace {

// Two entries a=1 and b=2 give "{a=1,b=2}", and an empty set gives "{}". The size test sees
// whether anything follows the opening brace, so the first entry gets no comma.
std::string Join(const AttributionService::Values& values) {
    std::string out = "{";
    for (const auto& [k, v] : values) out += (out.size() > 1 ? "," : "") + k + "=" + v;
    return out + "}";
}

// std::to_string would print a bool as 1 or 0; the log texts spell the word out.
std::string Flag(bool b) {
    return b ? "true" : "false";
}

}  // namespace

// ---- CallLog ----

void CallLog::Add(std::string text) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(text));
}
// Returns a copy, so a test can walk the entries while other threads go on adding.
std::vector<std::string> CallLog::all() const {
    std::lock_guard lock(mutex_);
    return entries_;
}
// The whole entry must match: "Init" does not find "Init app key".
bool CallLog::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::find(entries_.begin(), entries_.end(), text) != entries_.end();
}
// Counts by the start of the text, arguments included or not. In the FakeAnalytics log "SetUser"
// counts both SetUserId and SetUserProperty entries; an empty prefix counts every entry.
size_t CallLog::CountPrefix(std::string_view prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [&](const std::string& e) { return e.starts_with(prefix); }));
}
void CallLog::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// ---- FakeJavaBridge ----

std::string FakeJavaBridge::Record::Text() const {
    // The part after the colon is the type the caller asked for, not the type of what a handler
    // returned.
    std::string text = target + "." + method + "(";
    for (size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + DescribeJValue(args[i]);
    return text + "):" + std::string(JTypeName(answer));
}

FakeJavaBridge::FakeJavaBridge() = default;

// A second handler under the same key replaces the first, so a test can change an answer halfway
// through.
void FakeJavaBridge::On(std::string key, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[std::move(key)] = std::move(handler);
}
// Gives the same value on each call. An object passed here is one single reference: once the
// caller has released it, later answers carry a dead id. To hand out a fresh object each time, use
// On with a handler that calls NewObject.
void FakeJavaBridge::Answer(std::string key, JValue value) {
    On(std::move(key), [value](std::span<const JValue>) { return value; });
}
// The exception comes out of the handler, so the failed call is already recorded when the caller
// sees it.
void FakeJavaBridge::Throw(std::string key, std::string message) {
    On(std::move(key),
       [message](std::span<const JValue>) -> JValue { throw JavaException(message); });
}
void FakeJavaBridge::SetActivity(bool present) {
    std::lock_guard lock(mutex_);
    activity_ = present;
}
void FakeJavaBridge::AnswerUnknownWithDefaults(bool on) {
    std::lock_guard lock(mutex_);
    defaults_ = on;
}
JObject FakeJavaBridge::NewObject(std::string name) {
    return NewRef(std::move(name));
}

// A snapshot in call order; later calls do not change it.
std::vector<FakeJavaBridge::Record> FakeJavaBridge::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}
std::vector<std::string> FakeJavaBridge::CallTexts() const {
    std::vector<std::string> out;
    // The loop runs over the copy that calls() returns, so the texts are built without holding the
    // lock.
    for (const Record& c : calls()) out.push_back(c.Text());
    return out;
}
// Drops the records only. Handlers, live references and the opened and released counts stay as
// they are.
void FakeJavaBridge::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}
int FakeJavaBridge::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}
int FakeJavaBridge::released() const {
    std::lock_guard lock(mutex_);
    return released_;
}

// Ids count up from 1 and are not reused, so 0 never names a live reference and a stale id cannot
// come to mean a newer object. Two references to the same name get two ids, and each needs its own
// release.
JObject FakeJavaBridge::NewRef(std::string name) {
    std::lock_guard lock(mutex_);
    JObject ref{++next_};
    live_[ref.id] = std::move(name);
    ++opened_;
    return ref;
}

// Turns a reference back into its name and throws for an id that was released or never given out,
// so use after release shows up at the call itself. The name is returned by value because another
// thread may erase the entry after the unlock.
std::string FakeJavaBridge::NameOf(JObject ref) const {
    std::lock_guard lock(mutex_);
    auto it = live_.find(ref.id);
    if (it == live_.end()) throw JavaException("use of a released or unknown reference");
    return it->second;
}

// Succeeds for any name; a class the test did not expect shows up later, when a method on it has
// no handler. Each lookup opens a new reference that the caller has to release.
JObject FakeJavaBridge::FindClass(std::string_view className) {
    return NewRef(std::string(className));
}

// A second release of the same id throws and is not counted, which keeps opened minus released
// equal to the number of entries in live_.
void FakeJavaBridge::DeleteRef(JObject ref) {
    std::lock_guard lock(mutex_);
    if (live_.erase(ref.id) == 0) throw JavaException("release of a released or unknown reference");
    ++released_;
}

// The one path for static calls, object calls and static fields. It records the call, then tries
// in turn the test's handler, the built-in "Instance" object, the empty answer for void, and last
// the exception or the default value.
JValue FakeJavaBridge::Dispatch(const std::string& target, std::string_view method, JType answer,
                                std::span<const JValue> args, bool isStatic) {
    Handler handler;
    bool defaults;
    std::string key = target + "." + std::string(method);
    {
        std::lock_guard lock(mutex_);
        // Recorded before an answer is looked for, so calls that end in an exception are listed
        // too. The arguments are copied because the span belongs to the caller.
        calls_.push_back(
            Record{target, std::string(method), answer, {args.begin(), args.end()}, isStatic});
        auto it = handlers_.find(key);
        // The handler is copied and run after the lock is gone. It may replace itself through On,
        // or block, without holding up other threads that use the bridge.
        if (it != handlers_.end()) handler = it->second;
        defaults = defaults_;
    }
    if (handler) return handler(args);
    // A handler for "Shop.Instance" has already won above. Without one the caller gets a new
    // reference named "Shop#instance", and calls on it look for keys such as "Shop#instance.open".
    if (isStatic && method == "Instance") return NewRef(target + "#instance");
    // An unhandled void call passes quietly even with defaults off; the exception below is for
    // calls that expect a value.
    if (!defaults && answer == JType::Void) return {};
    if (!defaults) throw JavaException("java.lang.NoSuchMethodError: " + key);
    // Each zero is written in the exact type asked for, so that the answer carries that type and
    // not merely a number equal to it.
    switch (answer) {
        case JType::Bool:
            return false;
        case JType::Int:
            return int32_t{0};
        case JType::Long:
            return int64_t{0};
        case JType::Float:
            return 0.0f;
        // Types without a case above, void among them, get an empty JValue.
        default:
            return {};
    }
}

// The name is resolved first, so a call on a dead class reference throws before anything is
// recorded.
JValue FakeJavaBridge::CallStatic(JObject cls, std::string_view method, JType answer,
                                  std::span<const JValue> args) {
    return Dispatch(NameOf(cls), method, answer, args, true);
}

JValue FakeJavaBridge::GetStatic(JObject cls, std::string_view field, JType answer) {
    std::string name = NameOf(cls);
    // The current activity is answered from the flag and does not reach Dispatch: the read is not
    // recorded, and a handler under that key is not asked.
    if (name == kPlayerClass && field == kCurrentActivityField) {
        bool present;
        {
            std::lock_guard lock(mutex_);
            present = activity_;
        }
        // With no activity the caller gets an empty value and no reference is opened, so there is
        // nothing to release.
        if (!present) return {};
        // Each read opens a new reference. They share the name "activity", so handlers for
        // "activity.login" serve all of them.
        return NewRef("activity");
    }
    return Dispatch(name, field, answer, {}, true);
}

JValue FakeJavaBridge::Call(JObject object, std::string_view method, JType answer,
                            std::span<const JValue> args) {
    return Dispatch(NameOf(object), method, answer, args, false);
}

// ---- FakePermissions ----

void FakePermissions::SetState(std::string permission, PermissionState state) {
    std::lock_guard lock(mutex_);
    states_[std::move(permission)] = state;
}
// Takes the oldest request and does nothing if none is held. The states go to the callback exactly
// as given: their number is not compared with the permissions requested, and later Check calls do
// not see them unless the test also calls SetState.
void FakePermissions::AnswerRequest(const std::vector<PermissionState>& states) {
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return;
        answer = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    // Called without the lock, since the callback may ask again through Request, and this mutex is
    // not recursive.
    if (answer) answer(states);
}
size_t FakePermissions::pendingRequests() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}
std::vector<std::string> FakePermissions::checked() const {
    std::lock_guard lock(mutex_);
    return checked_;
}
std::vector<std::vector<std::string>> FakePermissions::requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}
int FakePermissions::settingsOpened() const {
    std::lock_guard lock(mutex_);
    return settings_;
}
// A permission the test has not set counts as granted, so only refusals need a SetState. Each
// check is listed, repeats included.
PermissionState FakePermissions::Check(std::string_view permission) {
    std::lock_guard lock(mutex_);
    checked_.emplace_back(permission);
    auto it = states_.find(permission);
    return it == states_.end() ? PermissionState::Granted : it->second;
}
// Does not call back by itself; the request waits until AnswerRequest, which lets a test look at
// the state in between.
void FakePermissions::Request(const std::vector<std::string>& permissions, Answer answer) {
    std::lock_guard lock(mutex_);
    requested_.push_back(permissions);
    pending_.push_back(std::move(answer));
}
void FakePermissions::OpenSettings() {
    std::lock_guard lock(mutex_);
    ++settings_;
}

// ---- FakePush ----

void FakePush::EmitToken(const std::string& token) {
    TokenHandler h;
    {
        std::lock_guard lock(mutex_);
        // Copied, not moved, so the handler stays installed for the next token. Running the copy
        // after the unlock lets it call SetTokenHandler without a deadlock.
        h = token_;
    }
    if (h) h(token);
}
void FakePush::EmitMessage(const PushMessage& message) {
    MessageHandler h;
    {
        std::lock_guard lock(mutex_);
        h = message_;
    }
    if (h) h(message);
}
// Either handler is enough for true; false means that both are unset.
bool FakePush::hasHandlers() const {
    std::lock_guard lock(mutex_);
    return token_ || message_;
}
// Makes a new unfinished task and leaves it in dependencyTask for the test to complete. A second
// call puts its own task in the field, while the first caller still holds the earlier one.
std::shared_ptr<Task<DependencyStatus>> FakePush::CheckAndFixDependencies() {
    log.Add("CheckAndFixDependencies");
    dependencyTask = Task<DependencyStatus>::Make();
    return dependencyTask;
}
void FakePush::SetTokenRegistrationOnInitEnabled(bool enabled) {
    log.Add("SetTokenRegistrationOnInitEnabled " + Flag(enabled));
}
void FakePush::SetTokenHandler(TokenHandler handler) {
    // The text depends on whether the handler is empty, so it has to be logged before the move
    // below.
    log.Add(handler ? "SetTokenHandler" : "ClearTokenHandler");
    std::lock_guard lock(mutex_);
    token_ = std::move(handler);
}
void FakePush::SetMessageHandler(MessageHandler handler) {
    log.Add(handler ? "SetMessageHandler" : "ClearMessageHandler");
    std::lock_guard lock(mutex_);
    message_ = std::move(handler);
}
std::shared_ptr<Task<Unit>> FakePush::RequestPermission() {
    log.Add("RequestPermission");
    permissionTask = Task<Unit>::Make();
    return permissionTask;
}
// The token arrives when the test finishes tokenTask; EmitToken is a separate path that goes to
// the handler instead.
std::shared_ptr<Task<std::string>> FakePush::GetToken() {
    log.Add("GetToken");
    tokenTask = Task<std::string>::Make();
    return tokenTask;
}

// ---- FakeAnalytics ----

std::vector<FakeAnalytics::Event> FakeAnalytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}
// Keeps the event twice: as a text for quick comparison and, with typed parameters, in events_.
// Name "win" with level 3 reads "LogEvent win level=3.000000", as std::to_string prints six
// decimals.
void FakeAnalytics::LogEvent(std::string_view name,
                             std::span<const AnalyticsParameter> parameters) {
    std::string text = "LogEvent " + std::string(name);
    for (const AnalyticsParameter& p : parameters) {
        text += " " + p.name + "=";
        // A value that is not a string is read as a double; std::get would throw for any other
        // type.
        if (auto* s = std::get_if<std::string>(&p.value))
            text += *s;
        else
            text += std::to_string(std::get<double>(p.value));
    }
    log.Add(text);
    // The log locks itself, so this mutex is needed for the event list alone.
    std::lock_guard lock(mutex_);
    events_.push_back(Event{std::string(name), {parameters.begin(), parameters.end()}});
}
void FakeAnalytics::SetConsent(const std::map<ConsentType, ConsentStatus>& consent) {
    auto name = [](ConsentStatus s) { return s == ConsentStatus::Granted ? "granted" : "denied"; };
    std::string text = "SetConsent";
    // A consent type other than AnalyticsStorage is printed as "ad". The pieces follow the key
    // order of the map, not the order in which the caller filled it.
    for (const auto& [type, status] : consent)
        text += std::string(type == ConsentType::AnalyticsStorage ? " analytics=" : " ad=") +
                name(status);
    log.Add(text);
}
void FakeAnalytics::SetUserId(std::string_view userId) {
    log.Add("SetUserId " + std::string(userId));
}
void FakeAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
    log.Add("SetUserProperty " + std::string(name) + "=" + std::string(value));
}
void FakeAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
    log.Add("SetAnalyticsCollectionEnabled " + Flag(enabled));
}

// ---- FakeAttribution ----

void FakeAttribution::SetIsDebug(bool debug) {
    log.Add("SetIsDebug " + Flag(debug));
}
void FakeAttribution::Init(std::string_view devKey, std::string_view appId) {
    log.Add("Init " + std::string(devKey) + " " + std::string(appId));
}
// Outside GDPR the text leaves out the two flags; a test that needs them reads the consent field,
// which keeps the whole object.
void FakeAttribution::SetConsentData(const AttributionConsent& c) {
    consent = c;
    log.Add(c.subjectToGdpr ? "SetConsentData gdpr usage=" + Flag(c.dataUsage) +
                                  " ads=" + Flag(c.adPersonalization)
                            : std::string("SetConsentData non-gdpr"));
}
void FakeAttribution::Start() {
    log.Add("Start");
}
void FakeAttribution::SendEvent(std::string_view name, const Values& values) {
    log.Add("SendEvent " + std::string(name) + " " + Join(values));
}
// Replaces the earlier data and does not merge with it.
void FakeAttribution::SetAdditionalData(const Values& data) {
    additionalData = data;
    log.Add("SetAdditionalData " + Join(data));
}
void FakeAttribution::SetAndroidId(std::string_view androidId) {
    log.Add("SetAndroidId " + std::string(androidId));
}
void FakeAttribution::UpdateServerUninstallToken(std::string_view token) {
    log.Add("UpdateServerUninstallToken " + std::string(token));
}
std::string FakeAttribution::GetId() {
    // Logged before the possible throw, so failed attempts can be counted as well.
    log.Add("GetId");
    if (failGetId) throw std::runtime_error("attribution not ready");
    return id;
}

// ---- FakeSocial ----

void FakeSocial::FinishInit(bool isInitialized) {
    std::function<void()> cb;
    {
        std::lock_guard lock(mutex_);
        // Set before the callback runs, so a callback that asks IsInitialized sees the new value.
        // It can ask only because the lock, which IsInitialized also takes, is gone by then.
        initialized = isInitialized;
        cb = std::move(init_);
    }
    if (cb) cb();
}
// The result is passed on unchecked, null included. The callback runs unlocked and may start
// another login.
void FakeSocial::FinishLogin(std::shared_ptr<const SocialLoginResult> result) {
    LoginCallback cb;
    {
        std::lock_guard lock(mutex_);
        cb = std::move(login_);
    }
    if (cb) cb(std::move(result));
}
// Holds one callback; a second Init before FinishInit replaces the first, which is then not
// called. The initialized flag does not change here.
void FakeSocial::Init(std::function<void()> onInitComplete) {
    log.Add("Init");
    std::lock_guard lock(mutex_);
    init_ = std::move(onInitComplete);
}
bool FakeSocial::IsInitialized() {
    std::lock_guard lock(mutex_);
    return initialized;
}
void FakeSocial::ActivateApp() {
    log.Add("ActivateApp");
}
void FakeSocial::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          LoginCallback callback) {
    std::string text = "LogInWithReadPermissions";
    for (const std::string& p : permissions) text += " " + p;
    log.Add(text);
    std::lock_guard lock(mutex_);
    // One login is held at a time, so a newer one displaces the callback of the older.
    login_ = std::move(callback);
}
// A sum of 1.5 with id=7 reads "LogAppEvent buy 1.500000 {id=7}". A missing sum reads "none",
// which keeps it apart from a sum of zero.
void FakeSocial::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                             const std::map<std::string, std::string>& parameters) {
    std::string value = valueToSum ? std::to_string(*valueToSum) : std::string("none");
    log.Add("LogAppEvent " + std::string(name) + " " + value + " " + Join(parameters));
}
void FakeSocial::SetAdvertiserIdCollectionEnabled(bool enabled) {
    log.Add("SetAdvertiserIdCollectionEnabled " + Flag(enabled));
}

// ---- the rest ----

void FakeGoogleSignIn::SetConfiguration(const GoogleSignInConfiguration& c) {
    // From here on configuration() returns this object; before the first call it returns an empty
    // optional.
    config = c;
    log.Add("SetConfiguration " + c.webClientId + " games=" + Flag(c.useGameSignIn) +
            " idToken=" + Flag(c.requestIdToken) + " email=" + Flag(c.requestEmail));
}
std::shared_ptr<Task<GoogleSignInUser>> FakeGoogleSignIn::SignIn() {
    log.Add("SignIn");
    signInTask = Task<GoogleSignInUser>::Make();
    return signInTask;
}

void FakeCrashReport::SetDebugMode(bool debug) {
    log.Add("SetDebugMode " + Flag(debug));
}
void FakeCrashReport::Init(std::string_view appId) {
    log.Add("Init " + std::string(appId));
}
void FakeCrashReport::EnableExceptionHandler() {
    log.Add("EnableExceptionHandler");
}
void FakeCrashReport::SetUserId(std::string_view userId) {
    log.Add("SetUserId " + std::string(userId));
}

void FakeEventAnalytics::CalibrateTimeWithNtp(std::string_view server) {
    log.Add("CalibrateTimeWithNtp " + std::string(server));
}
void FakeEventAnalytics::Start(std::string_view projectId) {
    log.Add("Start " + std::string(projectId));
}
void FakeEventAnalytics::EnableAutoTrackAll() {
    log.Add("EnableAutoTrackAll");
}

// The callback is copied and stays set, so a test can fire it more than once.
void FakeCustomerService::FireInit() {
    std::function<void()> cb;
    {
        std::lock_guard lock(mutex_);
        cb = callback_;
    }
    if (cb) cb();
}
void FakeCustomerService::SetInitCallback(std::function<void()> callback) {
    log.Add("SetInitCallback");
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}
// Does not fire the init callback; the test does that with FireInit when it wants the service to
// be ready.
void FakeCustomerService::Init(std::string_view appId, std::string_view domain,
                               std::string_view appKey) {
    log.Add("Init " + std::string(appId) + " " + std::string(domain) + " " + std::string(appKey));
}

// The list shares ownership with the caller, so a test can still look at a view after the engine
// has dropped it. Views are listed in order of creation.
std::shared_ptr<WebView> FakeWebViewService::Create() {
    auto view = std::make_shared<FakeWebView>();
    views.push_back(view);
    return view;
}

// ---- FakePhone ----

FakePhone::FakePhone() {
    // The fakes exist already, as the member initialisers run before this body. The AR session and
    // the video decoder have no fake and are left alone.
    JavaBridge::Set(java);
    PermissionService::Set(permissions);
    PushService::Set(push);
    AnalyticsService::Set(analytics);
    AttributionService::Set(attribution);
    SocialService::Set(social);
    GoogleSignInService::Set(googleSignIn);
    CrashReportService::Set(crashReport);
    EventAnalyticsService::Set(eventAnalytics);
    CustomerService::Set(customerService);
    WebViewService::Set(webViews);
}

FakePhone::~FakePhone() {
    // Clears the slots rather than restoring what they held before, so one FakePhone inside the
    // life of another leaves the outer one uninstalled. This list must match the one in the
    // constructor.
    JavaBridge::Set(nullptr);
    PermissionService::Set(nullptr);
    PushService::Set(nullptr);
    AnalyticsService::Set(nullptr);
    AttributionService::Set(nullptr);
    SocialService::Set(nullptr);
    GoogleSignInService::Set(nullptr);
    CrashReportService::Set(nullptr);
    EventAnalyticsService::Set(nullptr);
    CustomerService::Set(nullptr);
    WebViewService::Set(nullptr);
}

}  // namespace engine::device
