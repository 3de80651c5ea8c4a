// The device facade: local notifications over a pinned clock, emoji tokens, the device
// information text, the web view's version gate and desktop answers.

#include "engine/core/application.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

using engine::device::UtcClock;
using GameUtil::Device;

class DeviceTest : public PlatformTest {
  protected:
    // The phone's "AddLocalNotification" calls as "title,message,delay,repeat".
    std::vector<std::string> Handed() {
        std::vector<std::string> out;
        for (const auto& c : phone->java->calls()) {
            // Other calls, such as the clearing of the phone's notifications, are left out. The
            // typed reads below throw if an argument has another type, so the delay must be passed
            // as a 64-bit integer.
            if (c.method != "AddLocalNotification") continue;
            out.push_back(std::get<std::string>(c.args[0]) + "," +
                          std::get<std::string>(c.args[1]) + "," +
                          std::to_string(std::get<int64_t>(c.args[2])) + "," +
                          (std::get<bool>(c.args[3]) ? "true" : "false"));
        }
        return out;
    }
};

TEST_F(DeviceTest, SameTitleAndMessageKeepOneItemWithTheLatestAdd) {
    Device::AddLocalNotification(1, "Harvest", "Ready", 60'000, false);
    // The clock moves so that the two adds differ: the first would trigger at start + 60000, the
    // second at start + 61000. The trigger check below holds only for the second.
    UtcClock::Advance(1'000);
    Device::AddLocalNotification(2, "Harvest", "Ready", 60'000, true);
    ASSERT_EQ(Device::localNotifyItems().size(), 1u);
    const auto& item = Device::localNotifyItems()[0];
    EXPECT_EQ(item.TriggerTimeMs, UtcClock::NowMs() + 60'000);
    EXPECT_TRUE(item.IsRepeatDaily);
    // The item keeps its first type: only that type's removal reaches it.
    EXPECT_EQ(item.Type, 1);
    // The second add used type 2, but no item carries that type, so nothing goes.
    Device::RemoveLocalNotification(2);
    EXPECT_EQ(Device::localNotifyItems().size(), 1u);
    Device::RemoveLocalNotification(1);
    EXPECT_TRUE(Device::localNotifyItems().empty());
}

TEST_F(DeviceTest, PauseHandsPendingItemsWithRemainingDelaysAndSkipsSwitchedOffTypes) {
    Device::AddLocalNotification(3, "Shield", "Ends", 10'000, false);
    Device::AddLocalNotification(4, "Build", "Done", 20'000, true);
    Device::SwitchLocalNotification(3, false);
    UtcClock::Advance(4'000);
    // After 4000 ms "Build" has 20000 - 4000 = 16000 left. "Shield" would have 6000 left, but its
    // type is switched off.
    Device::OnApplicationPause(true);
    EXPECT_EQ(Handed(), std::vector<std::string>{"Build,Done,16000,true"});
    EXPECT_EQ(Device::localNotifyItems().size(), 2u) << "switched off stays in the list";
    EXPECT_EQ(events, std::vector<std::string>{"Device OnDevicePause"});
    EXPECT_TRUE(log.Contains("[_AddLocalNotification](Build,Done,16000,True)"));

    // Resume clears the phone only; the next pause hands the rest with shorter delays.
    phone->java->ClearCalls();
    Device::OnApplicationPause(false);
    EXPECT_EQ(phone->java->CallTexts(),
              std::vector<std::string>{"com.quillbay.sdk.Device.ClearLocalNotifications():void"});
    EXPECT_EQ(Device::localNotifyItems().size(), 2u);
    Device::SwitchLocalNotification(3, true);
    // Now 5000 ms have passed since the adds, which leaves 10000 - 5000 = 5000 and 20000 - 5000 =
    // 15000. The delays are counted from the stored trigger time, not from the last pause.
    UtcClock::Advance(1'000);
    phone->java->ClearCalls();
    Device::OnApplicationPause(true);
    EXPECT_EQ(Handed(),
              (std::vector<std::string>{"Shield,Ends,5000,false", "Build,Done,15000,true"}));

    // A passed item goes at the next pause, repeating or not.
    UtcClock::Advance(30'000);
    phone->java->ClearCalls();
    Device::OnApplicationPause(true);
    EXPECT_TRUE(Handed().empty());
    EXPECT_TRUE(Device::localNotifyItems().empty());
}

TEST_F(DeviceTest, EmptyPauseOnlyPublishes) {
    Device::OnApplicationPause(true);
    EXPECT_EQ(events, std::vector<std::string>{"Device OnDevicePause"});
    // With no items the phone is not called at all, not even to clear.
    EXPECT_TRUE(phone->java->CallTexts().empty());
}

TEST_F(DeviceTest, NegativeDelayIsPrunedAtOnce) {
    // The trigger time already lies one millisecond in the past, and the daily repeat does not
    // save the item.
    Device::AddLocalNotification(1, "Old", "News", -1, true);
    EXPECT_TRUE(Device::localNotifyItems().empty());
}

TEST_F(DeviceTest, EmojiBecomeHexTokens) {
    const std::pair<std::string, std::string> cases[] = {
        {"\u2122", "[0x2122]"},
        {"\u303D", "[0x303d]"},
        {"a\U0001F600b", "a[0x1f600]b"},
        {"\u2764\uFE0F", "[0x2764fe0f]"},
        {"1\u20E3", "[0x3120e3]"},
        {"#\uFE0F\u20E3", "[0x23fe0f20e3]"},
        {"\U0001F468\u200D\U0001F469", "[0x1f468200d][0x1f469]"},
        {"x\u3030", "x[0x3030]"},
        {"A\u3030", "[0x413030]"},
        {"\\uA9 \\Ua9", "[0x5c007500410039] [0x5c005500610039]"},
        {"abc", "abc"},
        {"k 9 | \u00e5", "k 9 | \u00e5"},
        {"", ""},
        {"\xff\xfe ok \u2122", "\xff\xfe ok [0x2122]"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Device::EmojiToHexString(in), out) << in;
    EXPECT_EQ(Device::ConvertEmojiToHexString(""), "");
}

TEST_F(DeviceTest, SystemInfoIsBuiltOnceAsCompactJson) {
    // The size must be set before the first call, because the text built there is kept.
    engine::Screen::width = 1600;
    engine::Screen::height = 900;
    const std::string first = Device::GetDeviceSystemInfo();
    EXPECT_EQ(first,
              "{\"simulater\":false,\"resolution\":\"1600x900\",\"cpuinfo\":\"x86_64_8\","
              "\"memsize\":\"16384\","
              "\"gpuinfo\":\"Headless Renderer_2048_Headless 1.0_50\"}");
    // The new width must not show up: the second call returns the stored text with 1600x900.
    engine::Screen::width = 800;
    EXPECT_EQ(Device::GetDeviceSystemInfo(), first);
    EXPECT_TRUE(log.Contains("GetDeviceSystemInfo.isSimulater=:False"));
}

TEST_F(DeviceTest, WebViewOpensFromLollipopOrWithoutVersion) {
    auto& java = *phone->java;
    // 20 is just below Lollipop, which is API level 21, so no view is made.
    java.Answer("com.quillbay.sdk.Device.GetBuildVersion", int32_t{20});
    Device::OpenWebView("https://help.example/a");
    EXPECT_TRUE(phone->webViews->views.empty());

    // -1 stands for an unknown version, the same answer the desktop gives, and it lets the view
    // open.
    java.Answer("com.quillbay.sdk.Device.GetBuildVersion", int32_t{-1});
    Device::OpenWebView("https://help.example/a");
    Device::OpenWebView("https://help.example/b");
    ASSERT_EQ(phone->webViews->views.size(), 2u);
    // The list keeps destroyed views too, so the replaced one can still be looked at.
    auto& first = *phone->webViews->views[0];
    auto& second = *phone->webViews->views[1];
    EXPECT_TRUE(first.destroyed) << "opening another replaces the view";
    EXPECT_EQ(second.loaded, "https://help.example/b");
    EXPECT_FLOAT_EQ(second.fade, 0.4f);
    EXPECT_TRUE(second.config.showToolbar && second.config.zoomEnabled &&
                !second.config.toolbarAnimated);
    EXPECT_FLOAT_EQ(second.config.backgroundColor[0], 28 / 255.0f);
    ASSERT_TRUE(second.shouldClose);
    // Calling the handler does the work of closing: it allows the close, hides the view and logs
    // the page's address.
    EXPECT_TRUE(second.shouldClose());
    EXPECT_TRUE(second.hidden);
    EXPECT_TRUE(log.Contains("WebView OnShouldClose RawMessage: https://help.example/b"));
}

TEST_F(DeviceTest, AndroidGettersAskTheDeviceClassAndDesktopAnswersItself) {
    phone->java->Answer("com.quillbay.sdk.Device.getModel", std::string("P6"));
    phone->java->Answer("com.quillbay.sdk.Device.GetAndroidID", engine::device::JValue{});
    EXPECT_EQ(Device::GetModel(), "P6");
    EXPECT_EQ(Device::GetAndroidID(), "") << "a null answer reads as empty";

    // From here the platform is a desktop one. The recorded calls are cleared so that the last
    // check covers only the desktop answers, none of which may reach Java.
    engine::Application::platform = engine::RuntimePlatform::LinuxPlayer;
    phone->java->ClearCalls();
    EXPECT_EQ(Device::GetModel(), "Desktop PC");
    EXPECT_EQ(Device::_GetBuildVersion(), -1);
    EXPECT_EQ(Device::GetAndroidID(), "");
    // The platform name stays "android" on the desktop as well.
    EXPECT_EQ(Device::GetPlatform(), "android");
    EXPECT_EQ(Device::GetDeviceModel(), "corva-desktop_Desktop PC");
    EXPECT_TRUE(Device::Is64bit());
    EXPECT_TRUE(phone->java->CallTexts().empty());
}

}  // namespace
}  // namespace corva::testing
