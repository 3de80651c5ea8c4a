#pragma once
// Event analytics of the push SDK's family: events with parameters, consent, user id and
// properties, the collection switch. Fire and forget.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "engine/device/service.h"

namespace engine::device {

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

enum class ConsentType { AnalyticsStorage, AdStorage };
enum class ConsentStatus { Granted, Denied };

class AnalyticsService : public Service<AnalyticsService> {
  public:
    // The SDK's standard parameter names.
    static constexpr std::string_view kParameterValue = "value";
    static constexpr std::string_view kParameterPrice = "price";
    static constexpr std::string_view kParameterCurrency = "currency";

    virtual ~AnalyticsService() = default;
    // No parameters sends the event by name only.
    virtual void LogEvent(std::string_view name,
                          std::span<const AnalyticsParameter> parameters) = 0;
    virtual void SetConsent(const std::map<ConsentType, ConsentStatus>& consent) = 0;
    virtual void SetUserId(std::string_view userId) = 0;
    virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;

    static std::shared_ptr<AnalyticsService> MakeDesktop();
};

}  // namespace engine::device
