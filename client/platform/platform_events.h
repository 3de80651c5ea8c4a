#pragma once
// Publishing of the platform folder's hub events (declared in client/core/hub_events.h).

#include "client/core/hub_events.h"
#include "client/core/type_name.h"

namespace corva::PlatformEvents {

// "Device_OnDeviceEvent" with the array; strings travel as std::string, flags as bool.
void PublishDeviceEvent(const ObjectArray& args);

}  // namespace corva::PlatformEvents
