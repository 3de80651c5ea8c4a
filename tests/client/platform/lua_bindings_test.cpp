// The platform classes as the scripts see them: one fixture script calls every bound
// member in a real VM; hub events reach Lua through a stand-in of the script bridge's
// routes, also when the fake answers from another thread.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/platform/chat_sdk.h"
#include "client/platform/ios_sign_in.h"
#include "client/platform/platform_bindings.h"
#include "client/platform/private_tools_com.h"
#include "client/platform/sdk_listener.h"
#include "client/platform/sign_in_helpers.h"
#include "engine/assets/asset.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "lua/binder.h"
#include "lua/state.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

namespace fs = std::filesystem;

// SetUp puts the bound classes, the receiver objects and the event routes around one VM, so the
// tests only run the script and settle the fakes.
class LuaBindingsTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder.
        root = fs::temp_directory_path() / ("corva-platform-lua-" + std::to_string(::getpid()));
        fs::create_directories(root);
        engine::Application::persistentDataPath = root.string();
        // The script calls many Java-backed members, and this spares it a prepared answer for
        // each.
        phone->java->AnswerUnknownWithDefaults(true);
        lua = std::make_unique<lua::State>();
        lua::Module m(*lua);
        // The scene classes the components name as their base, as stand-ins.
        lua::Class<engine::Object>(m, "Object");
        lua::Class<engine::Component>(m, "Component").Base<engine::Object>();
        BindPlatform(m);
        lua::Class<engine::Texture2D>(m, "Texture2D").Property("width", &engine::Texture2D::width);
        // Messages find their target by object name, so this name and "SDK" below must match the
        // ones the senders use.
        auto* receiver = engine::GameObject::Create(std::string(kPluginsMsgReceiver));
        receiver->AddComponent<GoogleSignInHelper>();
        receiver->AddComponent<WechatHelper>();
        auto* listener = engine::GameObject::Create("SDK")->AddComponent<SDKListener>();
        lua->SetGlobal("listener", listener);
        auto* picture = engine::NewAsset<engine::Texture2D>(3, 2);
        lua->SetGlobal("picture", picture);
        // The chat library is optional. The script learns from CHAT_AVAILABLE whether it is there.
        const std::string chat = std::string(CORVA_BINARY_DIR) + "/lib/libnative-api.so";
        if (fs::exists(chat)) ChatSDK::libraryPath = chat;
        lua->SetGlobal("CHAT_AVAILABLE", fs::exists(chat));
        Route();
    }
    void TearDown() override {
        // The chat module and the static callbacks outlive a single test and can hold on to script
        // functions, so they are let go while the VM still exists. The base class comes last
        // because the steps before it still use its set-up.
        ChatSDKModule::Release();
        GoogleSignHelper::luaCallback = nullptr;
        AppleSignHelper::luaCallback = nullptr;
        GameCenterHelper::luaCallback = nullptr;
        lua.reset();
        fs::remove_all(root);
        PlatformTest::TearDown();
    }
    // The script bridge's routes for the platform events.
    void Route() {
        auto* hub = CorvaMain::Instance();
        hub->Subscribe<ObjectArray>(HubEvents::Device_OnDeviceEvent,
                                    Delegate<void(ObjectArray)>([this](ObjectArray a) {
                                        lua_State* L = lua->L();
                                        // The call consumes the function and its arguments, but
                                        // the DeviceModel table stays below them. The guard puts
                                        // the stack back to its old height.
                                        lua::detail::StackGuard g(L);
                                        lua_getglobal(L, "DeviceModel");
                                        lua_getfield(L, -1, "OnDeviceEvent");
                                        for (const std::any& v : a) {
                                            // A value that is neither text nor bool becomes nil
                                            // rather than being skipped. Later arguments keep
                                            // their place, and the count passed to the call stays
                                            // right.
                                            if (auto* s = std::any_cast<std::string>(&v))
                                                lua_pushlstring(L, s->data(), s->size());
                                            else if (auto* b = std::any_cast<bool>(&v))
                                                lua_pushboolean(L, *b);
                                            else
                                                lua_pushnil(L);
                                        }
                                        // A script error becomes a C++ exception instead of being
                                        // lost inside the hub.
                                        lua->PCall(static_cast<int>(a.size()), 0).ThrowIfError();
                                    }));
        hub->Subscribe<std::string>(HubEvents::SDK_CallBack,
                                    Delegate<void(std::string)>([this](std::string s) {
                                        lua->Call("SDKModel.OnSDKCall", s).ThrowIfError();
                                    }));
        hub->Subscribe<int, std::string>(
            HubEvents::ChatSDK_Call, Delegate<void(int, std::string)>([this](int t, std::string s) {
                lua->Call("ChatSDKModel.SDKHandle", t, s).ThrowIfError();
            }));
    }
    std::string Script() {
        std::ifstream in(std::string(CORVA_FIXTURES) + "/platform/bindings.lua");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path root;
    std::unique_ptr<lua::State> lua;
};

