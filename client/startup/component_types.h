#pragma once
// Every component type the client knows, registered once at start-up so that templates,
// AddComponent and Instantiate find them all. Test fixtures call it too, or the module
// functions it calls.

namespace corva::startup {

void RegisterComponentTypes();

}  // namespace corva::startup
