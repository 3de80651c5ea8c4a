/*
 * Puts the platform bridges back by calling the Reset of each in turn; a bridge that gains
 * process-wide state of its own needs a line here to be covered.
 */
#include "client/platform/platform_state.h"

#include "client/platform/ar_placement.h"
#include "client/platform/data_report_utils.h"
#include "client/platform/device.h"
#include "client/platform/platform_settings.h"
#include "client/platform/private_tools.h"
#include "client/platform/screen_tool.h"
#include "client/platform/sdk_interface.h"

namespace corva {

void ResetPlatformState() {
    SDKInterface::Reset();
    GameUtil::Device::Reset();
    DataReportUtils::Reset();
    PrivateTools::Reset();
    PlatformSettings::Reset();
    ArCameraHelper::Reset();
    ScreenTool::Reset();
}

}  // namespace corva
