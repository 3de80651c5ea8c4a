#pragma once
// The UI module's one registration step: its component types by name (templates,
// AddComponent by name, Instantiate) and the canvas update after LateUpdate. Start-up and
// test fixtures call it; calling it again does nothing.

namespace engine {

void RegisterUiTypes();

}  // namespace engine
