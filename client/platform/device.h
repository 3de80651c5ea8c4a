#pragma once
// The scripts' device facade: identity and hardware facts, a few phone functions (clipboard,
// web view, evaluation prompt, settings page), local notifications, emoji tokens, and the
// members that talk to outside services (push token, IP location and region, account
// binding). Publishes "Device_OnDeviceEvent" with an object array: the event name, then its
// values. Everything runs on the main thread; SDK completions are handed over to it.
//
// On Android the answers come from static methods of the maker's device class; on other
// platforms the identity getters answer "" (a desktop has no such ids), the model comes from
// the device facts and the build version is -1.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/java_bridge.h"
#include "engine/device/push.h"
#include "engine/scene/routine.h"

namespace engine::device {
class WebView;
}
namespace lua {
class Module;
}

namespace corva::GameUtil {

using engine::device::JString;

class Device {
  public:
    static inline const std::string Device_CLASS_PACKAGE = "com.quillbay.sdk.Device";
    static constexpr int ANDROID_LOLLIPOP = 21;

    struct LocalNotifyItem {
        int Type = 0;
        std::string Title;
        std::string Message;
        int64_t TriggerTimeMs = 0;  // UTC milliseconds
        bool IsRepeatDaily = false;
    };

    // ---- identity and hardware ----
    static std::string GetAndroidID();
    static std::string GetGAID();
    static std::string GetIMEI();
    static std::string GetNetworkOperatorName();
    static std::string GetNetworkStatus();
    static std::string GetUDID();
    static std::string GetMacAddress();
    static std::string GetOpenUDID();
    static std::string GetModel();
    static std::string GetSDCardSelfPath();
    // The system version number; -1 when there is none.
    static int _GetBuildVersion();
    static std::string GetIDFA() { return {}; }
    static std::string GetIDFV() { return {}; }
    static std::string GetOaid() { return {}; }
    static std::string GetPlatform() { return "android"; }
    static int GetChannelType() { return 0; }
    static int GetPerformanceiOS() { return 2; }
    static bool Is64bit() { return sizeof(void*) == 8; }
    static bool IsSupportAstc();
    static std::string GetDeviceModel();
    static std::string GetDevicePlatform();
    // Built once per run; later calls answer the same text.
    static std::string GetDeviceSystemInfo();

    // ---- phone functions ----
    static void CopyToPastBoard(const std::string& txt);
    static void ShowEvaluation();
    static void OpenSettings();
    static void OpenWebView(const std::string& url);

    // ---- local notifications ----
    static void AddLocalNotification(int type, const std::string& title, const std::string& message,
                                     int32_t delayMs, bool isRepeatDaily);
    static void RemoveLocalNotification(int type);
    static void SwitchLocalNotification(int type, bool enable);
    // Paused: hands the pending notifications to the phone; resumed: clears the phone's.
    static void OnApplicationPause(bool paused);
    static const std::vector<LocalNotifyItem>& localNotifyItems() { return LocalNotifyItems; }

    // ---- emoji ----
    // Every emoji of the fixed pattern becomes "[0x<hex>]".
    static std::string EmojiToHexString(const std::string& emoji);
    static std::string ConvertEmojiToHexString(const std::string& emoji);

    // ---- push ----
    static void Init();
    static void Shutdown();
    static void CheckFCMDependAsync(std::function<void(bool)> cb);
    static void RequireFCMPermissionAsync(std::function<void(bool, std::string)> cb);
    static std::string GetPushToken() { return PushToken; }
    static void OnRecvPushToken(const std::string& token);
    static void OnRequireFCMPermission(bool complete, const std::string& msg);
    static void OnCheckFCMDependResult(bool available);

    // ---- IP and region ----
    // Routines the caller runs over frames. GetIPInfo always calls back once: the country
    // code, or "" when the look-up failed or the answer had none.
    static engine::Routine GetIPInfo(std::function<void(std::string)> cb);
    static engine::Routine GetIPAddress();
    static std::string GetIP() { return _ipAddress; }
    // Whether the code (any letter case) names a country of the European list.
    static bool IsEU(const JString& regionCode);
    // Always calls back once; an unknown region (failed or unreadable look-up, no country)
    // counts as European, so consent is never assumed.
    static engine::Routine CheckISEU(std::function<void(bool)> cb);
    static bool isEU() { return _isEU; }

    // ---- account binding ----
    static void BindGoogleAccount(const std::string& clientId,
                                  std::function<void(std::string)> successCallback,
                                  std::function<void(std::string)> failedCallback);
    static void BindFBAccount(std::function<void(std::string)> successCallback,
                              std::function<void(std::string)> failedCallback);

    // Back to the state of a fresh start (tests).
    static void Reset();
    static void Bind(lua::Module& m);

    static inline std::string PushToken;
    static inline engine::device::DependencyStatus dependencyStatus =
        engine::device::DependencyStatus::UnavailableOther;
    static inline bool isFirebaseInitialized = false;

  private:
    static engine::device::JObject Agent();
    static std::string AndroidText(std::string_view method);
    static void _Prune();
    static engine::Routine _LookUpIPInfo(std::function<void(std::optional<std::string>)> done);
    static engine::Routine _GetTokenRoutine();
    static void _OnTokenReceivedImpl(const std::string& token);
    static void _OnMessageReceived(const engine::device::PushMessage& message);

    static inline engine::device::JObject DeviceAndroid;
    static inline std::vector<LocalNotifyItem> LocalNotifyItems;
    static inline std::vector<LocalNotifyItem> LocalNotifyItemsToRemove;
    static inline std::map<int, bool> LocalNotifyTypeSettings;
    static inline std::optional<std::string> _DeviceInfo;
    static inline std::shared_ptr<engine::device::WebView> curWebViewInstance;
    static inline std::string _ipAddress;
    static inline bool _isEU = false;
};

}  // namespace corva::GameUtil

namespace corva {
// Runs a routine over frames on the client's persistent entry component, or on the hub's
// object before the client is installed.
engine::RoutineHandle StartPlatformRoutine(engine::Routine routine);
}  // namespace corva
