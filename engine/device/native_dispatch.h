#pragma once
// The way native code reaches the main thread, as the engine offers it: a message to a
// named scene object, and an action run by the SDKs' main-thread dispatcher. Both may be
// sent from any thread; both are delivered on the main thread at the start of the next
// frame, in the order they were sent.

#include <cstddef>
#include <functional>
#include <string>

namespace engine::device {

// Delivers `text` to every component of the first active object named `objectName` that
// handles `method` (GameObject::SendMessage). A missing object or handler is a warning.
void SendMessageToObject(std::string objectName, std::string method, std::string text);
// Runs `action` on the main thread; a failing action is logged, the rest still run.
void PostToMainThread(std::function<void()> action);

// Runs what was sent before the call began; the frame loop calls it at frame start.
// Returns how many items ran.
size_t DeliverNativeMessages();
size_t PendingNativeMessages();
void ClearNativeMessages();

}  // namespace engine::device
