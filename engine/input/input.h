#pragma once
// Keyboard, touch, mouse, axis and named-button input as the frame sees it. Headless, nothing
// is typed or touched: tests and the demo script what each frame holds, and each frame reads
// its own snapshot (keyed by Time::frameCount). Main thread only.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/vector.h"

namespace engine {

// The engine's key codes (letters are the lower-case ASCII codes).
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1 = 49,
    Alpha2 = 50,
    Alpha3 = 51,
    Alpha4 = 52,
    Alpha5 = 53,
    Alpha6 = 54,
    Alpha7 = 55,
    Alpha8 = 56,
    Alpha9 = 57,
    A = 97,
    B = 98,
    C = 99,
    D = 100,
    E = 101,
    F = 102,
    G = 103,
    H = 104,
    I = 105,
    J = 106,
    K = 107,
    L = 108,
    M = 109,
    N = 110,
    O = 111,
    P = 112,
    Q = 113,
    R = 114,
    S = 115,
    T = 116,
    U = 117,
    V = 118,
    W = 119,
    X = 120,
    Y = 121,
    Z = 122,
    Delete = 127,
    Keypad0 = 256,
    Keypad1 = 257,
    Keypad2 = 258,
    Keypad3 = 259,
    Keypad4 = 260,
    Keypad5 = 261,
    Keypad6 = 262,
    Keypad7 = 263,
    Keypad8 = 264,
    Keypad9 = 265,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282,
    F2 = 283,
    F3 = 284,
    F4 = 285,
    F5 = 286,
    F6 = 287,
    F7 = 288,
    F8 = 289,
    F9 = 290,
    F10 = 291,
    F11 = 292,
    F12 = 293,
    F13 = 294,
    F14 = 295,
    F15 = 296,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
    Mouse3 = 326,
    Mouse4 = 327,
    Mouse5 = 328,
    Mouse6 = 329,
};

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType { Direct = 0, Indirect = 1, Stylus = 2 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
    float pressure = 1;
};

// What one frame of scripted input holds. Mouse buttons and named buttons are given as held;
// "went down" and "came up" follow from the frame before.
struct InputFrame {
    std::vector<Touch> touches;
    std::optional<Vector2> mousePosition;  // absent: where it was
    unsigned mouseButtons = 0;             // bit i: button i held
    Vector2 mouseScrollDelta;
    std::vector<std::pair<std::string, float>> axes;  // absent axes read 0
    std::vector<std::string> buttons;                 // named buttons held ("Submit", ...)
    bool keyboardDone = false;                        // the on-screen keyboard closed with done
    std::optional<bool> applicationFocus;             // focus gained (true) or lost this frame
};

class Input {
  public:
    // Some key or mouse button went down in the current frame.
    static bool anyKeyDown();
    // `key` went down in the current frame.
    static bool GetKeyDown(KeyCode key);

    // Scripts `keys` to go down in frame number `frame`, on top of what that frame has.
    static void PressKeys(int64_t frame, std::span<const KeyCode> keys);
    static void PressKeys(int64_t frame, std::initializer_list<KeyCode> keys) {
        PressKeys(frame, std::span<const KeyCode>(keys.begin(), keys.size()));
    }
    // The same for the frame being run now, for code called outside the frame loop.
    static void PressKeysNow(std::initializer_list<KeyCode> keys);
    // The same for the frame the player steps next.
    static void PressKeysNextFrame(std::initializer_list<KeyCode> keys);
    // `key` came up in the current frame.
    static bool GetKeyUp(KeyCode key);
    // Scripts `keys` to come up in frame number `frame`, like PressKeys.
    static void ReleaseKeys(int64_t frame, std::span<const KeyCode> keys);
    static void ReleaseKeys(int64_t frame, std::initializer_list<KeyCode> keys) {
        ReleaseKeys(frame, std::span<const KeyCode>(keys.begin(), keys.size()));
    }
    static void ReleaseKeysNow(std::initializer_list<KeyCode> keys);
    static void ReleaseKeysNextFrame(std::initializer_list<KeyCode> keys);
    // ---- touches, mouse, axes, named buttons ----
    static int touchCount();
    // Out of range gives a default touch and an error line.
    static Touch GetTouch(int index);
    static inline bool touchSupported = true;
    static inline bool mousePresent = true;
    static Vector2 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mouseScrollDelta();
    // No smoothing headless: both read the scripted value, 0 for an unknown axis.
    static float GetAxis(std::string_view name) { return GetAxisRaw(name); }
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static bool keyboardDone();
    // The focus change scripted for the current frame, if any.
    static std::optional<bool> applicationFocusChange();

    // Scripts frame number `frame` (replacing what was scripted for it).
    static void Script(int64_t frame, InputFrame input);
    static void ScriptNextFrame(InputFrame input) {
        Script(CurrentFrameNumber() + 1, std::move(input));
    }
    static int64_t CurrentFrameNumber();
    // Adds one touch to what frame `frame` holds (the demo scripts its taps so).
    static void AddTouch(int64_t frame, Touch touch);

    // Forgets every scripted frame and the mouse position.
    static void Reset();
};

}  // namespace engine
