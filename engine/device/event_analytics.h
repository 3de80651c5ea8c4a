#pragma once
// The second event-analytics service: clock calibration, start, automatic events and
// its distinct id.

#include <memory>
#include <string>
#include <string_view>

#include "engine/device/service.h"

namespace engine::device {

class EventAnalyticsService : public Service<EventAnalyticsService> {
  public:
    virtual ~EventAnalyticsService() = default;
    virtual void CalibrateTimeWithNtp(std::string_view server) = 0;
    virtual void Start(std::string_view projectId) = 0;
    virtual void EnableAutoTrackAll() = 0;
    virtual std::string GetDistinctId() = 0;

    static std::shared_ptr<EventAnalyticsService> MakeDesktop();
};

}  // namespace engine::device
