#pragma once
// Crash reports: set-up with the application id, the uncaught-exception handler and the
// user id attached to reports.

#include <memory>
#include <string_view>

#include "engine/device/service.h"

namespace engine::device {

class CrashReportService : public Service<CrashReportService> {
  public:
    virtual ~CrashReportService() = default;
    virtual void SetDebugMode(bool debug) = 0;
    virtual void Init(std::string_view appId) = 0;
    virtual void EnableExceptionHandler() = 0;
    virtual void SetUserId(std::string_view userId) = 0;

    static std::shared_ptr<CrashReportService> MakeDesktop();
};

}  // namespace engine::device
