// Screen and camera capture: the frame's screenshot file, the end-of-frame routines with
// their sizes, files and callbacks (none when the write fails), and camera captures as JPEG
// of the truncated rectangle whatever the name says.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "client/core/corva_main.h"
#include "client/platform/screen_tool.h"
#include "engine/assets/asset.h"
#include "engine/render/camera.h"
#include "engine/render/screen_pixels.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

namespace fs = std::filesystem;

// Derives from EngineTest directly, so there is no fake phone and no event list here. ScreenTool
// is reset on both sides of a test, which keeps its singleton from carrying state into another.
class ScreenToolTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ScreenTool::Reset();
        dir = fs::temp_directory_path() / ("corva-capture-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A bare component that only serves to run the routines; the raw pointer does not own it.
        host = engine::GameObject::Create("host")->AddComponent<engine::Component>();
    }
    void TearDown() override {
        ScreenTool::Reset();
        fs::remove_all(dir);
        EngineTest::TearDown();
    }
    // A file that cannot be opened gives an empty vector, not an error, so the failure shows up
    // later, in Decode or in a size check.
    static std::vector<uint8_t> Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A picture that does not load is reported, but the texture is still returned, so later size
    // checks run too.
    static std::unique_ptr<engine::Texture2D> Decode(const fs::path& p) {
        auto t = std::make_unique<engine::Texture2D>();
        EXPECT_TRUE(t->LoadImage(Read(p))) << p;
        return t;
    }
    fs::path dir;
    engine::Component* host = nullptr;
};

TEST_F(ScreenToolTest, TheScreenshotIsWrittenOnceTheFrameIsDrawn) {
    const fs::path file = dir / "frame.png";
    ScreenTool::Instance()->ScreenShotFile(file.string());
    EXPECT_TRUE(log.Contains("截取了一张图片: " + file.string())) << "logged at once";
    EXPECT_FALSE(fs::exists(file));
    Frames(1);
    const auto picture = Decode(file);
    EXPECT_EQ(picture->width(), engine::Screen::width);
    EXPECT_EQ(picture->height(), engine::Screen::height);
    EXPECT_EQ(picture->GetPixel(300, 41).r, engine::ScreenPixels::At(300, 41).r);
}

TEST_F(ScreenToolTest, ScreenRoutinesWriteAtTheEndOfTheFrameAndThenCallBack) {
    int calls = 0;
    const fs::path whole = dir / "whole.png", part = dir / "part.png";
    host->StartRoutine(ScreenTool::Instance()->ScreenShotTex(whole.string(), [&] { ++calls; }));
    // The rectangle's fractions are cut, 64.7 by 32.2 to 64 by 32, and its origin becomes pixel
    // (0, 0) of the file: pixel (5, 3) is screen pixel (10 + 5, 20 + 3) = (15, 23).
    host->StartRoutine(ScreenTool::Instance()->ScreenCapture({10, 20, 64.7f, 32.2f}, part.string(),
                                                             [&] { ++calls; }));
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Decode(whole)->width(), engine::Screen::width);
    const auto area = Decode(part);
    EXPECT_EQ(area->width(), 64);
    EXPECT_EQ(area->height(), 32);
    EXPECT_EQ(area->GetPixel(0, 0).r, engine::ScreenPixels::At(10, 20).r) << "read at (0, 0)";
    EXPECT_EQ(area->GetPixel(5, 3).g, engine::ScreenPixels::At(15, 23).g);

    // A write that fails ends the routine without the callback.
    host->StartRoutine(ScreenTool::Instance()->ScreenShotTex((dir / "no/such/dir.png").string(),
                                                             [&] { ++calls; }));
    // The missing folder is not created, so the write fails; the count stays at 2 and the error is
    // seen only in the log.
    Frames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.Contains("cannot write"));
}

TEST_F(ScreenToolTest, CameraCaptureIsAJpegOfTheTruncatedRectangle) {
    auto* camera = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
    const fs::path file = dir / "shot.png";
    // Works within the call, without a frame or a routine. The second and third arguments may be
    // null while the first may not, as the throw further down shows even with a second camera
    // given.
    engine::Texture2D* t = ScreenTool::Instance()->CameraCapture(
        camera, nullptr, nullptr, {0, 0, 640.9f, 360.2f}, file.string());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 640);
    EXPECT_EQ(t->height(), 360);
    const auto bytes = Read(file);
    // Has to stop the test when it fails, since the next lines read the first three bytes.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8) << "JPEG data behind a .png name";
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_TRUE(log.Contains("截取了一张图片: " + file.string()));
    EXPECT_THROW(ScreenTool::Instance()->CameraCapture(nullptr, camera, nullptr, {0, 0, 8, 8},
                                                       file.string()),
                 std::invalid_argument);
    // A write error reaches the caller, and no texture is left behind.
    const size_t live = engine::LiveAssetCount();
    // The count is compared with the one taken just before, not with zero, because the texture of
    // the first capture is still alive.
    EXPECT_THROW(ScreenTool::Instance()->CameraCapture(camera, nullptr, nullptr, {0, 0, 8, 8},
                                                       (dir / "no/dir/x.jpg").string()),
                 std::runtime_error);
    EXPECT_EQ(engine::LiveAssetCount(), live);
}

}  // namespace
}  // namespace corva
