// The native SDK bridge: the variant per platform, what each operation sends to the
// activity (null versus "" and the answer kind), defaults without a native side, the
// vendor permission class, and the native side's own messages.

#include <thread>

#include "client/platform/sdk_listener.h"
#include "engine/scene/game_object.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

using engine::device::JValue;

class SdkBridgeTest : public PlatformTest {};

// The bridge is chosen on the first GetInstance after a Reset and then kept. Each row therefore
// resets before it sets its platform, and afterwards switches to Android to show that the same
// pointer comes back.
TEST_F(SdkBridgeTest, ChoosesTheVariantByPlatformAndKeepsIt) {
    struct Case {
        engine::RuntimePlatform platform;
        const char* variant;
    };
    const Case cases[] = {{engine::RuntimePlatform::Android, "SDKInterfaceAndriod"},
                          {engine::RuntimePlatform::IPhonePlayer, "SDKInterfaceIOS"},
                          {engine::RuntimePlatform::LinuxEditor, "SDKInterfacePC"},
                          {engine::RuntimePlatform::WindowsPlayer, "SDKInterfacePC"}};
    for (const Case& c : cases) {
        SDKInterface::Reset();
        engine::Application::platform = c.platform;
        SDKInterface* first = SDKInterface::GetInstance();
        EXPECT_EQ(engine::ShortTypeName(typeid(*first)), c.variant);
        engine::Application::platform = engine::RuntimePlatform::Android;
        EXPECT_EQ(SDKInterface::GetInstance(), first) << "a second call gives the same bridge";
        EXPECT_FALSE(first->Running());
    }
}

// Every bridge operation on Android: the activity method, its one argument and the kind of
// answer asked for.
TEST_F(SdkBridgeTest, AndroidSendsEachOperationAsOneActivityCall) {
    auto& java = *phone->java;
    // Answers are keyed by target and method, and their C++ type stands for the Java kind: int64_t
    // for long, int32_t for int, 0.5f for float. An empty JValue is Java's null, which GetIMEI
    // turns into an absent value and the table into "null".
    java.Answer("activity.IsInitSuccess", true);
    java.Answer("activity.getSDKInfo", std::string("info"));
    java.Answer("activity.getIMEI", JValue{});
    java.Answer("activity.getObbPath", std::string("/obb"));
    java.Answer("activity.GetDiskFreeSpace", int64_t{123});
    java.Answer("activity.num", int32_t{7});
    java.Answer("activity.ratio", 0.5f);
    SDKInterface* sdk = SDKInterface::GetInstance();

    // run gives each result as text so that one table can hold calls of different kinds; void
    // operations return an empty string.
    struct Case {
        std::function<std::string()> run;
        const char* call;
        const char* answer;
    };
    const Case cases[] = {
        {[&] {
             // Init sends null where IsInitSuccess and GetObbPath send an empty string; Java can
             // tell the two apart, so a swap has to fail here.
             sdk->Init();
             return std::string();
         },
         "activity.init(null):void", ""},
        {[&] {
             sdk->Login("{\"a\":1}");
             return std::string();
         },
         "activity.login(\"{\"a\":1}\"):void", ""},
        {[&] {
             // An absent value goes out as null; an empty string stays one, as the SetIsDebug row
             // shows.
             sdk->Logout(std::nullopt);
             return std::string();
         },
         "activity.logout(null):void", ""},
        {[&] { return std::string(sdk->IsInitSuccess() ? "true" : "false"); },
         "activity.IsInitSuccess(\"\"):boolean", "true"},
        {[&] {
             sdk->SwitchAccount("{}");
             return std::string();
         },
         "activity.switchAccount(\"{}\"):void", ""},
        {[&] {
             sdk->OnFbInit("x");
             return std::string();
         },
         "activity.OnFbInit(\"x\"):void", ""},
        {[&] {
             sdk->SendGameEvent("e");
             return std::string();
         },
         "activity.addGameEvent(\"e\"):void", ""},
        {[&] {
             sdk->SetIsDebug("");
             return std::string();
         },
         "activity.setIsDebug(\"\"):void", ""},
        {[&] { return sdk->GetSDKInfo("q").value_or("null"); }, "activity.getSDKInfo(\"q\"):String",
         "info"},
        {[&] { return sdk->GetIMEI("q").value_or("null"); }, "activity.getIMEI(\"q\"):String",
         "null"},
        {[&] { return sdk->GetObbPath().value_or("null"); }, "activity.getObbPath(\"\"):String",
         "/obb"},
        {[&] { return std::to_string(sdk->GetDiskFreeSpace("/data")); },
         "activity.GetDiskFreeSpace(\"/data\"):long", "123"},
        {[&] {
             // The generic calls take the activity's method name as their first argument, and it
             // reaches Java unchanged. SDKCallT without a further argument sends an empty list,
             // not null.
             sdk->SDKCall("DelayInit", "");
             return std::string();
         },
         "activity.DelayInit(\"\"):void", ""},
        {[&] { return std::to_string(sdk->SDKCall_Int("num", "j")); }, "activity.num(\"j\"):int",
         "7"},
        {[&] { return std::to_string(sdk->SDKCall_Float("ratio", std::nullopt)); },
         "activity.ratio(null):float", "0.500000"},
        {[&] { return std::to_string(sdk->SDKCallT<int32_t>("num")); }, "activity.num():int", "7"},
    };
    for (const Case& c : cases) {
        java.ClearCalls();
        EXPECT_EQ(c.run(), c.answer) << c.call;
        std::vector<std::string> calls = java.CallTexts();
        ASSERT_EQ(calls.size(), 1u) << c.call;
        EXPECT_EQ(calls[0], c.call);
    }
    // The activity was read once and kept; the player class handle was released.
    EXPECT_EQ(java.live(), 1);
}

