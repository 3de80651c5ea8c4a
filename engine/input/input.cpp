#include "engine/input/input.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/time.h"

namespace engine {

namespace {

std::map<int64_t, std::vector<KeyCode>>& Scripted() {
    static std::map<int64_t, std::vector<KeyCode>> frames;
    return frames;
}

// The current frame's keys; frames already past are dropped on the way.
const std::vector<KeyCode>* CurrentFrame() {
    auto& frames = Scripted();
    const int64_t now = Time::frameCount;
    frames.erase(frames.begin(), frames.lower_bound(now));
    auto it = frames.find(now);
    return it == frames.end() ? nullptr : &it->second;
}

}  // namespace

bool Input::anyKeyDown() {
    const auto* keys = CurrentFrame();
    return keys && !keys->empty();
}

bool Input::GetKeyDown(KeyCode key) {
    const auto* keys = CurrentFrame();
    return keys && std::find(keys->begin(), keys->end(), key) != keys->end();
}

void Input::PressKeys(int64_t frame, std::span<const KeyCode> keys) {
    auto& list = Scripted()[frame];
    for (KeyCode k : keys)
        if (k != KeyCode::None && std::find(list.begin(), list.end(), k) == list.end())
            list.push_back(k);
}

void Input::PressKeysNow(std::initializer_list<KeyCode> keys) {
    PressKeys(Time::frameCount, keys);
}

void Input::PressKeysNextFrame(std::initializer_list<KeyCode> keys) {
    PressKeys(Time::frameCount + 1, keys);
}

void Input::Reset() {
    Scripted().clear();
}

}  // namespace engine
