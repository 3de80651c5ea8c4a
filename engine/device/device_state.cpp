/*
 * Brings the process-wide device state back to its start in one call, so that one test case cannot
 * leak services, messages, clock or facts into the next.
 */
#include "engine/device/device_state.h"

#include "engine/device/analytics.h"
#include "engine/device/ar_session.h"
#include "engine/device/attribution.h"
#include "engine/device/crash_report.h"
#include "engine/device/customer_service.h"
#include "engine/device/device_info.h"
#include "engine/device/event_analytics.h"
#include "engine/device/google_sign_in.h"
#include "engine/device/java_bridge.h"
#include "engine/device/media_player.h"
#include "engine/device/native_dispatch.h"
#include "engine/device/permissions.h"
#include "engine/device/push.h"
#include "engine/device/social.h"
#include "engine/device/utc_clock.h"
#include "engine/device/web_view.h"

namespace engine {

// Covers more than FakePhone does when it ends: the queued messages, the clock, the device facts,
// the AR session and the video decoder are reset here alone. A new service with a process-wide
// slot needs its own line.
void ResetDeviceState() {
    device::ClearNativeMessages();
    device::UtcClock::UseReal();
    DeviceInfo::Reset();
    device::AnalyticsService::Set(nullptr);
    device::ArSession::Set(nullptr);
    device::AttributionService::Set(nullptr);
    device::CrashReportService::Set(nullptr);
    device::CustomerService::Set(nullptr);
    device::EventAnalyticsService::Set(nullptr);
    device::GoogleSignInService::Set(nullptr);
    device::JavaBridge::Set(nullptr);
    device::PermissionService::Set(nullptr);
    device::PushService::Set(nullptr);
    device::SocialService::Set(nullptr);
    device::WebViewService::Set(nullptr);
    device::VideoDecoder::Set(nullptr);
}

}  // namespace engine
