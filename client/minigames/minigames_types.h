#pragma once
// The mini-games' component types and their script bindings; start-up calls both.

namespace lua {
class Module;
}

namespace corva {

// Component types and the level asset class.
void RegisterMinigamesTypes();
void BindMinigames(lua::Module& m);

}  // namespace corva
