#pragma once
// Screen and camera capture into image files and textures. Every capture stands alone; the
// screen routines wait for the end of the frame so the frame is complete before it is read,
// and run on the caller's component. Nothing is drawn on this engine: the screen reads as
// its fixed picture (engine/render/screen_pixels.h) and cameras as their cleared target
// (engine/render/camera_capture.h). Main thread; client code only.

#include <functional>
#include <string>

#include "engine/math/rect.h"
#include "engine/scene/routine.h"

namespace engine {
class Camera;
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
    // Renders the cameras (the first is required) into a texture of the rectangle's size,
    // writes it as JPEG whatever the name's extension, and returns it; it is the caller's.
    engine::Texture2D* CameraCapture(engine::Camera* camera, engine::Camera* camera2,
                                     engine::Camera* camera3, const engine::Rect& rect,
                                     const std::string& fileName);

    static void Reset();
};

}  // namespace corva
