#pragma once
// The timeline module's registrations: the director component, the bundle kind
// "TimelineAsset" and the engine's track kinds ("AudioTrack", "ControlTrack",
// "VirtualCameraTrack"). Registering again is harmless.

namespace engine {

void RegisterTimelineTypes();

}  // namespace engine
