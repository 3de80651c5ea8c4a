/*
 * Polls four keys each frame and sends each released one down a different ScreenTool capture
 * route, with a file name drawn from one shared pool of numbers. GetFilePath checks a number
 * against the disk and against the names already given out, then reserves it before the capture
 * starts. Capture gives callers the two screen routines with a size of their own.
 */
#include "client/platform/art_capture.h"

#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

#include "client/platform/screen_tool.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/render/texture2d.h"

namespace corva {

namespace {

constexpr int kNames = 10000;
constexpr engine::Rect kArtArea{0, 0, 1920, 1080};

// Kept beside the disk check because a started routine may not have written its file yet when the
// next name is drawn.
std::set<int>& HandedOut() {
    static std::set<int> numbers;
    return numbers;
}

std::string PathOf(const std::string& folder, int n) {
    return folder + "/Capture_" + std::to_string(n) + ".png";
}

}  // namespace

std::string ScreenShotTest::GetFilePath() {
    const std::string folder = engine::Application::dataPath + "/ArtTest/Capture";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A failure is only logged: the path is still returned, and the capture that uses it meets the
    // missing folder.
    if (ec) engine::Log::Error("ScreenShotTest: cannot make " + folder + ": " + ec.message());
    auto taken = [&](int n) {
        // With an error code, exists returns false instead of throwing, so a number whose file
        // cannot be checked counts as free.
        return HandedOut().count(n) > 0 || std::filesystem::exists(PathOf(folder, n), ec);
    };
    int n = engine::Random::Range(0, kNames);
    // A few more draws, then the first free number; with none free the draw is reused.
    for (int tries = 0; tries < 32 && taken(n); ++tries) n = engine::Random::Range(0, kNames);
    // Reached with a taken number only after 33 failed draws. With 9,000 of the 10,000 names gone
    // that happens about 3% of the time, so the slow scan from 0 upwards stays rare.
    if (taken(n)) {
        int free = -1;
        for (int i = 0; i < kNames && free < 0; ++i)
            if (!taken(i)) free = i;
        if (free >= 0)
            n = free;
        else
            engine::Log::Warning("ScreenShotTest: every capture name is taken; " +
                                 PathOf(folder, n) + " is replaced");
    }
    HandedOut().insert(n);
    return PathOf(folder, n);
}

void ScreenShotTest::Reset() {
    HandedOut().clear();
}

void ScreenShotTest::Update() {
    using engine::Input;
    using engine::KeyCode;
    ScreenTool* tool = ScreenTool::Instance();
    // The four tests are independent: keys released in the same frame each make a capture under
    // their own number.
    if (Input::GetKeyUp(KeyCode::Q)) {
        engine::Log::Info("自带截图1");
        tool->ScreenShotFile(GetFilePath());
    }
    if (Input::GetKeyUp(KeyCode::W)) {
        engine::Log::Info("自带截图2");
        StartRoutine(tool->ScreenShotTex(GetFilePath(), [] {}));
    }
    if (Input::GetKeyUp(KeyCode::E)) {
        engine::Log::Info("普通截图");
        StartRoutine(tool->ScreenCapture(kArtArea, GetFilePath(), [] {}));
    }
    if (Input::GetKeyUp(KeyCode::R)) {
        engine::Log::Info("相机截图");
        // This route runs at once instead of as a routine, so its exception is caught here. The
        // name was reserved while the arguments were evaluated, so a failed capture still uses up
        // its number.
        try {
            // The picture is in the file; the texture has no other use here.
            engine::Texture2D* shot =
                tool->CameraCapture(renderCamera.get(), renderCamera2.get(), renderCamera3.get(),
                                    kArtArea, GetFilePath());
            engine::DestroyAsset(shot);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("ScreenShotTest: camera capture failed: ") + e.what());
        }
    }
}

void ScreenShotTest::Capture(int w, int h) {
    ScreenTool* tool = ScreenTool::Instance();
    if (w == 0 || h == 0) {
        StartRoutine(tool->ScreenShotTex(GetFilePath(), [] {}));
        return;
    }
    StartRoutine(tool->ScreenCapture({0, 0, static_cast<float>(w), static_cast<float>(h)},
                                     GetFilePath(), [] {}));
}

}  // namespace corva
