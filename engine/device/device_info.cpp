/*
 * Maps each device type to a fixed English name; values outside the enum fall past the switch and
 * read "Unknown" too.
 */
#include "engine/device/device_info.h"

namespace engine {

std::string_view DeviceTypeName(DeviceType type) {
    switch (type) {
        case DeviceType::Unknown:
            return "Unknown";
        case DeviceType::Handheld:
            return "Handheld";
        case DeviceType::Console:
            return "Console";
        case DeviceType::Desktop:
            return "Desktop";
    }
    return "Unknown";
}

}  // namespace engine
