#pragma once
// The audio module's component types by name (templates, AddComponent by name).

namespace engine {

void RegisterAudioTypes();

}  // namespace engine
