#pragma once
// The key watcher: publishes "SYS_KeyDown" on the hub, with the key's name, for the letter
// and function keys that went down this frame, unless a mesh-text field takes the typing.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "client/core/service_slot.h"
#include "engine/input/input.h"

namespace corva {

class CustomKeyEvent {
  public:
    // Made on first call; the first call also fills keyCodes.
    static CustomKeyEvent* GetInstance();

    // The per-frame check. Nothing calls it by itself: whoever drives the watcher calls it
    // once a frame, or lets StartWatching put it on the update list.
    void OnUpdate();

    // Runs OnUpdate from the hub's update list (once, however often asked).
    static void StartWatching();
    static void StopWatching();

    // "A" to "Z" for the letter keys, "F1" to "F15" for the function keys, "" otherwise.
    static std::string KeyName(engine::KeyCode key);

    static inline ServiceSlot<CustomKeyEvent> instance;
    // The watched keys in publication order: A to Z, then F1 to F15.
    static inline std::vector<engine::KeyCode> keyCodes;
};

}  // namespace corva