TEST_F(LuaBindingsTest, EveryBoundMemberAnswersFromTheFixtureScript) {
    lua::Result run = lua->DoString(Script(), "bindings.lua");
    ASSERT_TRUE(run.ok()) << run.Text();

    // Answers that come later, some from other threads.
    phone->social->FinishInit(false);
    // Three routes are used from one foreign thread: a task result, a native callback and a
    // message to a named object.
    std::thread sdkThreads([&] {
        phone->googleSignIn->signInTask->Complete({"id-token", ""});
        GoogleSignHelper::callback("native", "");
        engine::device::SendMessageToObject(std::string(kPluginsMsgReceiver), "OnSuccessCallback",
                                            "android-token");
    });
    sdkThreads.join();
    Frames(3);
    // The script's own check runs only after the frames above, since the late answers reach Lua in
    // them.
    lua::CallResult<bool> ok = lua->Call<bool>("verify");
    ASSERT_TRUE(ok.ok()) << ok.Text();
    EXPECT_TRUE(events.size() > 0);
    EXPECT_TRUE(phone->attribution->log.Contains("SendEvent rich {a=b}"));
}

TEST_F(LuaBindingsTest, DeviceAndSdkEventsReachTheScriptsOnTheMainThread) {
    ASSERT_TRUE(lua->DoString(Script(), "bindings.lua").ok());
    // The script has already caused events of its own. Emptying both lists leaves only those of
    // the steps below.
    lua->DoString("DeviceModel.events = {} SDKModel.calls = {}");
    // The script run may have touched the device's state, so it is reset and Init starts the push
    // set-up from the beginning.
    GameUtil::Device::Reset();
    GameUtil::Device::Init();
    std::thread sdk([&] {
        phone->push->dependencyTask->Complete(engine::device::DependencyStatus::Available);
    });
    sdk.join();
    Frames(1);
    // Each task appears only once the answer before it has been handled in a frame. The permission
    // task needs the dependency status, and the token task needs the permission answer, so the
    // frames between the threads cannot be left out.
    std::thread permission([&] { phone->push->permissionTask->Complete({}); });
    permission.join();
    Frames(2);
    std::thread token([&] { phone->push->tokenTask->Complete("fcm-token"); });
    token.join();
    Frames(2);
    std::thread native(
        [] { engine::device::SendMessageToObject("SDK", "SDKCallBack", "{\"n\":1}"); });
    native.join();
    Frames(1);
    // Puts everything into one string: commas between an event's arguments, semicolons between
    // events, then a bar and the SDK calls. A single comparison thus checks content, order and
    // number.
    auto text = lua->DoString(
        "local out = {} for _, e in ipairs(DeviceModel.events) do "
        "  local parts = {} for i = 1, select('#', unpack(e)) do parts[i] = tostring(e[i]) end "
        "  out[#out + 1] = table.concat(parts, ',') end "
        "result = table.concat(out, ';') .. '|' .. table.concat(SDKModel.calls, ';')");
    ASSERT_TRUE(text.ok()) << text.Text();
    EXPECT_EQ(lua->GetGlobal<std::string>("result").value_or(""),
              "OnCheckFCMDependResult,true;OnRequireFCMPermission,true,RequestPermissionAsync;"
              "OnRecvPushToken,fcm-token|{\"n\":1}");
}

}  // namespace
}  // namespace corva::testing
