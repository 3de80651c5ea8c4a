// Every files, device and web member of GameHelper called once from a fixture script.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "api_fixture.h"
#include "api_loopback_server.h"
#include "engine/device/device_info.h"
#include "engine/device/fakes.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture2d.h"

namespace corva::testing {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;
using Server = LoopbackServer;

// One test runs a fixture script that reports each result as a "Name=value" event, then compares
// the events with an expected set. The fakes, the loopback server and the extra bindings must be
// in place before the script runs. Posts, the picture download and sign-in finish later, so the
// test pumps until their four events have arrived and only then compares.
class ApiBindingsTest : public ApiTest {};

TEST_F(ApiBindingsTest, FixtureScriptReachesEveryMember) {
    InstallHost();
    auto fake = std::make_shared<engine::device::FakeGoogleSignIn>();
    engine::device::GoogleSignInService::Set(fake);
    // Three pixels by one at four bytes each make the 12 bytes. The width comes back as
    // "DownloadTextureToULR=3".
    const std::vector<uint8_t> png = engine::EncodePng(3, 1, std::vector<uint8_t>(12, 9));
    Server server([&](const Server::Request& r) {
        if (r.target == "/pic.png")
            return Server::Response{200, std::string(png.begin(), png.end()), "image/png"};
        // Echoing target and body lets one event prove both: a form post of a=1 to /form reports
        // "/form a=1".
        return Server::Response{200, r.target + " " + r.body};
    });
    extraBinder = [](lua::Module& m) {
        GameHelper::Bind(m);
        // The engine's own Rect, as the scripts make it.
        lua::Class<engine::Rect>(m, "Rect").Inline().Ctor([](float x, float y, float w, float h) {
            return engine::Rect{x, y, w, h};
        });
        lua::Class<engine::Texture2D>(m, "Stub.Texture2D")
            .Property("width", &engine::Texture2D::width)
            .Property("height", &engine::Texture2D::height);
        lua::Class<engine::Camera>(m, "Stub.Camera");
        m.Func("MakeCamera", [] {
            return engine::GameObject::Create("capture")->AddComponent<engine::Camera>();
        });
    };
    CorvaMain::Instance();
    VexaWrap::Instance();
    UseScripts("routing");
    CorvaMain::Instance()->Notify("Logic_InitLuaEngine",
                                  static_cast<engine::AssetBundle*>(nullptr));
    // Events reported during start-up are dropped, so the counts below see the fixture script
    // alone.
    events.clear();
    WriteFile(dataDir / "src.txt", "copy me");
    // These globals must exist before the fixture file runs. The values land inside single-quoted
    // Lua strings, so the paths must hold no quote or backslash.
    Run("SERVER = '" + server.Url("") + "'; DATA = '" + dataDir.string() + "'; SRC = '" +
        (dataDir / "src.txt").string() + "'; CAMERA = MakeCamera()");
    Run(ReadFile(ApiFixture("game_helper_api.lua")));

    // The task appears only after some frames, and it stays open until the test completes it.
    ASSERT_TRUE(PumpUntil([&] { return fake->signInTask != nullptr; }));
    fake->signInTask->Complete(engine::device::GoogleSignInUser{"tok", ""});
    const auto count = [&](const std::string& prefix) {
        return std::count_if(events.begin(), events.end(),
                             [&](const std::string& e) { return e.starts_with(prefix); });
    };
    // The four answers may come in any order, so the wait is on their sum; the comparison below
    // checks what each one said.
    ASSERT_TRUE(PumpUntil([&] {
        return count("PostSync=") + count("PostJsonSync=") + count("DownloadTextureToULR=") +
                   count("GoogleSignIn=") ==
               4;
    }));
    // Some values follow from others: 172 is the length of 128 bytes in Base64 (43 groups of 4),
    // 13 is the code of LinuxPlayer, and the posts report the failed flag before the text.
    const std::vector<std::string> expected = {
        "UseReleaseResource=false",
        "IsFileValid=false",
        "GetFilePath=Assets/Art/none.prefab",
        "GetLODPath=nil",
        "LoadGOFromResource=nil",
        "LoadVornWarLevel=nil",
        "CreateDir=true",
        "CreateDirByFilePath=true",
        "IsDirExists=true",
        "IsFileExists=true",
        "DeleteFile=true",
        "refused=false",
        "GetMD5=900150983cd24fb0d6963f7d28e17f72",
        "GetRsa=172",
        "GetRsa bad key=false",
        "GetPelvuSignStr=,1::abxy{}",
        "ReplaceSpace=true",
        "CreateIntArray=3:0",
        "WrapIntArray=true",
        "CreateFloatArray=2",
        "WrapFloatArray=true",
        "CreateDoubleArray=4",
        "WrapDoubleArray=true",
        "CreateStringList=0",
        "WarpStringList=x,y",
        "GetStringList=0",
        "GetStrList=0",
        "GetNetworkReachability=2",
        "GetDeviceUniqueID=" + engine::DeviceInfo::facts.deviceUniqueIdentifier,
        "GetApplicationPlatform=13",
        "GetScrollWheelAxis=0",
        "CameraCapture=8x4",
        "CameraCapture no camera=false",
        "DeleteDir=true",
        "PostSync=false:/form a=1",
        "PostJsonSync=false:/json {\"k\":1}",
        "DownloadTextureToULR=3",
        "GoogleSignIn=true:tok",
    };
    // Order is ignored and further events are allowed, so a new call in the script does not break
    // this check.
    EXPECT_THAT(events, IsSupersetOf(expected));
    // The address depends on the machine, so just its Lua type is compared, and nil is accepted
    // where there is no network.
    EXPECT_THAT(events, Contains(::testing::AnyOf("GetIP=string", "GetIP=nil")));
}

}  // namespace
}  // namespace corva::testing
