#pragma once

namespace lua {
class Module;
}

namespace engine {

// The frame's input for the scripts, with scripted touches for headless runs.
void BindInputTypes(lua::Module& m);

}  // namespace engine
