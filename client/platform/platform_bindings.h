#pragma once
// Everything of this folder the scripts reach, in one call for the script bridge, and the
// receiver components by type name (AddComponent by name, scene templates).

namespace lua {
class Module;
}

namespace corva {

void BindPlatform(lua::Module& m);
// The component types, for templates, AddComponent and Instantiate; again is harmless.
void RegisterPlatformTypes();

}  // namespace corva
