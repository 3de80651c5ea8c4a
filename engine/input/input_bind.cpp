/*
 * Exposes the frame's touch, mouse, axis and named-button queries to Lua as the class Input. The
 * queries read the current frame's input, while the one scripting function writes a touch into the
 * frame after it, so a script sees that touch once the frame number has moved on.
 */
#include "engine/input/input_bind.h"

#include <stdexcept>
#include <string>

#include "engine/input/input.h"
#include "lua/binder.h"

namespace engine {

void BindInputTypes(lua::Module& m) {
    lua::Class<Input>(m, "Input")
        .StaticProperty("touchCount", [] { return Input::touchCount(); })
        .StaticProperty("mousePosition", [] { return Input::mousePosition(); })
        .Static("GetMouseButton", &Input::GetMouseButton)
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Static("GetAxis", [](const std::string& n) { return Input::GetAxis(n); })
        .Static("GetAxisRaw", [](const std::string& n) { return Input::GetAxisRaw(n); })
        .Static("GetButton", [](const std::string& n) { return Input::GetButton(n); })
        .Static("GetButtonDown", [](const std::string& n) { return Input::GetButtonDown(n); })
        .Static("GetButtonUp", [](const std::string& n) { return Input::GetButtonUp(n); })
        // Phases: 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled.
        .Static("ScriptTouchNextFrame", [](int fingerId, float x, float y, int phase) {
            // Checked before the cast, because static_cast would turn 5 into a TouchPhase that no
            // enumerator names.
            if (phase < 0 || phase > 4) throw std::invalid_argument("touch phase must be 0..4");
            Touch t;
            t.fingerId = fingerId;
            t.position = {x, y};
            t.phase = static_cast<TouchPhase>(phase);
            // With frame 10 running, the touch lands in frame 11, beside any already there.
            Input::AddTouch(Input::CurrentFrameNumber() + 1, t);
        });
}

}  // namespace engine
