#pragma once
// Every client class the scripts reach, bound into a new VM. The application installs this
// as the Lua client's binder.

namespace lua {
class Module;
}

namespace corva::startup {

void BindClientClasses(lua::Module& m);

}  // namespace corva::startup
