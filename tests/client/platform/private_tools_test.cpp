// The native tools: the photo permission decisions, the picture cache and its names, the
// notch width, the photo answers and the debug switch.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/core/game_client.h"
#include "client/platform/private_tools_com.h"
#include "engine/assets/asset.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

namespace fs = std::filesystem;
using engine::device::PermissionState;

// Gives each test an empty folder of its own as the persistent data path, so files the tools write
// can be looked up under root and vanish with the test.
class PrivateToolsTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The process id keeps test processes that run side by side apart; the remove_all after it
        // clears what a crashed run with the same id may have left.
        root = fs::temp_directory_path() / ("corva-platform-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        engine::Application::persistentDataPath = root.string();
    }
    void TearDown() override {
        fs::remove_all(root);
        PlatformTest::TearDown();
    }
    engine::Texture2D* Picture(int w, int h, uint8_t shade) {
        auto* t = engine::NewAsset<engine::Texture2D>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) t->SetPixel(x, y, {shade, shade, shade, 255});
        return t;
    }
    fs::path root;
};

// Walks the decision row by row. On 33 an image needs no permission and a photo only the camera,
// so the denied write permission does not stop the second row; on 32 an image needs the write
// permission and a photo both. In row four the granted camera is followed by a denied write, and
// the callback gets 2. Row five stops at the denied camera, has no callback and opens the settings
// instead. The type "other" does nothing.
TEST_F(PrivateToolsTest, PhotoRequestsFollowTheVersionTypeAndPermissionTable) {
    const std::string kCamera = "android.permission.CAMERA",
                      kWrite = "android.permission.WRITE_EXTERNAL_STORAGE";
    struct Case {
        int version;
        const char* type;
        PermissionState camera, write;
        bool withResult;
        std::vector<std::string> checked;
        int result;   // -1: not called
        bool opened;  // "TakePhoto" reached the activity
        bool settings;
    };
    const auto G = PermissionState::Granted, D = PermissionState::Denied;
    const Case cases[] = {
        {33, "image", D, D, true, {}, -1, true, false},
        {33, "photo", G, D, true, {kCamera}, -1, true, false},
        {32, "image", D, G, true, {kWrite}, -1, true, false},
        {32, "photo", G, D, true, {kCamera, kWrite}, 2, false, false},
        {32, "photo", D, G, false, {kCamera}, -1, false, true},
        {33, "other", D, D, true, {}, -1, false, false},
    };
    for (const Case& c : cases) {
        // Destroys the old fake before building the new one; the assignment alone would build
        // first and have two alive for a moment.
        phone.reset();
        phone = std::make_unique<engine::device::FakePhone>();
        phone->java->Answer("com.quillbay.sdk.Device.GetBuildVersion", int32_t{c.version});
        phone->permissions->SetState(kCamera, c.camera);
        phone->permissions->SetState(kWrite, c.write);
        GameUtil::Device::Reset();
        int result = -1;
        std::function<void(int)> cb;
        // Left empty, cb tells the tool that nobody waits for a result, which is the case the
        // settings row needs.
        if (c.withResult) cb = [&](int r) { result = r; };
        PrivateTools::GetInstance()->GetPhotoImage(c.type, false, cb);
        const std::string label = std::to_string(c.version) + " " + c.type;
        EXPECT_EQ(phone->permissions->checked(), c.checked) << label;
        EXPECT_EQ(result, c.result) << label;
        bool opened = false;
        for (const auto& call : phone->java->calls()) opened |= call.method == "TakePhoto";
        EXPECT_EQ(opened, c.opened) << label;
        EXPECT_EQ(phone->permissions->settingsOpened(), c.settings ? 1 : 0) << label;
    }
}