// With no activity, void operations do nothing and questions answer false, no value, 0 or an empty
// string. Nothing is thrown, so a caller cannot tell such a default from a real answer of the same
// value.
TEST_F(SdkBridgeTest, WithoutAnActivityNothingIsCalledAndQuestionsGetDefaults) {
    phone->java->SetActivity(false);
    SDKInterface* sdk = SDKInterface::GetInstance();
    sdk->Login("{}");
    EXPECT_FALSE(sdk->IsInitSuccess());
    EXPECT_FALSE(sdk->GetObbPath().has_value());
    EXPECT_EQ(sdk->GetDiskFreeSpace("/"), 0);
    EXPECT_EQ(sdk->GetMantrel("GoToSetting", "{}"), "");
    EXPECT_TRUE(phone->java->CallTexts().empty());
    EXPECT_EQ(phone->java->live(), 0) << "the player class is released after every look";
}

// GetPermission goes through the same static Java method as GetMantrel: it passes the activity,
// its own name and a JSON object with the asked permission. The quote in a"b has to arrive as \"
// or the JSON would break.
TEST_F(SdkBridgeTest, PermissionClassGetsActivityNameAndEscapedJson) {
    auto& java = *phone->java;
    java.Answer("com.prax.mantrel.Mantrel.GetMation", std::string("1"));
    SDKInterface* sdk = SDKInterface::GetInstance();
    EXPECT_EQ(sdk->GetPermission("all"), "1");
    EXPECT_TRUE(log.Contains("当前权限信息1"));
    java.ClearCalls();
    sdk->GetPermission("a\"b");
    ASSERT_EQ(java.calls().size(), 1u);
    const auto call = java.calls()[0];
    EXPECT_TRUE(call.isStatic);
    ASSERT_EQ(call.args.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<engine::device::JObject>(call.args[0]))
        << "the activity comes first";
    EXPECT_EQ(std::get<std::string>(call.args[1]), "GetPermission");
    EXPECT_EQ(std::get<std::string>(call.args[2]), "{\"permission\":\"a\\\"b\"}");
    // The bridge may still hold the activity, so the test compares counts before and after instead
    // of expecting 0.
    const int liveBefore = java.live();
    // The failure reaches the caller as a JavaException; what the call had opened must be released
    // on that path too.
    java.Throw("com.prax.mantrel.Mantrel.GetMation", "java.lang.SecurityException");
    EXPECT_THROW(sdk->GetMantrel("GoToSetting", "{}"), engine::device::JavaException);
    EXPECT_EQ(java.live(), liveBefore) << "the class handle is released when the call fails";
}

