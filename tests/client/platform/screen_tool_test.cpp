// Screen and camera capture: the frame's screenshot file, the end-of-frame routines with
// their sizes, files and callbacks (none when the write fails), and camera captures as JPEG
// of the truncated rectangle whatever the name says, rendered by the cameras in order into
// one render texture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "client/core/corva_main.h"
#include "client/platform/screen_tool.h"
#include "engine/assets/asset.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen_pixels.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

namespace fs = std::filesystem;

class ScreenToolTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ScreenTool::Reset();
        dir = fs::temp_directory_path() / ("corva-capture-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        host = engine::GameObject::Create("host")->AddComponent<engine::Component>();
    }
    void TearDown() override {
        ScreenTool::Reset();
        fs::remove_all(dir);
        EngineTest::TearDown();
    }
    static std::vector<uint8_t> Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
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
    Frames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.Contains("cannot write"));
}

TEST_F(ScreenToolTest, CameraCaptureIsAJpegOfTheTruncatedRectangle) {
    auto* camera = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = engine::Color::red();
    auto* other = engine::GameObject::Create("other")->AddComponent<engine::Camera>();
    const fs::path file = dir / "shot.png";
    engine::Texture2D* t = ScreenTool::Instance()->CameraCapture(
        camera, nullptr, nullptr, {0, 0, 640.9f, 360.2f}, file.string());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 640);
    EXPECT_EQ(t->height(), 360);
    EXPECT_EQ(t->format(), engine::TextureFormat::ARGB32);
    EXPECT_FALSE(t->mipChain());
    EXPECT_EQ(t->GetPixel(639, 359), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(t->applyCount(), 1);
    // One render, of the one camera given, into a target of the picture's size that is gone
    // now; the camera renders to the screen again.
    const auto& calls = engine::RenderLog::calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].camera, "cam");
    EXPECT_TRUE(calls[0].destination.WasDestroyed());
    EXPECT_EQ(camera->targetTexture.get(), nullptr);
    EXPECT_EQ(other->targetTexture.get(), nullptr);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);

    const auto bytes = Read(file);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8) << "JPEG data behind a .png name";
    EXPECT_EQ(bytes[2], 0xFF);
    const auto decoded = Decode(file);
    EXPECT_EQ(decoded->width(), 640);
    EXPECT_GT(decoded->GetPixel(320, 180).r, 240);
    EXPECT_LT(decoded->GetPixel(320, 180).g, 16);
    EXPECT_TRUE(log.Contains("截取了一张图片: " + file.string()));
    EXPECT_THROW(ScreenTool::Instance()->CameraCapture(nullptr, camera, nullptr, {0, 0, 8, 8},
                                                       file.string()),
                 std::invalid_argument);
    // A write error reaches the caller, and neither texture is left behind; the camera is
    // back on the screen.
    const size_t live = engine::LiveAssetCount();
    EXPECT_THROW(ScreenTool::Instance()->CameraCapture(camera, nullptr, nullptr, {0, 0, 8, 8},
                                                       (dir / "no/dir/x.jpg").string()),
                 std::runtime_error);
    EXPECT_EQ(engine::LiveAssetCount(), live);
    EXPECT_EQ(camera->targetTexture.get(), nullptr);
}

TEST_F(ScreenToolTest, LaterCamerasDrawOverEarlierOnesAndAllReturnToTheScreen) {
    auto make = [](const char* name, engine::CameraClearFlags clear, engine::Color colour) {
        auto* c = engine::GameObject::Create(name)->AddComponent<engine::Camera>();
        c->clearFlags = clear;
        c->backgroundColor = colour;
        return c;
    };
    engine::Camera* world =
        make("world", engine::CameraClearFlags::SolidColor, engine::Color::red());
    // Draws only over the left half, clearing it; the third keeps what is there.
    engine::Camera* ui = make("ui", engine::CameraClearFlags::SolidColor, engine::Color::blue());
    ui->rect = {0, 0, 0.5f, 1};
    engine::Camera* overlay =
        make("overlay", engine::CameraClearFlags::Depth, engine::Color::green());
    auto* elsewhere = engine::NewAsset<engine::RenderTexture>(4, 4, 0);
    overlay->targetTexture = elsewhere;

    engine::Texture2D* t = ScreenTool::Instance()->CameraCapture(world, ui, overlay, {0, 0, 40, 20},
                                                                 (dir / "stack.jpg").string());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPixel(5, 10), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(t->GetPixel(30, 10), (engine::Color32{255, 0, 0, 255}));
    const auto& calls = engine::RenderLog::calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].camera, "world");
    EXPECT_EQ(calls[1].camera, "ui");
    EXPECT_EQ(calls[2].camera, "overlay");
    EXPECT_TRUE(calls[0].destination == calls[1].destination &&
                calls[1].destination == calls[2].destination)
        << "one shared target";
    EXPECT_TRUE(calls[0].destination.WasDestroyed());
    for (engine::Camera* c : {world, ui, overlay}) EXPECT_EQ(c->targetTexture.get(), nullptr);

    // Into a given render texture: the same order, and the texture stays.
    engine::RenderLog::Clear();
    auto* render = engine::NewAsset<engine::RenderTexture>(10, 10, 0);
    ScreenTool::Instance()->CameraCaptureTexture(render, world, nullptr, ui);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].camera, "ui");
    EXPECT_EQ(calls[1].destination.get(), render);
    EXPECT_EQ(render->GetPixel(9, 0), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(render->GetPixel(0, 0), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(ui->targetTexture.get(), nullptr);
}

}  // namespace
}  // namespace corva