// Plays three photo requests on version 30 with the camera still to be asked for. Both permissions
// granted sends TakePhoto and leaves the callback uncalled; ShouldAsk in the first place of the
// answer reports 1 and Denied in the second reports 2, so results ends as {1, 2}.
TEST_F(PrivateToolsTest, ShouldAskRequestsThenOpensOrReports) {
    phone->java->Answer("com.quillbay.sdk.Device.GetBuildVersion", int32_t{30});
    phone->permissions->SetState("android.permission.CAMERA", PermissionState::ShouldAsk);
    std::vector<int> results;
    auto* tools = PrivateTools::GetInstance();
    tools->GetPhotoImage("photo", true, [&](int r) { results.push_back(r); });
    ASSERT_EQ(phone->permissions->pendingRequests(), 1u);
    EXPECT_EQ(phone->permissions->requested()[0].size(), 2u) << "the whole set is asked";
    phone->permissions->AnswerRequest({PermissionState::Granted, PermissionState::Granted});
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(phone->java->CallTexts().back(), "activity.TakePhoto(\"takePhoto\",true):void");
    EXPECT_EQ(tools->_type, "photo");

    tools->GetPhotoImage("photo", true, [&](int r) { results.push_back(r); });
    phone->permissions->AnswerRequest({PermissionState::ShouldAsk, PermissionState::Granted});
    tools->GetPhotoImage("photo", true, [&](int r) { results.push_back(r); });
    phone->permissions->AnswerRequest({PermissionState::Granted, PermissionState::Denied});
    EXPECT_EQ(results, (std::vector<int>{1, 2}));
}

// The two pictures differ in size and shade, so width 2 and red 10 prove that the second add under
// the same name changed nothing.
TEST_F(PrivateToolsTest, CacheKeepsTheFirstPictureAndRefusesPathNames) {
    auto* tools = PrivateTools::GetInstance();
    tools->AddImageBuffer(Picture(2, 3, 10), "avatar_7");
    tools->AddImageBuffer(Picture(5, 5, 200), "avatar_7");
    engine::Texture2D* back = tools->LoadImageBuffer("avatar_7");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width(), 2);
    EXPECT_EQ(back->GetPixel(1, 1).r, 10);
    EXPECT_NE(tools->LoadImageBuffer("avatar_7"), back) << "a new texture per load";
    EXPECT_EQ(tools->LoadImageBuffer("missing"), nullptr);
    EXPECT_EQ(tools->LoadImageBuffer(std::nullopt), nullptr);

    // Covers both kinds of separator, the parent folder, a drive prefix and the empty name. Each
    // is offered and then asked for, and the load has to find nothing.
    for (const char* bad : {"../escape", "a/b", "..", "c:\\x", "", "x\\y"}) {
        tools->AddImageBuffer(Picture(1, 1, 0), std::string(bad));
        EXPECT_EQ(tools->LoadImageBuffer(std::string(bad)), nullptr) << bad;
    }
    // A null from the load alone would not show whether a file was written, so the test also looks
    // where "../escape" would lead from a folder directly below root.
    EXPECT_FALSE(fs::exists(root / "escape"));
    EXPECT_TRUE(log.Contains("AddImageBuffer: refused picture name \"../escape\""));
}

TEST_F(PrivateToolsTest, GalleryCreatesItsFolderAndHandsThePictureOver) {
    engine::Application::platform = engine::RuntimePlatform::LinuxPlayer;
    phone->java->Answer("com.quillbay.sdk.CorvaPrivateTools.ServerToPhoto", true);
    auto* tools = PrivateTools::GetInstance();
    tools->SaveImageToLocal(Picture(2, 2, 1), "shot");
    EXPECT_TRUE(fs::exists(root / "Gallery" / "shot.png"));
    EXPECT_EQ(phone->java->CallTexts(),
              std::vector<std::string>{"com.quillbay.sdk.CorvaPrivateTools.ServerToPhoto(\"" +
                                       root.string() + "/Gallery/shot.png\"):boolean"});
    EXPECT_TRUE(log.Contains("ServerImgPhoto:" + root.string() + "/Gallery/shot.png"));
    // ServerToPhoto is still set to answer true, so this false comes from the missing file.
    EXPECT_FALSE(tools->ServerImgPhoto((root / "none.png").string(), false));
}

