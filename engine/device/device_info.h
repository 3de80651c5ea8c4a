#pragma once
// The device and run-time facts the client reports (error reports, the system monitor).
// Headless there is no phone to ask: these are fixed desktop values that tests and the
// command line may change. Screen size, folders and reachability live in application.h.

#include <string>
#include <string_view>

namespace engine {

enum class DeviceType { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 };

// "Desktop", "Handheld", ...
std::string_view DeviceTypeName(DeviceType type);

struct DeviceFacts {
    std::string deviceUniqueIdentifier = "00000000-desktop-corva-0000-000000000000";
    std::string deviceModel = "Desktop PC";
    std::string deviceName = "corva-desktop";
    DeviceType deviceType = DeviceType::Desktop;
    std::string operatingSystem = "Linux 64bit";
    int systemMemorySize = 16384;   // MB
    int graphicsMemorySize = 2048;  // MB
    std::string graphicsDeviceName = "Headless Renderer";
    std::string graphicsDeviceVersion = "Headless 1.0";
    int graphicsShaderLevel = 50;
    std::string processorType = "x86_64";
    int processorCount = 8;
    // Block-compressed textures of the phone GPUs; desktop GPUs lack them.
    bool supportsAstc5x5 = false;
};

struct DeviceInfo {
    // The facts every reader sees. Main thread.
    static inline DeviceFacts facts;
    static void Reset() { facts = DeviceFacts{}; }
};

}  // namespace engine
