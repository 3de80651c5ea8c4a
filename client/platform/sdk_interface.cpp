/*
 * Carries calls from game code and Lua scripts to the native side of the running platform and
 * brings typed answers back. GetInstance picks one of three variants. Named methods such as Login
 * pass through the virtual SDKCall when no answer is wanted, or through SDKCallT into the virtual
 * SDKAsk when one is, so a variant changes many of them by overriding those. Android forwards to
 * the current activity, iOS logs, and other platforms answer with defaults. Apart from the shared
 * bridge, AndroidBehaviour and AndroidSanalyze make static calls straight into a named Java class.
 */
#include "client/platform/sdk_interface.h"

#include "client/core/json_text.h"
#include "client/core/main_thread_action_queue.h"
#include "client/platform/platform_settings.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/device/social.h"
#include "lua/binder.h"

namespace corva {

using engine::device::JavaBridge;
using engine::device::JavaRef;
using engine::device::JObject;
using engine::device::JStr;
using engine::device::JType;
using engine::device::JValue;

namespace {

// Returned by the base GetDiskFreeSpace, which only Android overrides, so iOS gets it as well as
// the desktop. It is far above the 32-bit limit of 2,147,483,647 and must stay an int64_t all the
// way to the caller.
constexpr int64_t kDesktopDiskFreeSpace = 50'000'000'000'000;
constexpr std::string_view kMantrelClass = "com.prax.mantrel.Mantrel";

// Gives the neutral answer when no native side replies. Each scalar is written in its exact type
// so that the stored value matches the kind asked for: Long yields int64_t{0}, not a plain int.
// Text and the remaining kinds become the empty monostate.
JValue DefaultAnswer(JType type) {
    switch (type) {
        case JType::Bool:
            return false;
        case JType::Int:
            return int32_t{0};
        case JType::Long:
            return int64_t{0};
        case JType::Float:
            return 0.0f;
        default:
            return std::monostate{};
    }
}

}  // namespace

// ---- the shared bridge ----

SDKInterface* SDKInterface::GetInstance() {
    // The platform is read only when the bridge is created, so a later change of platform has no
    // effect until Reset. The lambda names its return type because the branches make unique_ptrs
    // of different classes, from which no single type could be deduced.
    return instance.Get([]() -> std::unique_ptr<SDKInterface> {
        switch (engine::Application::platform) {
            case engine::RuntimePlatform::Android:
                return std::make_unique<SDKInterfaceAndriod>();
            case engine::RuntimePlatform::IPhonePlayer:
                return std::make_unique<SDKInterfaceIOS>();
            default:
                return std::make_unique<SDKInterfacePC>();
        }
    });
}

// On Android this also runs the bridge's destructor, which gives the activity reference back.
// Pointers taken from GetInstance earlier must not be used afterwards.
void SDKInterface::Reset() {
    instance.Reset();
}

bool SDKInterface::Running() const {
    return instance.Peek() == nullptr;
}

// ---- base behaviour ----

void SDKInterface::SDKCall(std::string_view, const JString&) {}
// iOS and the PC variant override only the form with a text argument, so a question without one
// ends here on both, on iOS without a log line.
JValue SDKInterface::SDKAsk(std::string_view, JType answer) {
    return DefaultAnswer(answer);
}
JValue SDKInterface::SDKAsk(std::string_view, const JString&, JType answer) {
    return DefaultAnswer(answer);
}

// Goes through the shared bridge instead of this object, creating it if needed, so "init" reaches
// the variant chosen for the platform. The argument is a null text, not an empty one.
void SDKInterface::Init() {
    GetInstance()->SDKCall("init", std::nullopt);
}
// On Android the quoted names are Java method names, and Java tells case apart: "login" and
// "switchAccount" start small, "OnFbInit" and "IsInitSuccess" do not. Change one only together
// with its native method.
void SDKInterface::Login(const JString& json) {
    SDKCall("login", json);
}
void SDKInterface::Logout(const JString& json) {
    SDKCall("logout", json);
}
// False is also the default answer, so it comes back outside Android, and on Android while there
// is no current activity.
bool SDKInterface::IsInitSuccess() {
    return SDKCall_Bool("IsInitSuccess", "");
}
bool SDKInterface::Exit(bool) {
    return false;
}
void SDKInterface::CreateRole(const JString&) {}
void SDKInterface::Report(const JString&) {}
void SDKInterface::EnterGame(const JString&) {}
std::string SDKInterface::GetChannelInfo() {
    return {};
}
void SDKInterface::OpenHelp() {}
void SDKInterface::SwitchAccount(const JString& json) {
    SDKCall("switchAccount", json);
}
void SDKInterface::OnFbInit(const JString& json) {
    SDKCall("OnFbInit", json);
}
// The native name differs from this one: the event goes out as "addGameEvent".
void SDKInterface::SendGameEvent(const JString& json) {
    SDKCall("addGameEvent", json);
}
void SDKInterface::SetIsDebug(const JString& json) {
    SDKCall("setIsDebug", json);
}
JString SDKInterface::GetSDKInfo(const JString& json) {
    return SDKCallT<JString>("getSDKInfo", json);
}
JString SDKInterface::GetIMEI(const JString& json) {
    return SDKCallT<JString>("getIMEI", json);
}
std::string SDKInterface::GetMantrel(std::string_view, const JString&) {
    return {};
}
int64_t SDKInterface::GetDiskFreeSpace(const JString&) {
    return kDesktopDiskFreeSpace;
}

// Fixed-type forms of SDKCallT for scripts, which cannot name a template argument. The type sets
// both the kind asked of the native side and the conversion of its answer.
bool SDKInterface::SDKCall_Bool(std::string_view f, const JString& j) {
    return SDKCallT<bool>(f, j);
}
float SDKInterface::SDKCall_Float(std::string_view f, const JString& j) {
    return SDKCallT<float>(f, j);
}
int32_t SDKInterface::SDKCall_Int(std::string_view f, const JString& j) {
    return SDKCallT<int32_t>(f, j);
}
JString SDKInterface::SDKCall_String(std::string_view f, const JString& j) {
    return SDKCallT<JString>(f, j);
}

void SDKInterface::InitFBSDK(std::function<void(std::string)> cb) {
    // Refused before the SDK is started, because calling an empty std::function later from the
    // queue would throw.
    if (!cb) {
        engine::Log::Error("InitFBSDK: a completion callback is required");
        return;
    }
    auto& social = engine::device::SocialService::Get();
    // The callback is captured by copy, as the SDK may report after this function has returned and
    // its parameter is gone.
    social.Init([cb] {
        // May be reported on any thread: only the queue is touched here.
        auto& sdk = engine::device::SocialService::Get();
        if (sdk.IsInitialized()) {
            sdk.ActivateApp();
            engine::Log::Info("Facebook IsInitialized");
            MainThreadActionQueue::Add([cb] { cb("success"); });
        } else {
            engine::Log::Info("Failed to Initialize the Facebook SDK");
            MainThreadActionQueue::Add([cb] { cb("failed"); });
        }
    });
}

// For "CAMERA" the text sent is {"permission":"CAMERA"}. Where GetMantrel is not overridden the
// answer is an empty string, which is different from the "0" that means not granted.
std::string SDKInterface::GetPermission(std::string_view permission) {
    // The name is escaped: a quote in it must not change the object's shape.
    std::string json = "{\"permission\":" + JsonQuote(permission) + "}";
    std::string answer = GetMantrel("GetPermission", json);
    engine::Log::Info("当前权限信息" + answer);
    return answer;
}

// The empty text matters: it selects the SDKAsk form with an argument, the one the PC variant
// overrides to supply a folder. The form without an argument would miss that answer.
JString SDKInterface::GetObbPath() {
    return SDKCallT<JString>("getObbPath", "");
}

// ---- Android ----

SDKInterfaceAndriod::~SDKInterfaceAndriod() {
    // The activity stays referenced for the bridge's life; let the Java side have it back.
    if (_activity) {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        try {
            JavaBridge::Get().DeleteRef(_activity);
        } catch (const std::exception&) {
            // A bridge replaced since (tests) no longer knows the reference.
        }
    }
}

// Detach takes the reference out of the temporary handle, and the destructor becomes responsible
// for giving it back. While there is no activity the field stays empty and the next call looks
// again; once one is found, a later change of activity goes unnoticed until Reset.
JObject SDKInterfaceAndriod::GetActitivity() {
    if (!_activity) _activity = engine::device::CurrentActivity().Detach();
    return _activity;
}

// Without an activity the call is dropped with no log or error. The span points at the local arg,
// which therefore has to live until Call returns.
void SDKInterfaceAndriod::SDKCall(std::string_view funcName, const JString& json) {
    JObject activity = GetActitivity();
    if (!activity) return;
    JValue arg = JStr(json);
    JavaBridge::Get().Call(activity, funcName, JType::Void, std::span<const JValue>(&arg, 1));
}

// The empty argument list asks for a Java method without parameters, while the form below passes
// one text.
JValue SDKInterfaceAndriod::SDKAsk(std::string_view funcName, JType answer) {
    JObject activity = GetActitivity();
    if (!activity) return DefaultAnswer(answer);
    return JavaBridge::Get().Call(activity, funcName, answer, {});
}

JValue SDKInterfaceAndriod::SDKAsk(std::string_view funcName, const JString& json, JType answer) {
    JObject activity = GetActitivity();
    if (!activity) return DefaultAnswer(answer);
    JValue arg = JStr(json);
    return JavaBridge::Get().Call(activity, funcName, answer, std::span<const JValue>(&arg, 1));
}

void SDKInterfaceAndriod::Init() {
    SDKInterface::Init();
}

// Unlike the other bridge calls this is a static call on the vendor's class: the Java method is
// always "GetMation", and funcName travels as an argument beside the activity and the JSON. A null
// answer becomes an empty string, the same result as having no activity.
std::string SDKInterfaceAndriod::GetMantrel(std::string_view funcName, const JString& json) {
    JObject activity = GetActitivity();
    if (!activity) return {};
    JavaRef cls = JavaRef::Class(kMantrelClass);
    JString answer = engine::device::CallStatic<JString>(
        cls.get(), "GetMation", {activity, std::string(funcName), JStr(json)});
    return answer.value_or("");
}

// Without an activity this ends in the Long default of 0, not in the base class's large constant.
int64_t SDKInterfaceAndriod::GetDiskFreeSpace(const JString& path) {
    return SDKCallT<int64_t>("GetDiskFreeSpace", path);
}

// ---- iOS ----

void SDKInterfaceIOS::SDKCall(std::string_view funcName, const JString& json) {
    engine::Log::Info("对接ios|" + std::string(funcName) + "|" + json.value_or(""));
}

// A null text is logged as an empty one. Even "getObbPath" gets the default answer here, unlike on
// the PC variant.
JValue SDKInterfaceIOS::SDKAsk(std::string_view funcName, const JString& json, JType answer) {
    engine::Log::Info("返回ios|" + std::string(funcName) + "|" + json.value_or(""));
    return DefaultAnswer(answer);
}

void SDKInterfaceIOS::Init() {
    SDKInterface::Init();
}

// ---- other platforms ----

JValue SDKInterfacePC::SDKAsk(std::string_view funcName, const JString&, JType answer) {
    // The desktop's stand-in for the native side's expansion-file folder: the configured
    // one, else the shipped content folder, where a desktop build keeps its packages.
    if (funcName == "getObbPath" && answer == JType::String)
        return PlatformSettings::desktopObbFolder.value_or(
            engine::Application::streamingAssetsPath);
    // Also reached by "getObbPath" when it is asked for as anything but text, since a folder name
    // would not fit the requested kind.
    return DefaultAnswer(answer);
}

// ---- static Android calls ----

AndroidBehaviour& AndroidBehaviour::instance() {
    // Built on first use. The class has no fields, so sharing one object carries nothing over from
    // call to call.
    static AndroidBehaviour behaviour;
    return behaviour;
}

void AndroidBehaviour::CallStatic(std::string_view javaClassName, std::string_view methodName,
                                  std::vector<JValue> args) {
    JavaRef cls = JavaRef::Class(javaClassName);
    engine::device::CallStatic<void>(cls.get(), methodName, std::move(args));
}

// A null from Java is turned into an empty string, so callers need no null check.
std::string AndroidSanalyze::GetDeviceInfoByKey(std::string_view key) {
    return instance()
        .CallStaticT<JString>(javaClassName, "GetDeviceinfo", {std::string(key)})
        .value_or("");
}

bool AndroidSanalyze::ServerImgPhoto(std::string_view path) {
    return instance().CallStaticT<bool>(javaClassName, "ServerToPhoto", {std::string(path)});
}

int32_t AndroidSanalyze::GetNotchWidth() {
    return instance().CallStaticT<int32_t>(javaClassName, "GetNotchWidth", {});
}

// ---- scripts ----

void SDKInterface::Bind(lua::Module& m) {
    // Virtual methods bound by member pointer still reach the platform's override, so scripts need
    // only this one class. The SDKAsk forms are not bound; scripts ask through the typed SDKCall_
    // methods.
    lua::Class<SDKInterface>(m, "SDKInterface")
        .Static("GetInstance", &SDKInterface::GetInstance)
        .Static("packageName", &SDKInterface::packageName)
        .Static("InitFBSDK", &SDKInterface::InitFBSDK)
        .Property("newFeature", [](const SDKInterface& s) { return s.newFeature; })
        .Method("Running", &SDKInterface::Running)
        .Method("SDKCall",
                [](SDKInterface& s, std::string_view f, const JString& j) { s.SDKCall(f, j); })
        .Method("SDKCall_Bool", &SDKInterface::SDKCall_Bool)
        .Method("SDKCall_Float", &SDKInterface::SDKCall_Float)
        .Method("SDKCall_Int", &SDKInterface::SDKCall_Int)
        .Method("SDKCall_String", &SDKInterface::SDKCall_String)
        .Method("Init", &SDKInterface::Init)
        .Method("Login", &SDKInterface::Login)
        .Method("Logout", &SDKInterface::Logout)
        .Method("IsInitSuccess", &SDKInterface::IsInitSuccess)
        .Method("Exit", &SDKInterface::Exit)
        .Method("CreateRole", &SDKInterface::CreateRole)
        .Method("Report", &SDKInterface::Report)
        .Method("EnterGame", &SDKInterface::EnterGame)
        .Method("GetChannelInfo", &SDKInterface::GetChannelInfo)
        .Method("OpenHelp", &SDKInterface::OpenHelp)
        .Method("SwitchAccount", &SDKInterface::SwitchAccount)
        .Method("OnFbInit", &SDKInterface::OnFbInit)
        .Method("SendGameEvent", &SDKInterface::SendGameEvent)
        .Method("SetIsDebug", &SDKInterface::SetIsDebug)
        .Method("GetSDKInfo", &SDKInterface::GetSDKInfo)
        .Method("GetIMEI", &SDKInterface::GetIMEI)
        .Method("GetMantrel", &SDKInterface::GetMantrel)
        .Method("GetDiskFreeSpace", &SDKInterface::GetDiskFreeSpace)
        .Method("GetPermission", &SDKInterface::GetPermission)
        .Method("GetObbPath", &SDKInterface::GetObbPath);
}

}  // namespace corva
