/*
 * Answers questions about the device, opens web pages and keeps the game's local notifications. On
 * Android the identity texts come from static Java methods reached through one cached class
 * reference, while the engine's device facts and screen size supply the rest. Notifications wait
 * in a list in memory: adding one updates or appends an entry, pausing hands the entries still
 * ahead to the phone, and resuming clears the phone's copies. The class reference, the system
 * text, the list with its per-type switches and the open web view are static state that lives
 * until Reset.
 */
#include "client/platform/device.h"

#include "client/core/corva_main.h"
#include "client/core/game_client.h"
#include "client/core/json_text.h"
#include "client/platform/platform_events.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/device/device_info.h"
#include "engine/device/permissions.h"
#include "engine/device/utc_clock.h"
#include "engine/device/web_view.h"
#include "lua/binder.h"

namespace corva {

void PlatformEvents::PublishDeviceEvent(const ObjectArray& args) {
    CorvaMain::Instance()->Notify(HubEvents::Device_OnDeviceEvent, args);
}

// The routine is moved into exactly one of the two hosts, so the caller's object is spent either
// way and only the returned handle refers to it.
engine::RoutineHandle StartPlatformRoutine(engine::Routine routine) {
    if (IGameClient* client = GameClient::Get()) return client->StartRoutine(std::move(routine));
    return CorvaMain::Instance()->StartRoutine(std::move(routine));
}

}  // namespace corva

