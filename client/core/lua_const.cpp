#include "client/core/lua_const.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

const std::string& LuaConst::luaResDir() {
    if (_luaResDir.empty()) {
        _luaResDir = engine::Application::persistentDataPath + "/" + osDir + "/Lua";
        engine::Log::Info("Lua dir : Lua " + osDir);
        if (zbsDir.empty()) zbsDir = _luaResDir + "/mobdebug/";
    }
    return _luaResDir;
}

void LuaConst::Reset() {
    osDir = "Android";
    zbsDir.clear();
    _luaResDir.clear();
    useReleaseResource = useReleaseLua = useReleaseConfig = false;
    openLuaSocket = openLuaDebugger = true;
}

void LuaConst::Bind(lua::Module& m) {
    lua::Class<LuaConst>(m, "LuaConst")
        .Static("luaDir", &luaDir)
        .Static("toluaDir", &toluaDir)
        .Static("osDir", &osDir)
        .StaticProperty(
            "luaResDir", [] { return luaResDir(); },
            [](const std::string& dir) { SetLuaResDir(dir); })
        .Static("zbsDir", &zbsDir)
        .Static("openLuaSocket", &openLuaSocket)
        .Static("openLuaDebugger", &openLuaDebugger)
        .Static("useReleaseResource", &useReleaseResource)
        .Static("useReleaseLua", &useReleaseLua)
        .Static("useReleaseConfig", &useReleaseConfig);
}

}  // namespace corva
