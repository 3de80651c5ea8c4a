#pragma once
// Screen and camera capture into image files and textures. Every capture stands alone; the
// screen routines wait for the end of the frame so the frame is complete before it is read,
// and run on the caller's component. Nothing is drawn on this engine: the screen reads as
// its fixed picture (engine/render/screen_pixels.h) and a camera render leaves its clear in
// the target (engine/render/camera.h). Main thread; client code only.

#include <functional>
#include <string>

#include "engine/math/rect.h"
#include "engine/scene/routine.h"

namespace engine {
class Camera;
class RenderTexture;
class Texture2D;
}  // namespace engine

namespace corva {

class ScreenTool {
  public:
    using CallBack = std::function<void()>;
    static ScreenTool* Instance();

    // The frame as PNG once it is drawn (a relative name is taken from the working folder);
    // the capture line is logged at once.
    void ScreenShotFile(const std::string& fileName);
    // Routines: the whole screen, or one area of it (fractions cut), as PNG; the callback
    // after the file is written, not when the write fails.
    engine::Routine ScreenShotTex(std::string fileName, CallBack callBack);
    engine::Routine ScreenCapture(engine::Rect rect, std::string fileName, CallBack callBack);
    // Renders the cameras (the first is required; the others when given) into a render
    // texture of the rectangle's size, reads the rectangle from it into a new texture, writes
    // that as JPEG whatever the name's extension, and returns it; it is the caller's. Errors
    // are thrown (engine/render/camera_capture.h).
    engine::Texture2D* CameraCapture(engine::Camera* camera, engine::Camera* camera2,
                                     engine::Camera* camera3, const engine::Rect& rect,
                                     const std::string& fileName);
    // Renders camera, camera2 and camera3 (those given) into `render` in that order, then
    // points them back at the screen.
    void CameraCaptureTexture(engine::RenderTexture* render, engine::Camera* camera,
                              engine::Camera* camera2, engine::Camera* camera3);

    static void Reset();
};

}  // namespace corva