// Away from Android the answers need no native side, and the Java record is still empty at the end
// although the fake phone is installed.
TEST_F(SdkBridgeTest, OtherPlatformsAnswerFixedValues) {
    engine::Application::platform = engine::RuntimePlatform::IPhonePlayer;
    SDKInterface* ios = SDKInterface::GetInstance();
    EXPECT_FALSE(ios->IsInitSuccess());
    EXPECT_TRUE(log.Contains("返回ios|IsInitSuccess|"));
    ios->Init();
    EXPECT_TRUE(log.Contains("对接ios|init|"));
    EXPECT_EQ(ios->GetDiskFreeSpace("/"), 50'000'000'000'000);

    // Without this reset the iOS bridge would be kept and the new platform ignored.
    SDKInterface::Reset();
    engine::Application::platform = engine::RuntimePlatform::LinuxPlayer;
    SDKInterface* pc = SDKInterface::GetInstance();
    EXPECT_EQ(pc->GetDiskFreeSpace("/"), 50'000'000'000'000);
    EXPECT_FALSE(pc->Exit(true));
    EXPECT_EQ(pc->GetChannelInfo(), "");
    EXPECT_EQ(pc->GetMantrel("GetPermission", "{}"), "");
    engine::Application::streamingAssetsPath = "/opt/corva/content";
    EXPECT_EQ(pc->GetObbPath().value_or(""), "/opt/corva/content")
        << "no native side: the shipped content folder holds the expansion file";
    // A set desktopObbFolder wins over the content folder. The fixture resets PlatformSettings
    // afterwards, so the value does not reach the next test.
    PlatformSettings::desktopObbFolder = "/srv/obb";
    EXPECT_EQ(pc->GetObbPath().value_or(""), "/srv/obb");
    EXPECT_TRUE(phone->java->CallTexts().empty());
}

TEST_F(SdkBridgeTest, NativeMessagesReachTheHubOnTheMainThread) {
    // Messages find their target by object name, so this has to match the name used in the thread.
    auto* go = engine::GameObject::Create("SDKReceiver");
    go->AddComponent<SDKListener>();
    std::thread native([] {
        engine::device::SendMessageToObject("SDKReceiver", "SDKCallBack", "");
        engine::device::SendMessageToObject("SDKReceiver", "SDKCallBack", "{\"code\":0}");
    });
    // Joining first makes the next check meaningful: both messages have been sent, yet nothing is
    // delivered until the frame, which keeps their order and passes the empty one on too.
    native.join();
    EXPECT_TRUE(events.empty()) << "nothing before the main thread's frame";
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"SDK ", "SDK {\"code\":0}"}));
}

TEST_F(SdkBridgeTest, SocialStartAnswersInTheLateStep) {
    std::vector<std::string> answers;
    SDKInterface::InitFBSDK([&](std::string s) { answers.push_back(s); });
    phone->social->initialized = true;
    // The SDK finishes on another thread, but the answer must run on the main one, so it waits for
    // the next frame. Here true gives "success" and an ActivateApp call; below, false gives
    // "failed" and a log line.
    std::thread sdk([&] { phone->social->FinishInit(true); });
    sdk.join();
    EXPECT_TRUE(answers.empty());
    Frames(1);
    EXPECT_EQ(answers, std::vector<std::string>{"success"});
    EXPECT_TRUE(phone->social->log.Contains("ActivateApp"));

    SDKInterface::InitFBSDK([&](std::string s) { answers.push_back(s); });
    phone->social->FinishInit(false);
    Frames(1);
    EXPECT_EQ(answers.back(), "failed");
    EXPECT_TRUE(log.Contains("Failed to Initialize the Facebook SDK"));
}

}  // namespace
}  // namespace corva::testing
