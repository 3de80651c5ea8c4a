/*
 * Passes the game's events, user ids and consent choices to the analytics, attribution, crash and
 * social services, and one kind of event to the Android activity. Reporting calls run inside
 * Guard, so a failure is logged and does not reach the caller. Analytics calls do nothing until
 * OnCheckFirebaseAnalyticsDependend sees an Available result and sets the shared flag; the other
 * services do not wait for it. Event parameters arrive as flat lists of alternating keys and
 * values.
 */
#include "client/platform/data_report_utils.h"

#include <charconv>
#include <functional>
#include <stdexcept>

#include "client/platform/device.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/device/analytics.h"
#include "engine/device/attribution.h"
#include "engine/device/crash_report.h"
#include "engine/device/device_info.h"
#include "engine/device/social.h"
#include "lua/binder.h"

namespace corva {

using engine::device::AnalyticsParameter;
using engine::device::AnalyticsService;
using engine::device::AttributionService;

namespace {

// What the body did before it threw stays done. Where guarded methods call each other, the inner
// guard takes the failure and the outer body carries on.
void Guard(std::string_view operation, const std::function<void()>& fn) {
    engine::Guarded(engine::LogType::Exception, std::string(operation) + ": ", fn);
}

template <class F>
void ForPairs(const KeyValueList& list, F each) {
    // A null list counts as no pairs, so the event itself is still sent.
    if (!list) return;
    // A last key without a value is skipped: {a, 1, b} gives only (a, 1). Writing the bound as i +
    // 1 also keeps an empty list from wrapping the unsigned size, as size() - 1 would.
    for (size_t i = 0; i + 1 < list->size(); i += 2) each((*list)[i], (*list)[i + 1]);
}

// Strips only spaces and tabs; a line break stays and makes ParseNumber refuse the text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whole-text numbers, the same in every process locale.
template <class T>
T ParseNumber(std::string_view text) {
    std::string_view t = Trim(text);
    // from_chars accepts a leading minus but no plus, so one plus is removed: "+5" gives 5, while
    // "++5" is refused.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The end check refuses a number followed by other text: "12abc" parses as 12 but stops at the
    // a. A value out of the type's range sets ec and is refused too.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
    return value;
}

}  // namespace

const std::string& DataReportUtils::OSInfo() {
    // Built on first use and kept until Reset, so later changes to the device facts do not show.
    if (!_OSInfo) {
        const auto& f = engine::DeviceInfo::facts;
        _OSInfo = f.deviceName + "_" + f.deviceModel + "_" + f.operatingSystem;
    }
    return *_OSInfo;
}

void DataReportUtils::Report(const engine::device::JString& eventKey,
                             const KeyValueList& keyValueList) {
    Guard("_Report", [&] {
        // Events reported before analytics is ready are dropped, not kept for later.
        if (!isFirebaseAnalyticsInitialized) return;
        if (!eventKey) {
            engine::Log::Error("_Report: eventKey is null");
            return;
        }
        std::vector<AnalyticsParameter> paramterList;
        ForPairs(keyValueList, [&](const std::string& key, const std::string& value) {
            engine::Log::Info("_Report Param " + key + "  " + value);
            if (key == "sumToValue") {
                // A bad number throws out to the guard, so the whole event is lost, not just its
                // amount.
                const double amount = ParseNumber<double>(value);
                // One pair becomes three parameters: sumToValue "4.99" is sent as value 4.99,
                // price 4.99 and currency USD, and the key sumToValue itself is not sent.
                paramterList.push_back({std::string(AnalyticsService::kParameterValue), amount});
                paramterList.push_back({std::string(AnalyticsService::kParameterPrice), amount});
                paramterList.push_back(
                    {std::string(AnalyticsService::kParameterCurrency), std::string("USD")});
            } else {
                // Other values go as text even when they look like numbers, and a repeated key is
                // passed on each time.
                paramterList.push_back({key, value});
            }
        });
        AnalyticsService::Get().LogEvent(*eventKey, paramterList);
    });
}

// The options are bits: 1 covers both analytics storages, 2 and 4 the first and second attribution
// flags. So 7 grants everything, while 5 grants the storages and the second flag but not the
// first.
void DataReportUtils::FirebaseAnalytics_SetConsent(int options) {
    Guard("FirebaseAnalytics_SetConsent", [&] {
        // Returns quietly when analytics is not ready, so the attribution service still gets its
        // consent below.
        _FirebaseAnalytics_SetConsent(options);
        auto& attribution = AttributionService::Get();
        attribution.SetConsentData(engine::device::AttributionConsent::ForGdprUser(
            (options & 2) != 0, (options & 4) != 0));
        // Comes after SetConsentData so that the service has the user's choice before it is
        // started.
        attribution.Start();
    });
}

void DataReportUtils::_FirebaseAnalytics_SetConsent(int options) {
    Guard("_FirebaseAnalytics_SetConsent", [&] {
        if (!isFirebaseAnalyticsInitialized) return;
        using engine::device::ConsentStatus;
        using engine::device::ConsentType;
        const ConsentStatus status = (options & 1) ? ConsentStatus::Granted : ConsentStatus::Denied;
        AnalyticsService::Get().SetConsent(
            {{ConsentType::AnalyticsStorage, status}, {ConsentType::AdStorage, status}});
    });
}

void DataReportUtils::SetUserId(const std::string& userId) {
    Guard("SetUserId", [&] {
        // Analytics gets the id with the device text joined on directly: "42" and "a_b_c" become
        // "42a_b_c". The crash service gets the plain id, whether or not analytics is ready.
        if (isFirebaseAnalyticsInitialized) AnalyticsService::Get().SetUserId(userId + OSInfo());
        engine::device::CrashReportService::Get().SetUserId(userId);
    });
}

void DataReportUtils::SetUserProperty(const std::string& name, const std::string& property) {
    Guard("SetUserProperty", [&] {
        if (isFirebaseAnalyticsInitialized) AnalyticsService::Get().SetUserProperty(name, property);
    });
}

void DataReportUtils::OnCheckFirebaseAnalyticsDependend(engine::device::DependencyStatus result) {
    Guard("OnCheckFirebaseAnalyticsDependend", [&] {
        // Later results are ignored after a success; after a failure the flag is still false, so a
        // new Available result can finish the set-up.
        if (isFirebaseAnalyticsInitialized) return;
        if (result != engine::device::DependencyStatus::Available) {
            engine::Log::Error("Could not resolve all Firebase dependencies: " +
                               std::string(engine::device::DependencyStatusName(result)));
            return;
        }
        // Set before the steps below, because the consent, user id and report methods skip
        // analytics while it is false.
        isFirebaseAnalyticsInitialized = true;
        if (GameUtil::Device::isEU()) {
            // No entry and a stored 0 are treated alike: no consent is sent from here.
            const int stored = engine::Prefs::GetInt("FirebaseAnalytics_SetConsent", 0);
            if (stored != 0) _FirebaseAnalytics_SetConsent(stored);
        } else {
            // Only bit 1 of the 7 is read by this method. The attribution service is neither given
            // consent nor started on this path; that happens in FirebaseAnalytics_SetConsent.
            _FirebaseAnalytics_SetConsent(7);
        }
        // Follows the consent step, so that any choice sent above is in place before collection is
        // turned on.
        AnalyticsService::Get().SetAnalyticsCollectionEnabled(true);
        // The device identifier serves as the user id until a caller sets another.
        SetUserId(engine::DeviceInfo::facts.deviceUniqueIdentifier);
        Report("LaunchStart", std::vector<std::string>{"CheckAndFixDependenciesAsync", "true"});
    });
}

void DataReportUtils::TrackRichEvent(const std::string& eventName,
                                     const KeyValueList& keyValueList) {
    Guard("TrackRichEvent", [&] {
        engine::Log::Info("TrackRichEvent " + eventName);
        std::map<std::string, std::string> trackEventDict;
        ForPairs(keyValueList, [&](const std::string& key, const std::string& value) {
            engine::Log::Info("TrackRichEvent Param " + key + "  " + value);
            // A repeated key keeps its last value, unlike in Report, which sends them all.
            trackEventDict[key] = value;
        });
        AttributionService::Get().SendEvent(eventName, trackEventDict);
    });
}

void DataReportUtils::TrackTTEvent(const std::string& eventName,
                                   const engine::device::JString& json) {
    Guard("TrackTTEvent", [&] {
        engine::Log::Info("TrackTikTokEvent " + eventName + "  " + json.value_or(""));
        engine::device::JavaRef activity = engine::device::CurrentActivity();
        // Without a current activity the event is dropped, though it has already been logged.
        if (!activity) return;
        engine::device::CallObject<void>(activity.get(), "trackTTEvent",
                                         {eventName, engine::device::JStr(json)});
    });
}

void DataReportUtils::LogAppEvent(const std::string& eventName, const KeyValueList& keyValueList,
                                  const engine::device::JString& valueToSum) {
    Guard("LogAppEvent", [&] {
        engine::Log::Info("LogAppEvent " + eventName);
        // Left empty when no sum is given, so the service can tell that from a sum of "0".
        std::optional<float> value;
        if (valueToSum) {
            // Text that is not a number throws here and the whole event is dropped.
            value = ParseNumber<float>(*valueToSum);
            engine::Log::Info("LogAppEvent valueToSum " + *valueToSum);
        }
        std::map<std::string, std::string> purchaseEventDict;
        ForPairs(keyValueList, [&](const std::string& key, const std::string& v) {
            engine::Log::Info("LogAppEvent Param " + key + "  " + v);
            purchaseEventDict[key] = v;
        });
        engine::device::SocialService::Get().LogAppEvent(eventName, value, purchaseEventDict);
    });
}

void DataReportUtils::AFAdditionalData(const std::string& key, const std::string& value) {
    Guard("AFAdditionalData", [&] {
        // The map grows across calls and is sent whole each time: after (a, 1) and then (b, 2),
        // the second call sends both. An existing key is overwritten.
        _AdditionalData[key] = value;
        AttributionService::Get().SetAdditionalData(_AdditionalData);
    });
}

void DataReportUtils::TrackAdditionalData(const KeyValueList& keyValueList) {
    Guard("TrackAdditionalData", [&] {
        ForPairs(keyValueList, [&](const std::string& key, const std::string& value) {
            engine::Log::Info("TrackAdditionalData Param " + key + "  " + value);
            _AdditionalData[key] = value;
        });
        // Sent once after all pairs are merged; a null list sends the current map again.
        AttributionService::Get().SetAdditionalData(_AdditionalData);
    });
}

void DataReportUtils::SetAndroidIdData(const std::string& androidId) {
    Guard("SetAndroidIdData", [&] { AttributionService::Get().SetAndroidId(androidId); });
}

std::string DataReportUtils::GetAppsFlyerId() {
    std::string id;
    // If the service throws, the id stays empty and the caller gets "".
    Guard("GetAppsFlyerId", [&] { id = AttributionService::Get().GetId(); });
    return id;
}

// Clears only the state held here; the services keep what they were given. The next Available
// result then runs the whole start-up sequence again.
void DataReportUtils::Reset() {
    isFirebaseAnalyticsInitialized = false;
    _OSInfo.reset();
    _AdditionalData.clear();
}

void DataReportUtils::Bind(lua::Module& m) {
    lua::Class<DataReportUtils>(m, "DataReportUtils")
        .Static("isFirebaseAnalyticsInitialized", &DataReportUtils::isFirebaseAnalyticsInitialized)
        .StaticProperty("OSInfo", [] { return OSInfo(); })
        .Static("Report", &DataReportUtils::Report)
        .Static("FirebaseAnalytics_SetConsent", &DataReportUtils::FirebaseAnalytics_SetConsent)
        .Static("_FirebaseAnalytics_SetConsent", &DataReportUtils::_FirebaseAnalytics_SetConsent)
        .Static("SetUserId", &DataReportUtils::SetUserId)
        .Static("SetUserProperty", &DataReportUtils::SetUserProperty)
        .Static("OnCheckFirebaseAnalyticsDependend",
                [](int status) {
                    // The scripts pass a plain number; any value other than Available ends in the
                    // error branch.
                    OnCheckFirebaseAnalyticsDependend(
                        static_cast<engine::device::DependencyStatus>(status));
                })
        .Static("TrackRichEvent", &DataReportUtils::TrackRichEvent)
        .Static("TrackTTEvent", &DataReportUtils::TrackTTEvent)
        .Static("LogAppEvent", &DataReportUtils::LogAppEvent)
        .Static("AFAdditionalData", &DataReportUtils::AFAdditionalData)
        .Static("TrackAdditionalData", &DataReportUtils::TrackAdditionalData)
        .Static("SetAndroidIdData", &DataReportUtils::SetAndroidIdData)
        .Static("GetAppsFlyerId", &DataReportUtils::GetAppsFlyerId);
}

}  // namespace corva