namespace corva::GameUtil {

using engine::device::JavaRef;
using engine::device::JObject;

namespace {

bool IsAndroid() {
    return engine::Application::platform == engine::RuntimePlatform::Android;
}

}  // namespace

// ---- the Android class ----

JObject Device::Agent() {
    // The class is looked up on first use and the reference kept for later calls. Detach takes it
    // out of the JavaRef wrapper, so this class owns it from here on and Reset has to delete it.
    if (!DeviceAndroid) DeviceAndroid = JavaRef::Class(Device_CLASS_PACKAGE).Detach();
    return DeviceAndroid;
}

// Shared path of the identity getters. The Java method is found by its text at run time, so a
// misspelt name passes the compiler. A null answer from Java becomes "", the same text other
// platforms get, so callers cannot tell the two apart.
std::string Device::AndroidText(std::string_view method) {
    if (!IsAndroid()) return {};
    return engine::device::CallStatic<JString>(Agent(), method).value_or("");
}

// ---- identity and hardware ----

std::string Device::GetAndroidID() {
    return AndroidText("GetAndroidID");
}
std::string Device::GetGAID() {
    return AndroidText("GetGAID");
}
std::string Device::GetIMEI() {
    return AndroidText("GetIMEI");
}
std::string Device::GetNetworkOperatorName() {
    return AndroidText("GetNetworkOperatorName");
}
std::string Device::GetNetworkStatus() {
    return AndroidText("GetNetworkStatus");
}
std::string Device::GetUDID() {
    return AndroidText("GetUDID");
}
std::string Device::GetMacAddress() {
    return AndroidText("GetMacAddress");
}
std::string Device::GetOpenUDID() {
    return AndroidText("GetOpenUDID");
}

std::string Device::GetModel() {
    if (!IsAndroid()) return engine::DeviceInfo::facts.deviceModel;
    return AndroidText("getModel");
}

std::string Device::GetSDCardSelfPath() {
    // The desktop's picture gallery is a folder of the persistent data.
    if (!IsAndroid()) return engine::Application::persistentDataPath + "/Gallery/";
    return AndroidText("GetSDCardSelfPath");
}

// The -1 lets OpenWebView tell "no system version" from a version that is too old.
int Device::_GetBuildVersion() {
    if (!IsAndroid()) return -1;
    return engine::device::CallStatic<int32_t>(Agent(), "GetBuildVersion");
}

bool Device::IsSupportAstc() {
    return engine::DeviceInfo::facts.supportsAstc5x5;
}

// Joins the two facts with an underscore: name "phone" and model "X1" give "phone_X1".
std::string Device::GetDeviceModel() {
    const auto& f = engine::DeviceInfo::facts;
    return f.deviceName + "_" + f.deviceModel;
}

std::string Device::GetDevicePlatform() {
    return engine::DeviceInfo::facts.operatingSystem;
}

// The text is cached whole, resolution included, so a window resized after the first call still
// reports its first size until Reset.
std::string Device::GetDeviceSystemInfo() {
    if (_DeviceInfo) return *_DeviceInfo;
    engine::Log::Info("GetDeviceSystemInfo.isSimulater=:False");
    const auto& f = engine::DeviceInfo::facts;
    std::string resolution =
        std::to_string(engine::Screen::width) + "x" + std::to_string(engine::Screen::height);
    std::string cpu = f.processorType + "_" + std::to_string(f.processorCount);
    std::string gpu = f.graphicsDeviceName + "_" + std::to_string(f.graphicsMemorySize) + "_" +
                      f.graphicsDeviceVersion + "_" + std::to_string(f.graphicsShaderLevel);
    // The values carry no quotation marks here because JsonQuote supplies them. Numbers go out as
    // text too: a 1920 by 1080 screen gives "resolution":"1920x1080", and a memory size of 4096
    // gives "memsize":"4096".
    _DeviceInfo = "{\"simulater\":false,\"resolution\":" + JsonQuote(resolution) +
                  ",\"cpuinfo\":" + JsonQuote(cpu) +
                  ",\"memsize\":" + JsonQuote(std::to_string(f.systemMemorySize)) +
                  ",\"gpuinfo\":" + JsonQuote(gpu) + "}";
    return *_DeviceInfo;
}

// ---- phone functions ----

void Device::CopyToPastBoard(const std::string& txt) {
    if (!IsAndroid()) return;
    engine::device::CallStatic<void>(Agent(), "CopyToPastBoard", {txt});
}

void Device::ShowEvaluation() {
    if (!IsAndroid()) return;
    engine::device::CallStatic<void>(Agent(), "ShowEvaluation");
}

void Device::OpenSettings() {
    engine::device::PermissionService::Get().OpenSettings();
}

void Device::OpenWebView(const std::string& url) {
    int v = _GetBuildVersion();
    // Versions 1 to 20 open nothing; 21 and up go on. The test for -1 comes first because -1 is
    // also below 21, and without it no desktop could open a page.
    if (v != -1 && v < ANDROID_LOLLIPOP) return;
    auto& service = engine::device::WebViewService::Get();
    // One view exists at a time: the previous one is destroyed before its replacement is created,
    // even if it was only hidden.
    if (curWebViewInstance) {
        curWebViewInstance->Destroy();
        curWebViewInstance.reset();
    }
    service.SetAllowJavaScriptOpenWindow(true);
    std::shared_ptr<engine::device::WebView> view = service.Create();
    curWebViewInstance = view;

    engine::device::WebViewConfig config;
    // An opaque, nearly black colour; the division turns 0-255 channels into the 0-1 range, so 28
    // becomes about 0.11.
    const float background[4] = {28 / 255.0f, 22 / 255.0f, 24 / 255.0f, 1};
    std::copy(std::begin(background), std::end(background), config.backgroundColor);
    config.supportMultipleWindows = true;
    config.showToolbar = true;
    config.toolbarAtTop = true;
    config.toolbarAnimated = false;
    config.toolbarAdjustsInset = false;
    config.wideViewPort = true;
    config.zoomEnabled = true;
    config.loadWithOverviewMode = true;
    view->Configure(config);
    view->Load(url);

    // The handler is stored with the view, so capturing the shared pointer would let the view keep
    // itself alive. With the weak one, a close that arrives after the view is gone logs and hides
    // nothing.
    std::weak_ptr<engine::device::WebView> weak = view;
    view->OnShouldClose([weak] {
        if (auto v = weak.lock()) {
            engine::Log::Info("WebView OnShouldClose RawMessage: " + v->url());
            // Closing only hides the view; curWebViewInstance keeps it until the next OpenWebView
            // or Reset.
            if (curWebViewInstance) curWebViewInstance->Hide();
        }
        return true;
    });
    view->OnPageFinished([](int, const std::string& pageUrl) {
        engine::Log::Info("WebView OnPageFinished: " + pageUrl);
    });
    view->OnMessageReceived([](const engine::device::WebViewMessage& message) {
        engine::Log::Info("WebView OnMessageReceived RawMessage: " + message.rawMessage);
        engine::Log::Info("WebView OnMessageReceived Path: " + message.path);
    });
    view->Show(0.4f, false);
}

// ---- local notifications ----

void Device::AddLocalNotification(int type, const std::string& title, const std::string& message,
                                  int32_t delayMs, bool isRepeatDaily) {
    // The delay becomes an absolute UTC time, so later checks need only the clock: 60000 added at
    // 1000000 is due at 1060000. An int32_t delay reaches about 24.8 days ahead.
    const int64_t trigger = engine::device::UtcClock::NowMs() + static_cast<int64_t>(delayMs);
    bool updated = false;
    for (LocalNotifyItem& item : LocalNotifyItems) {
        // Title and message together identify an item; the type plays no part. Adding the same
        // texts under type 2 after type 1 leaves one item of type 1.
        if (item.Title == title && item.Message == message) {
            // Time and repetition follow the latest add; the item keeps its first type.
            item.TriggerTimeMs = trigger;
            item.IsRepeatDaily = isRepeatDaily;
            updated = true;
        }
    }
    if (!updated) LocalNotifyItems.push_back({type, title, message, trigger, isRepeatDaily});
    // Runs after the insert, so an item added with a negative delay is dropped again at once.
    _Prune();
}

// Matches the type stored at the first add, and takes out every item of that type. The type's
// switch in LocalNotifyTypeSettings stays as it was.
void Device::RemoveLocalNotification(int type) {
    std::erase_if(LocalNotifyItems, [type](const LocalNotifyItem& i) { return i.Type == type; });
}

void Device::SwitchLocalNotification(int type, bool enable) {
    // Only the next pause reads this. Items of a disabled type stay in the list, so enabling the
    // type again brings back those not yet due.
    LocalNotifyTypeSettings[type] = enable;
}

void Device::_Prune() {
    // The clock is read once so that the copying pass and the erase agree on which items are past.
    // The comparison is strict: an item due exactly now stays.
    const int64_t now = engine::device::UtcClock::NowMs();
    for (const LocalNotifyItem& item : LocalNotifyItems)
        if (item.TriggerTimeMs < now) LocalNotifyItemsToRemove.push_back(item);
    if (LocalNotifyItemsToRemove.empty()) return;
    std::erase_if(LocalNotifyItems,
                  [now](const LocalNotifyItem& i) { return i.TriggerTimeMs < now; });
    LocalNotifyItemsToRemove.clear();
}

void Device::OnApplicationPause(bool paused) {
    if (!paused) {
        engine::Log::Info("[_ClearLocalNotifications]");
        // The list here survives a pause and is handed over again at the next one, so the phone's
        // copies from the last pause are cleared first.
        if (IsAndroid()) engine::device::CallStatic<void>(Agent(), "ClearLocalNotifications");
        return;
    }
    PlatformEvents::PublishDeviceEvent({std::string("OnDevicePause")});
    const int64_t now = engine::device::UtcClock::NowMs();
    for (const LocalNotifyItem& item : LocalNotifyItems) {
        auto setting = LocalNotifyTypeSettings.find(item.Type);
        // A type without an entry counts as enabled; only an explicit false skips it.
        if (setting != LocalNotifyTypeSettings.end() && !setting->second) continue;
        if (item.TriggerTimeMs <= now) continue;
        // The phone gets the time left, not the original delay: an item added with 60000 and
        // paused 20000 later is passed as 40000. The test above keeps this value positive.
        const int64_t remaining = item.TriggerTimeMs - now;
        engine::Log::Info("[_AddLocalNotification](" + item.Title + "," + item.Message + "," +
                          std::to_string(remaining) + "," +
                          (item.IsRepeatDaily ? "True" : "False") + ")");
        if (IsAndroid())
            engine::device::CallStatic<void>(
                Agent(), "AddLocalNotification",
                {item.Title, item.Message, remaining, item.IsRepeatDaily});
    }
    _Prune();
}

// ---- state ----

void Device::Reset() {
    if (DeviceAndroid) {
        try {
            // The reference was detached from its wrapper, so it must be deleted by hand, and
            // before the handle is cleared below.
            engine::device::JavaBridge::Get().DeleteRef(DeviceAndroid);
        } catch (const std::exception&) {
            // A bridge replaced since no longer knows the reference.
        }
    }
    DeviceAndroid = {};
    LocalNotifyItems.clear();
    LocalNotifyItemsToRemove.clear();
    LocalNotifyTypeSettings.clear();
    _DeviceInfo.reset();
    curWebViewInstance.reset();
    PushToken.clear();
    dependencyStatus = engine::device::DependencyStatus::UnavailableOther;
    isFirebaseInitialized = false;
    _ipAddress.clear();
    _isEU = false;
}

// ---- scripts ----

void Device::Bind(lua::Module& m) {
    using Cb1 = std::function<void(std::string)>;
    // Scripts find these under the name "GameUtil.Device", so renaming an entry breaks their
    // calls. Init, Shutdown, OnApplicationPause and Reset are not registered and remain calls for
    // C++ code.
    lua::Class<Device>(m, "GameUtil.Device")
        .Static("GetAndroidID", &Device::GetAndroidID)
        .Static("GetGAID", &Device::GetGAID)
        .Static("GetIMEI", &Device::GetIMEI)
        .Static("GetNetworkOperatorName", &Device::GetNetworkOperatorName)
        .Static("GetNetworkStatus", &Device::GetNetworkStatus)
        .Static("GetUDID", &Device::GetUDID)
        .Static("GetMacAddress", &Device::GetMacAddress)
        .Static("GetOpenUDID", &Device::GetOpenUDID)
        .Static("GetModel", &Device::GetModel)
        .Static("GetSDCardSelfPath", &Device::GetSDCardSelfPath)
        .Static("_GetBuildVersion", &Device::_GetBuildVersion)
        .Static("GetIDFA", &Device::GetIDFA)
        .Static("GetIDFV", &Device::GetIDFV)
        .Static("GetOaid", &Device::GetOaid)
        .Static("GetPlatform", &Device::GetPlatform)
        .Static("GetChannelType", &Device::GetChannelType)
        .Static("GetPerformanceiOS", &Device::GetPerformanceiOS)
        .Static("Is64bit", &Device::Is64bit)
        .Static("IsSupportAstc", &Device::IsSupportAstc)
        .Static("GetDeviceModel", &Device::GetDeviceModel)
        .Static("GetDevicePlatform", &Device::GetDevicePlatform)
        .Static("GetDeviceSystemInfo", &Device::GetDeviceSystemInfo)
        .Static("CopyToPastBoard", &Device::CopyToPastBoard)
        .Static("ShowEvaluation", &Device::ShowEvaluation)
        .Static("OpenSettings", &Device::OpenSettings)
        .Static("OpenWebView", &Device::OpenWebView)
        .Static("AddLocalNotification", &Device::AddLocalNotification)
        .Static("RemoveLocalNotification", &Device::RemoveLocalNotification)
        .Static("SwitchLocalNotification", &Device::SwitchLocalNotification)
        .Static("EmojiToHexString", &Device::EmojiToHexString)
        .Static("ConvertEmojiToHexString", &Device::ConvertEmojiToHexString)
        .Static("CheckFCMDependAsync", &Device::CheckFCMDependAsync)
        .Static("RequireFCMPermissionAsync", &Device::RequireFCMPermissionAsync)
        .Static("GetPushToken", &Device::GetPushToken)
        .Static("OnRecvPushToken", &Device::OnRecvPushToken)
        .Static("OnRequireFCMPermission", &Device::OnRequireFCMPermission)
        .Static("OnCheckFCMDependResult", &Device::OnCheckFCMDependResult)
        // Lua cannot hold a routine: these start theirs on the client at once.
        .Static("GetIPInfo", [](Cb1 cb) { StartPlatformRoutine(GetIPInfo(std::move(cb))); })
        .Static("GetIPAddress", [] { StartPlatformRoutine(GetIPAddress()); })
        .Static(
            "CheckISEU",
            [](std::function<void(bool)> cb) { StartPlatformRoutine(CheckISEU(std::move(cb))); })
        .Static("GetIP", &Device::GetIP)
        .Static("IsEU", &Device::IsEU)
        .Static("BindGoogleAccount", &Device::BindGoogleAccount)
        .Static("BindFBAccount", &Device::BindFBAccount)
        .StaticProperty("isEU", &Device::isEU);
}

}  // namespace corva::GameUtil