// A notch of 80 on a device 2400 wide, rendered at 1600, gives 80 * 1600 / 2400 = 53.3, expected
// as 53.
TEST_F(PrivateToolsTest, NotchScalesToTheRenderedWidth) {
    phone->java->Answer("com.quillbay.sdk.CorvaPrivateTools.GetNotchWidth", int32_t{80});
    struct Client final : IGameClient {
        float w;
        explicit Client(float v) : w(v) {}
        float FPS() const override { return 0; }
        void SetFPS(float) override {}
        float LowFPS() const override { return 0; }
        void SetLowFPS(float) override {}
        float RealTimeFrame() const override { return 0; }
        void SetRealTimeFrame(float) override {}
        float DeviceScreenW() const override { return w; }
        void SetDeviceScreenW(float) override {}
        float DeviceScreenH() const override { return 0; }
        void SetDeviceScreenH(float) override {}
        engine::GameObject* clientObject() const override { return nullptr; }
        void QuitGame() override {}
        engine::RoutineHandle StartRoutine(engine::Routine) override { return {}; }
        engine::RoutineHandle StartRoutine(std::string_view) override { return {}; }
        engine::RoutineHandle StartRoutine(std::string_view, std::any) override { return {}; }
        engine::RoutineHandle StartRoutineAuto(engine::Routine) override { return {}; }
        void StopRoutine(engine::RoutineHandle) override {}
        void StopRoutine(std::string_view) override {}
        void StopRoutine(const engine::Routine&) override {}
    };
    engine::Screen::width = 1600;
    Client device(2400), broken(0);
    GameClient::Set(&device);
    EXPECT_EQ(PrivateTools::GetInstance()->GetNotchWidth(), 53);
    GameClient::Set(&broken);
    EXPECT_EQ(PrivateTools::GetInstance()->GetNotchWidth(), 0) << "no device width, no scaling";
    // Both clients live on the stack, so the pointer must be cleared before they go out of scope.
    GameClient::Set(nullptr);
}

// The id equals the one in DeviceInfo and no Java call is recorded, so the name "corva_id" is
// answered without the native side. The debug switch reaches the hub within the call, with no
// frame run.
TEST_F(PrivateToolsTest, DeviceIdAndDebugSwitchStayLocal) {
    auto* tools = PrivateTools::GetInstance();
    EXPECT_EQ(tools->GetDeviceinfo("corva_id"), engine::DeviceInfo::facts.deviceUniqueIdentifier);
    EXPECT_TRUE(phone->java->CallTexts().empty());
    tools->ShowDebug(true);
    EXPECT_EQ(events, std::vector<std::string>{"Debug true"});
}

TEST_F(PrivateToolsTest, PhotoAnswersLoadThePictureOrReportNone) {
    auto* receiver = engine::GameObject::Create("_PluginsMsgReceiver");
    auto* com = receiver->AddComponent<PrivateToolsCom>();
    std::vector<int> widths;
    // A null picture is noted as 0, so the vector shows both how often and with what the callback
    // ran.
    PrivateTools::GetInstance()->onPhotoImageCallback = [&](engine::Texture2D* t) {
        widths.push_back(t ? t->width() : 0);
    };
    const fs::path file = root / "photo.png";
    {
        std::vector<uint8_t> png = Picture(6, 4, 90)->EncodeToPNG();
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the message names it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    engine::device::SendMessageToObject(
        "_PluginsMsgReceiver", "callback_android_GetPhotoImage_msg",
        "{\"messgae_type\":\"t\",\"full_path\":\"" + file.string() + "\",\"file_name\":\"photo\"}");
    // The picture is read off the main thread: step frames until it lands, bounded in real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (widths.empty() && std::chrono::steady_clock::now() < until) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(widths, std::vector<int>{6});
    EXPECT_EQ(com->s_json.file_name, "photo");

    // Called directly, without a frame. Of these two answers only one reaches the callback, with
    // no picture; text that is not JSON is logged.
    com->callback_android_GetPhotoImage_msg("{\"file_name\":\"0\"}");
    com->callback_android_GetPhotoImage_msg("not json");
    EXPECT_EQ(widths, (std::vector<int>{6, 0}));
    EXPECT_TRUE(
        log.Contains("callback_android_GetPhotoImage_msg: the answer is not a JSON object"));

    // Text that cannot be decoded and data that is no picture both end in a callback with null, so
    // a waiting caller hears back either way.
    com->callback_PickImage_With_Base64("%%%");
    com->callback_PickImage_With_Base64("aGVsbG8=");  // Base64, but no picture
    EXPECT_EQ(widths, (std::vector<int>{6, 0, 0, 0}));
}

TEST_F(PrivateToolsTest, ReceiverTiesTheLifeCycleToTheDeviceFacade) {
    auto* receiver = engine::GameObject::Create("_PluginsMsgReceiver");
    receiver->AddComponent<PrivateToolsCom>();
    Frames(1);
    EXPECT_TRUE(phone->push->log.Contains("CheckAndFixDependencies"))
        << "Start begins the push set-up";
    // The component added last is the PrivateToolsCom; the pause is called by hand, and only the
    // newest event is compared.
    receiver->components().back()->OnApplicationPause(true);
    EXPECT_EQ(events.back(), "Device OnDevicePause");
}

}  // namespace
}  // namespace corva::testing
