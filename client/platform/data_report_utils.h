#pragma once
// The scripts' one facade for reporting to the outside analytics services: analytics events,
// user id and properties, consent, attribution events and data, social app events, the
// second analytics' events through the activity, and the crash reporter's user id.
// Key-value lists are read as pairs (key, value); a last unpaired text is ignored, and a
// key given twice keeps its last value. Every operation logs its own failure and returns.
// Main thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/device/java_bridge.h"
#include "engine/device/push.h"

namespace lua {
class Module;
}

namespace corva {

using KeyValueList = std::optional<std::vector<std::string>>;

class DataReportUtils {
  public:
    static inline bool isFirebaseAnalyticsInitialized = false;

    static void Report(const engine::device::JString& eventKey, const KeyValueList& keyValueList);
    static void FirebaseAnalytics_SetConsent(int options);
    static void _FirebaseAnalytics_SetConsent(int options);
    static void SetUserId(const std::string& userId);
    static void SetUserProperty(const std::string& name, const std::string& property);
    // The push SDK's dependency check finished: starts analytics once it is available.
    static void OnCheckFirebaseAnalyticsDependend(engine::device::DependencyStatus result);
    static void TrackRichEvent(const std::string& eventName, const KeyValueList& keyValueList);
    static void TrackTTEvent(const std::string& eventName, const engine::device::JString& json);
    static void LogAppEvent(const std::string& eventName, const KeyValueList& keyValueList,
                            const engine::device::JString& valueToSum);
    static void AFAdditionalData(const std::string& key, const std::string& value);
    static void TrackAdditionalData(const KeyValueList& keyValueList);
    static void SetAndroidIdData(const std::string& androidId);
    static std::string GetAppsFlyerId();
    // Device name, model and system text, built once.
    static const std::string& OSInfo();

    static const std::map<std::string, std::string>& additionalData() { return _AdditionalData; }
    static void Reset();
    static void Bind(lua::Module& m);

  private:
    static inline std::optional<std::string> _OSInfo;
    static inline std::map<std::string, std::string> _AdditionalData;
};

}  // namespace corva
