// The art-test capture: the four keys on release, each to its own new file in the project's
// "ArtTest/Capture" folder, in the order Q, W, E, R, and names that do not collide.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "client/platform/art_capture.h"
#include "engine/assets/asset.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

namespace fs = std::filesystem;
using engine::KeyCode;

// Captures are sent to a temporary project folder. The camera clears to plain blue so that its
// picture can be recognised among the others by colour.
class ArtCaptureTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = fs::temp_directory_path() / ("corva-art-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        engine::Application::dataPath = dir.string();
        folder = dir / "ArtTest" / "Capture";
        auto* go = engine::GameObject::Create("ArtTest");
        tester = go->AddComponent<ScreenShotTest>();
        auto* cam = engine::GameObject::Create("ArtCamera")->AddComponent<engine::Camera>();
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = engine::Color::blue();
        tester->renderCamera = cam;
        Frames(1);  // past Start
    }
    void TearDown() override {
        fs::remove_all(dir);
        EngineTest::TearDown();
    }
    // The folder doesn't exist before the first capture, and iterating over a missing folder would
    // throw, hence the check. The entries come in no particular order.
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
        return out;
    }
    static std::vector<uint8_t> Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The content is judged by its first bytes because the name can't tell: the camera's JPEG is
    // also saved with a .png extension.
    static bool IsJpeg(const std::vector<uint8_t>& b) {
        return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
    }
    fs::path dir, folder;
    ScreenShotTest* tester = nullptr;
};

TEST_F(ArtCaptureTest, EachReleasedKeyCapturesToItsOwnFileInOrder) {
    // Taken before any capture, so that the comparison at the end shows a texture left alive by
    // one of them.
    const size_t live = engine::LiveAssetCount();
    // The keys are listed in the reverse of the expected order, so Q, W, E, R in the log can't
    // simply mirror the input.
    engine::Input::ReleaseKeysNextFrame({KeyCode::R, KeyCode::E, KeyCode::W, KeyCode::Q});
    // Keys going down capture nothing.
    engine::Input::PressKeys(engine::Time::frameCount + 2, {KeyCode::Q, KeyCode::W});
    // The first frame handles the releases and the second the presses, so both fall within this
    // wait.
    Frames(2);

    std::vector<std::string> said;
    for (const auto& line : log.entries())
        for (const char* key : {"自带截图1", "自带截图2", "普通截图", "相机截图"})
            if (line.message == key) said.push_back(key);
    EXPECT_EQ(said, (std::vector<std::string>{"自带截图1", "自带截图2", "普通截图", "相机截图"}));

    const auto files = Files();
    // Four releases give four files. A fifth or sixth would mean that the presses of Q and W
    // captured as well.
    ASSERT_EQ(files.size(), 4u);
    int pngs = 0, jpegs = 0;
    for (const fs::path& f : files) {
        EXPECT_EQ(f.extension(), ".png");
        EXPECT_TRUE(f.filename().string().starts_with("Capture_")) << f;
        const auto bytes = Read(f);
        engine::Texture2D picture;
        ASSERT_TRUE(picture.LoadImage(bytes)) << f;
        if (IsJpeg(bytes)) {
            ++jpegs;
            EXPECT_EQ(picture.width(), 1920);
            // JPEG is lossy, so pure blue may not come back as exactly 255; a value above 240 is
            // accepted.
            EXPECT_GT(picture.GetPixel(100, 100).b, 240) << "the camera's picture";
        } else {
            ++pngs;
            // A file doesn't reveal which key made it, so either of the two PNG widths is
            // accepted: the screen's own or 1920.
            EXPECT_TRUE(picture.width() == engine::Screen::width || picture.width() == 1920) << f;
        }
    }
    EXPECT_EQ(pngs, 3);
    EXPECT_EQ(jpegs, 1);
    // A single render call shows that one of the four captures goes through a camera; the others
    // take the screen.
    ASSERT_EQ(engine::RenderLog::calls().size(), 1u);
    EXPECT_EQ(engine::RenderLog::calls()[0].camera, "ArtCamera");
    EXPECT_EQ(engine::LiveAssetCount(), live) << "the camera capture's texture is not kept";
}

TEST_F(ArtCaptureTest, WithoutItsCameraTheCameraCaptureIsAnErrorAndTheOthersGoOn) {
    tester->renderCamera = nullptr;
    engine::Input::ReleaseKeysNextFrame({KeyCode::R, KeyCode::W});
    Frames(1);
    EXPECT_TRUE(log.Contains("camera capture failed"));
    // The one file is from W. R fails before it renders or writes anything, as the empty render
    // log confirms.
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_TRUE(engine::RenderLog::calls().empty());
}

TEST_F(ArtCaptureTest, CaptureTakesTheAreaOrTheWholeScreen) {
    struct Case {
        int w, h;
        int width, height;
    };
    // A zero on either side drops the whole area: {0, 32} gives the full screen, not a strip 32
    // pixels high.
    const Case cases[] = {{64, 32, 64, 32},
                          {0, 32, engine::Screen::width, engine::Screen::height},
                          {64, 0, engine::Screen::width, engine::Screen::height}};
    for (const Case& c : cases) {
        // Emptying the folder each round makes files[0] the current picture. Capture has to create
        // the folder again.
        fs::remove_all(folder);
        tester->Capture(c.w, c.h);
        Frames(1);
        const auto files = Files();
        ASSERT_EQ(files.size(), 1u) << c.w << "x" << c.h;
        engine::Texture2D picture;
        ASSERT_TRUE(picture.LoadImage(Read(files[0])));
        EXPECT_EQ(picture.width(), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(picture.height(), c.height) << c.w << "x" << c.h;
    }
}

TEST_F(ArtCaptureTest, ANameIsNotHandedOutTwiceNorOverAnExistingFile) {
    // A fixed seed makes the random draw repeatable, so the same name would come up again if
    // nothing prevented it.
    engine::Random::InitState(7);
    const std::string first = ScreenShotTest::GetFilePath();
    EXPECT_TRUE(first.starts_with((folder / "Capture_").string())) << first;
    EXPECT_TRUE(fs::is_directory(folder));
    // The same draw again: another name.
    engine::Random::InitState(7);
    const std::string second = ScreenShotTest::GetFilePath();
    // No file was written for the first name, so the difference comes from remembering the names
    // already handed out.
    EXPECT_NE(second, first);
    // A file left from an earlier run is not replaced either.
    ScreenShotTest::Reset();
    // The remembered names were just cleared, so this file is all that can keep the first name
    // from being returned. The stream can open it because GetFilePath has already made the folder.
    std::ofstream(first) << "earlier";
    engine::Random::InitState(7);
    EXPECT_NE(ScreenShotTest::GetFilePath(), first);
    // Many names, all distinct.
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) names.insert(ScreenShotTest::GetFilePath());
    // A set drops duplicates, so 300 entries mean that no name came twice.
    EXPECT_EQ(names.size(), 300u);
}

}  // namespace
}  // namespace corva
