/*
 * Saves pictures of the screen or of chosen cameras to files. ScreenShotFile only queues a name,
 * and a player system writes the queue after the late update. The two routines wait for the end of
 * the frame, capture the whole screen or a rectangle, and call back once the file is written.
 * These three share CaptureToPng, while CameraCapture leaves the work to the engine and returns
 * its texture.
 */
#include "client/platform/screen_tool.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/camera_capture.h"
#include "engine/render/screen_pixels.h"
#include "engine/render/texture2d.h"
#include "engine/scene/player.h"

namespace corva {

namespace {

std::unique_ptr<ScreenTool>& Slot() {
    static std::unique_ptr<ScreenTool> instance;
    return instance;
}

void LogCapture(const std::string& fileName) {
    engine::Log::Info("截取了一张图片: " + fileName);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer while the result can still be checked; a write that fails only at
    // this point would go unnoticed in the destructor.
    out.close();
    return static_cast<bool>(out);
}

// Reads the screen area into a new texture and writes it as PNG; false when the write fails.
bool CaptureToPng(const engine::Rect& area, const std::string& fileName) {
    // Fractions are cut off: a width of 99.8 gives 99 pixels, and 0.9 gives 0, which is refused
    // below.
    const int w = static_cast<int>(area.width), h = static_cast<int>(area.height);
    if (w < 1 || h < 1) {
        engine::Log::Error("ScreenCapture: the area " + std::to_string(w) + "x" +
                           std::to_string(h) + " has no pixels");
        return false;
    }
    auto* texture = engine::NewAsset<engine::Texture2D>(w, h, engine::TextureFormat::ARGB32, false);
    engine::ScreenPixels::Read(*texture, area, 0, 0);
    texture->Apply();
    const bool ok = WriteFile(fileName, texture->EncodeToPNG());
    // The texture only carries the pixels to the file, so it is destroyed whether or not the write
    // worked.
    engine::DestroyAsset(texture);
    if (!ok) engine::Log::Error("ScreenCapture: cannot write " + fileName);
    return ok;
}

// The screenshots asked for this frame, written after its late step.
std::vector<std::string>& PendingShots() {
    static std::vector<std::string> pending;
    return pending;
}

void WritePendingShots() {
    // The list is taken out before the slow writing starts, so a name added meanwhile waits for
    // the next run. The clear leaves the moved-from vector surely empty.
    auto shots = std::move(PendingShots());
    PendingShots().clear();
    const engine::Rect screen{0, 0, static_cast<float>(engine::Screen::width),
                              static_cast<float>(engine::Screen::height)};
    for (const std::string& file : shots) CaptureToPng(screen, file);
}

}  // namespace

ScreenTool* ScreenTool::Instance() {
    if (!Slot()) Slot() = std::make_unique<ScreenTool>();
    return Slot().get();
}

void ScreenTool::Reset() {
    Slot().reset();
    PendingShots().clear();
}

void ScreenTool::ScreenShotFile(const std::string& fileName) {
    static bool registered = false;
    if (!registered) {
        // The system is added once per process. Reset empties the queue but leaves this flag set,
        // because the system stays registered.
        registered = true;
        engine::Player::AddSystem(engine::Player::Phase::AfterLateUpdate, WritePendingShots);
    }
    PendingShots().push_back(fileName);
    LogCapture(fileName);
}

engine::Routine ScreenTool::ScreenShotTex(std::string fileName, CallBack callBack) {
    co_await engine::WaitEndOfFrame{};
    // The size is read after the wait, so it is that of the frame being captured.
    const engine::Rect screen{0, 0, static_cast<float>(engine::Screen::width),
                              static_cast<float>(engine::Screen::height)};
    // On failure callBack is not called; CaptureToPng has already logged the reason.
    if (!CaptureToPng(screen, fileName)) co_return;
    LogCapture(fileName);
    if (callBack) callBack();
}

engine::Routine ScreenTool::ScreenCapture(engine::Rect rect, std::string fileName,
                                          CallBack callBack) {
    co_await engine::WaitEndOfFrame{};
    if (!CaptureToPng(rect, fileName)) co_return;
    LogCapture(fileName);
    if (callBack) callBack();
}

engine::Texture2D* ScreenTool::CameraCapture(engine::Camera* camera, engine::Camera* camera2,
                                             engine::Camera* camera3, const engine::Rect& rect,
                                             const std::string& fileName) {
    if (!camera) throw std::invalid_argument("CameraCapture: the first camera is required");
    // The second and third camera may be null and are passed on as they are. The resulting texture
    // is not destroyed here but goes to the caller.
    engine::Camera* cameras[] = {camera, camera2, camera3};
    engine::Texture2D* texture = engine::CaptureCameras(cameras, rect, fileName);
    LogCapture(fileName);
    return texture;
}

}  // namespace corva
