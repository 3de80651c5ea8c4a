/*
 * Draws a toggle button and, while it is on, a panel of rich text rebuilt from live engine and
 * client values on each draw. The drawing callback is registered while the component is enabled
 * and removed when it is disabled, so a disabled monitor costs no drawing. Whether the panel is
 * open and how far it is scrolled stay in the component between draws.
 */
#include "client/core/system_monitor.h"

#include <cstdio>

#include "client/core/game_client.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/device/device_info.h"
#include "engine/imgui/dev_gui.h"
#include "engine/scene/game_object.h"

namespace corva::Core::Corva {

namespace {

using engine::DevGui;

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Builds one "label:value" item with only the value coloured; `end` follows the closing tag, so
// separators and line breaks keep the default colour.
std::string Tagged(std::string_view label, std::string_view color, std::string_view value,
                   std::string_view end) {
    std::string s(label);
    s += ":<color=#";
    s += color;
    s += ">";
    s += value;
    s += "</color>";
    s += end;
    return s;
}

DevGui::Style FactsStyle(int fontSize) {
    DevGui::Style s;
    s.box = true;
    s.richText = true;
    s.fontSize = fontSize;
    s.alignment = DevGui::Anchor::MiddleLeft;
    return s;
}

}  // namespace

SystemMonitor* SystemMonitor::Instance() {
    if (SystemMonitor* live = mInstance.get()) return live;
    engine::GameObject* go = engine::GameObject::Create("SystemMonitor");
    engine::DontDestroyOnLoad(go);
    SystemMonitor* monitor = go->AddComponent<SystemMonitor>();
    // The component does not record itself, so the reference is stored here; without it the next
    // call would create a second object.
    mInstance = monitor;
    return monitor;
}

std::string SystemMonitor::FactsText() {
    const engine::DeviceFacts& f = engine::DeviceInfo::facts;
    using std::to_string;
    std::string s;
    s += "分辨率:<color=#00ffffff>" + to_string(engine::Screen::width) + "x" +
         to_string(engine::Screen::height) + "</color>,";
    s += Tagged("内存", "00ffffff", to_string(f.systemMemorySize), ",");
    s += Tagged("显存", "00ffffff", to_string(f.graphicsMemorySize), ",");
    s += Tagged("deltaTime", "00ffffff", Fixed(engine::Time::deltaTime, 4), ",");
    s += Tagged("游戏运行时间", "00ffffff", Fixed(engine::Time::realtimeSinceStartup, 1), ",");
    s += Tagged("设备唯一id", "ff00ffff", f.deviceUniqueIdentifier, "\n");
    s += Tagged("显卡", "ffff00ff", f.graphicsDeviceName, ",");
    s += Tagged("显卡版本", "ffff00ff", f.graphicsDeviceVersion, ",");
    s += Tagged("Shader版本", "ffff00ff", to_string(f.graphicsShaderLevel), "\n");
    s += Tagged("操作系统", "3ca5acff", f.operatingSystem, "\n");
    s += Tagged("CPU架构", "3b9fe5ff", f.processorType, ",");
    s += Tagged("CPU核心数", "3b9fe5ff", to_string(f.processorCount), "\n");
    s += Tagged("持久保存路径", "8b7decff", engine::Application::persistentDataPath, "\n");
    s += Tagged("内部资源路径", "8b7decff", engine::Application::streamingAssetsPath, "\n");
    // These colours have six digits, without the alpha pair the others carry.
    s += Tagged("model", "96aa2a", f.deviceModel, ",");
    s += Tagged("name", "96aa2a", f.deviceName, ",");
    s += Tagged("type", "96aa2a", engine::DeviceTypeName(f.deviceType), ",");
    return s;
}

std::string SystemMonitor::FpsText() {
    // Without a client both rates read 0.00, so the panel can be drawn before one exists.
    const IGameClient* client = GameClient::Get();
    const double fps = client ? client->FPS() : 0.0;
    const double low = client ? client->LowFPS() : 0.0;
    return "FPS:<color=#00ffffff>" + Fixed(fps, 2) + "</color>(<color=#ff0000ff>" + Fixed(low, 2) +
           "</color>)";
}

void SystemMonitor::OnEnable() {
    // The callback holds a plain `this`, which is also the key that OnDisable passes to remove it.
    DevGui::AddDrawer(this, [this] { OnGUI(); });
}

void SystemMonitor::OnDisable() {
    DevGui::RemoveDrawer(this);
}

void SystemMonitor::OnGUI() {
    if (DevGui::Button({0, 0, 50, 50}, isShowSys ? "Off" : "On")) isShowSys = !isShowSys;
    // Returns before BeginScrollView, so begin and end calls stay paired.
    if (!isShowSys) return;
    // The view takes the left half of the screen and leaves 50 pixels free above and below. On
    // 1920x1080 it is 960x980: the facts fill the upper 940 and the frame rates the last 40. The
    // fields' results are dropped, so typed text does not last.
    const float w = static_cast<float>(engine::Screen::width) / 2;
    const float h = static_cast<float>(engine::Screen::height) - 100;
    _ScrollPosition = DevGui::BeginScrollView({0, 50, w, h}, _ScrollPosition, "SystemFacts");
    (void)DevGui::TextField({0, 0, w, h - 40}, FactsText(), "SystemFactsText", FactsStyle(14));
    (void)DevGui::TextField({0, h - 40, w, 40}, FpsText(), "SystemFps", FactsStyle(20));
    DevGui::EndScrollView();
}

}  // namespace corva::Core::Corva
