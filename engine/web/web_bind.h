#pragma once
// Web requests as the scripts see them (web_bind.cpp, in corva_engine_bind): WebRequest and
// WebRequestAsyncOperation.

namespace lua {
class Module;
}

namespace engine {

void BindWebTypes(lua::Module& m);

}  // namespace engine
