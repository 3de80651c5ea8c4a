#pragma once
// The client's first scene as the engine would load it from its authored file: the entry
// components (Launcher first, then GameMain on the object "GameMain"), the two UI canvases
// "UI/Canvas" and "UI/CanvasForward" with their scalers, and "EventSystem". Also the
// built-in splash template and the binder of the script-visible classes, which the engine
// and the binding layer would bring along.

#include <functional>
#include <string>

namespace corva {
class GameMain;
}

namespace corva::startup {

struct FirstScene {
    // The canvases' reference resolution, as the art was laid out.
    static constexpr float kReferenceWidth = 1600;
    static constexpr float kReferenceHeight = 900;

    // Registers what the scene's objects need and creates them in the active scene. The
    // authored values of GameMain's settings go through `author` before its first frame.
    static GameMain* Build(const std::function<void(GameMain&)>& author = {});
};

}  // namespace corva::startup
