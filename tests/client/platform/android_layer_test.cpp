// The contract with the app's Android layer: every entry the client relies on is reached
// with its argument shapes, every handle opened for a call is released, and every later
// message reaches the right component method on the main thread.

#include <thread>

#include "client/platform/private_tools_com.h"
#include "client/platform/sdk_listener.h"
#include "client/platform/sign_in_helpers.h"
#include "engine/scene/game_object.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

class AndroidLayerTest : public PlatformTest {};

TEST_F(AndroidLayerTest, EveryEntryIsReachedWithItsArgumentShapes) {
    auto& java = *phone->java;
    // Calls with no answer set get a default one, so each flow can run to its end; the build
    // version is given as 33.
    java.AnswerUnknownWithDefaults(true);
    java.Answer("com.quillbay.sdk.Device.GetBuildVersion", int32_t{33});
    auto* receiver = engine::GameObject::Create(std::string(kPluginsMsgReceiver));
    auto* google = receiver->AddComponent<GoogleSignInHelper>();
    auto* wechat = receiver->AddComponent<WechatHelper>();

    // run makes the client call, and calls lists the Java calls it must cause, in order, with
    // arguments and return type. An extra, absent or swapped call fails the case.
    struct Case {
        const char* entry;
        std::function<void()> run;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"activity text method",
         [] { SDKInterface::GetInstance()->SDKCall("InitChatSDK", ""); },
         {"activity.InitChatSDK(\"\"):void"}},
        {"TakePhoto",
         [] { PrivateTools::GetInstance()->GetPhotoImage("image", true, nullptr); },
         {"com.quillbay.sdk.Device.GetBuildVersion():int",
          "activity.TakePhoto(\"takeImage\",true):void"}},
        {"QuitGame", [] { PrivateTools::GetInstance()->QuitGame(); }, {"activity.QuitGame():void"}},
        {"ShowInput",
         [] { PrivateTools::GetInstance()->ShowAppinput(); },
         {"activity.ShowInput():void"}},
        {"trackTTEvent",
         [] { DataReportUtils::TrackTTEvent("buy", "{\"v\":1}"); },
         {"activity.trackTTEvent(\"buy\",\"{\"v\":1}\"):void"}},
        {"Device statics",
         [] { GameUtil::Device::GetModel(); },
         {"com.quillbay.sdk.Device.getModel():String"}},
        {"Device notification",
         [] {
             // Adding and then pausing must give one Java call in total. The id 1 is not among its
             // arguments, and 5000 is passed as a long.
             GameUtil::Device::AddLocalNotification(1, "t", "m", 5000, true);
             GameUtil::Device::OnApplicationPause(true);
         },
         {"com.quillbay.sdk.Device.AddLocalNotification(\"t\",\"m\",5000L,true):void"}},
        {"tools class",
         [] { AndroidSanalyze::GetDeviceInfoByKey("k"); },
         {"com.quillbay.sdk.CorvaPrivateTools.GetDeviceinfo(\"k\"):String"}},
        {"tools notch",
         [] { AndroidSanalyze::GetNotchWidth(); },
         {"com.quillbay.sdk.CorvaPrivateTools.GetNotchWidth():int"}},
        {"Google sign-in",
         [google] { google->SignIn(nullptr, nullptr); },
         {"com.quillbay.sdk.GoogleSignInHelper.Instance():Object",
          "com.quillbay.sdk.GoogleSignInHelper#instance.SignIn():void"}},
        {"Google receiver name",
         [google] { google->SetCorvaObject(); },
         {"com.quillbay.sdk.GoogleSignInHelper.Instance():Object",
          "com.quillbay.sdk.GoogleSignInHelper#instance.SetCorvaObject(\"_PluginsMsgReceiver\"):"
          "void"}},
        {"WeChat",
         [wechat] { wechat->InitWxApi("wx1"); },
         {"com.quillbay.sdk.WechatManager.Instance():Object",
          "com.quillbay.sdk.WechatManager#instance.SetCorvaObject(\"_PluginsMsgReceiver\"):void",
          "com.quillbay.sdk.WechatManager.Instance():Object",
          "com.quillbay.sdk.WechatManager#instance.InitWxApi(\"wx1\"):void"}},
    };
    SDKInterface::GetInstance();  // the kept activity is not part of the balance below
    for (const Case& c : cases) {
        java.ClearCalls();
        // Counted anew for each case, so a handle kept open by an earlier case is not charged to a
        // later one.
        const int live = java.live();
        c.run();
        EXPECT_EQ(java.CallTexts(), c.calls) << c.entry;
        EXPECT_LE(java.live() - live, 1) << c.entry << ": only the device class may stay open";
    }
}

TEST_F(AndroidLayerTest, LaterMessagesReachTheirComponentsOnTheMainThread) {
    auto* receiver = engine::GameObject::Create(std::string(kPluginsMsgReceiver));
    receiver->AddComponent<PrivateToolsCom>();
    auto* google = receiver->AddComponent<GoogleSignInHelper>();
    receiver->AddComponent<WechatHelper>();
    engine::GameObject::Create("SDK")->AddComponent<SDKListener>();
    Frames(1);

    std::vector<std::string> got;
    google->SignIn([&](std::string s) { got.push_back("ok " + s); },
                   [&](std::string s) { got.push_back("no " + s); });
    PrivateTools::GetInstance()->onPhotoImageCallback = [&](engine::Texture2D* t) {
        got.push_back(t ? "picture" : "no picture");
    };
    std::thread native([] {
        using engine::device::SendMessageToObject;
        // The first name picks the object and the second the method on its components; this one
        // ends in the success callback given to SignIn and is recorded as "ok token".
        SendMessageToObject("_PluginsMsgReceiver", "OnSuccessCallback", "token");
        SendMessageToObject("_PluginsMsgReceiver", "OnShowEvaluationSuccess", "rated");
        SendMessageToObject("_PluginsMsgReceiver", "callback_android_GetPhotoImage_msg",
                            "{\"messgae_type\":\"p\",\"full_path\":\"\",\"file_name\":\"0\"}");
        SendMessageToObject("SDK", "SDKCallBack", "{}");
    });
    native.join();
    // All four messages have been sent by now, because the thread was joined. Both lists still
    // being empty shows that delivery waits for a frame and does not happen inside the sending
    // call, on the wrong thread.
    EXPECT_TRUE(got.empty() && events.empty());
    Frames(1);
    // got and events are filled separately, so the order is checked within each list but not
    // between the two.
    EXPECT_EQ(got, (std::vector<std::string>{"ok token", "no picture"}));
    EXPECT_EQ(events, (std::vector<std::string>{"Device OnShowEvaluation,true,rated", "SDK {}"}));
}

}  // namespace
}  // namespace corva::testing
