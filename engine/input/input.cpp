/*
 * Answers input queries from what was scripted for each frame number. Touches, mouse, axes and
 * buttons come from one snapshot, built at the first such query of a frame, that pairs the frame
 * with the one before so that down and up can be derived as edges. Keys go another way: presses
 * and releases are two separate scripted lists, and neither implies the other. Queries drop frames
 * that are over, and scripting the current frame discards its snapshot so that the next query sees
 * the change.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

namespace {

using KeyFrames = std::map<int64_t, std::vector<KeyCode>>;

// Keys that go down, and keys that come up, by frame number.
KeyFrames& Scripted() {
    static KeyFrames frames;
    return frames;
}
KeyFrames& ScriptedUps() {
    static KeyFrames frames;
    return frames;
}

// The current frame's keys; frames already past are dropped on the way.
const std::vector<KeyCode>* CurrentFrame(KeyFrames& frames) {
    const int64_t now = Time::frameCount;
    // With frames 3, 5 and 9 stored, a query at frame 5 drops only 3. Keys scripted for a frame
    // already past are therefore lost unread.
    frames.erase(frames.begin(), frames.lower_bound(now));
    auto it = frames.find(now);
    return it == frames.end() ? nullptr : &it->second;
}

bool InCurrentFrame(KeyFrames& frames, KeyCode key) {
    const auto* keys = CurrentFrame(frames);
    return keys && std::find(keys->begin(), keys->end(), key) != keys->end();
}

void AddKeys(KeyFrames& frames, int64_t frame, std::span<const KeyCode> keys) {
    auto& list = frames[frame];
    // Calls for the same frame add up, without None and without repeats.
    for (KeyCode k : keys)
        if (k != KeyCode::None && std::find(list.begin(), list.end(), k) == list.end())
            list.push_back(k);
}

std::map<int64_t, InputFrame>& ScriptedFrames() {
    static std::map<int64_t, InputFrame> frames;
    return frames;
}

// A frame of -1 marks the snapshot as missing and makes Pointers build it again. The mouse
// position is kept apart from the two frames because it must outlast the scripted entries that set
// it.
struct PointerState {
    int64_t frame = -1;
    InputFrame now;
    InputFrame before;
    Vector2 mouse;  // the last scripted mouse position
};

PointerState& State() {
    static PointerState state;
    return state;
}

const InputFrame* Find(int64_t frame) {
    auto& frames = ScriptedFrames();
    auto it = frames.find(frame);
    return it == frames.end() ? nullptr : &it->second;
}

// This frame's snapshot, taken once per frame; older scripted frames are dropped.
const PointerState& Pointers() {
    PointerState& st = State();
    const int64_t now = Time::frameCount;
    if (st.frame == now) return st;
    auto& frames = ScriptedFrames();
    // The mouse stays where the last frame up to now put it.
    for (auto it = frames.begin(); it != frames.end() && it->first <= now; ++it)
        if (it->second.mousePosition) st.mouse = *it->second.mousePosition;
    // Only the frame directly before counts. A button scripted for frames 10 and 11 goes down at
    // 10, is held at 11 and comes up at 12, with nothing scripted for 12. To hold a button, script
    // it in every frame of the hold.
    const InputFrame* prev = Find(now - 1);
    st.before = prev ? *prev : InputFrame{};
    const InputFrame* cur = Find(now);
    st.now = cur ? *cur : InputFrame{};
    // The previous frame stays, because a snapshot retaken later in this frame needs it again to
    // find the edges.
    frames.erase(frames.begin(), frames.lower_bound(now - 1));
    st.frame = now;
    return st;
}

bool Holds(const std::vector<std::string>& held, std::string_view name) {
    return std::find(held.begin(), held.end(), name) != held.end();
}

bool MouseHeld(const InputFrame& f, int button) {
    // Bit n is button n, so a mask of 5 holds buttons 0 and 2. The range is tested first because
    // shifting by a negative or too large count is undefined.
    return button >= 0 && button < 32 && (f.mouseButtons >> button) & 1u;
}

}  // namespace

int Input::touchCount() {
    return static_cast<int>(Pointers().now.touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& touches = Pointers().now.touches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        // A bad index is logged and answered with a default Touch, so keep it below touchCount()
        // of the same frame.
        Log::Error("Input.GetTouch: index " + std::to_string(index) + " out of bounds");
        return {};
    }
    return touches[static_cast<size_t>(index)];
}

Vector2 Input::mousePosition() {
    return Pointers().mouse;
}

bool Input::GetMouseButton(int button) {
    return MouseHeld(Pointers().now, button);
}

bool Input::GetMouseButtonDown(int button) {
    const auto& p = Pointers();
    return MouseHeld(p.now, button) && !MouseHeld(p.before, button);
}

bool Input::GetMouseButtonUp(int button) {
    const auto& p = Pointers();
    return !MouseHeld(p.now, button) && MouseHeld(p.before, button);
}

Vector2 Input::mouseScrollDelta() {
    return Pointers().now.mouseScrollDelta;
}

float Input::GetAxisRaw(std::string_view name) {
    // The first entry of that name wins; an unknown axis reads as 0, just like one at rest.
    for (const auto& [axis, value] : Pointers().now.axes)
        if (axis == name) return value;
    return 0;
}

bool Input::GetButton(std::string_view name) {
    return Holds(Pointers().now.buttons, name);
}

bool Input::GetButtonDown(std::string_view name) {
    const auto& p = Pointers();
    return Holds(p.now.buttons, name) && !Holds(p.before.buttons, name);
}

bool Input::GetButtonUp(std::string_view name) {
    const auto& p = Pointers();
    return !Holds(p.now.buttons, name) && Holds(p.before.buttons, name);
}

bool Input::keyboardDone() {
    return Pointers().now.keyboardDone;
}

std::optional<bool> Input::applicationFocusChange() {
    return Pointers().now.applicationFocus;
}

void Input::Script(int64_t frame, InputFrame input) {
    // Replaces the whole frame, including touches added earlier, so call AddTouch after Script
    // when using both.
    ScriptedFrames()[frame] = std::move(input);
    // A snapshot already taken for that frame is retaken.
    if (State().frame == frame) State().frame = -1;
}

int64_t Input::CurrentFrameNumber() {
    return Time::frameCount;
}

void Input::AddTouch(int64_t frame, Touch touch) {
    ScriptedFrames()[frame].touches.push_back(touch);
    if (State().frame == frame) State().frame = -1;
}

bool Input::anyKeyDown() {
    const auto* keys = CurrentFrame(Scripted());
    // A press of nothing but None leaves an empty list behind, so finding a list is not enough.
    return keys && !keys->empty();
}

bool Input::GetKeyDown(KeyCode key) {
    return InCurrentFrame(Scripted(), key);
}

void Input::PressKeys(int64_t frame, std::span<const KeyCode> keys) {
    AddKeys(Scripted(), frame, keys);
}

void Input::PressKeysNow(std::initializer_list<KeyCode> keys) {
    PressKeys(Time::frameCount, keys);
}

void Input::PressKeysNextFrame(std::initializer_list<KeyCode> keys) {
    PressKeys(Time::frameCount + 1, keys);
}

bool Input::GetKeyUp(KeyCode key) {
    return InCurrentFrame(ScriptedUps(), key);
}

void Input::ReleaseKeys(int64_t frame, std::span<const KeyCode> keys) {
    AddKeys(ScriptedUps(), frame, keys);
}

void Input::ReleaseKeysNow(std::initializer_list<KeyCode> keys) {
    ReleaseKeys(Time::frameCount, keys);
}

void Input::ReleaseKeysNextFrame(std::initializer_list<KeyCode> keys) {
    ReleaseKeys(Time::frameCount + 1, keys);
}

void Input::Reset() {
    Scripted().clear();
    ScriptedUps().clear();
    ScriptedFrames().clear();
    // Without this, a snapshot already taken would go on answering for the rest of the frame, and
    // the old mouse position would remain.
    State() = PointerState{};
}

}  // namespace engine
