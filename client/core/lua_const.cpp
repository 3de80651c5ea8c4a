/*
 * Works out the script folders from the engine's data paths and lets Lua read and change them
 * together with the switches. A stored path wins over the computed one. Only luaResDir keeps what
 * it computes.
 */
#include "client/core/lua_const.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

const std::string& LuaConst::luaResDir() {
    if (_luaResDir.empty()) {
        // With persistent data in /data and osDir "Android" this gives /data/Android/Lua, and an
        // empty zbsDir becomes /data/Android/Lua/mobdebug/. A later change of osDir has no effect
        // until the stored path is cleared.
        _luaResDir = engine::Application::persistentDataPath + "/" + osDir + "/Lua";
        engine::Log::Info("Lua dir : Lua " + osDir);
        if (zbsDir.empty()) zbsDir = _luaResDir + "/mobdebug/";
    }
    return _luaResDir;
}

std::string LuaConst::luaDir() {
    return _luaDir.empty() ? engine::Application::dataPath + "/Lua" : _luaDir;
}

std::string LuaConst::toluaDir() {
    return _toluaDir.empty() ? engine::Application::dataPath + "/ToLua/Lua" : _toluaDir;
}

void LuaConst::Reset() {
    // These values repeat the initialisers in the header, so change both together.
    osDir = "Android";
    _luaDir.clear();
    _toluaDir.clear();
    zbsDir.clear();
    _luaResDir.clear();
    useReleaseResource = useReleaseLua = useReleaseConfig = false;
    openLuaSocket = openLuaDebugger = true;
}

void LuaConst::Bind(lua::Module& m) {
    // The three folders go through getters so that scripts see the computed defaults; the other
    // fields are bound directly.
    lua::Class<LuaConst>(m, "LuaConst")
        .StaticProperty(
            "luaDir", [] { return luaDir(); }, [](const std::string& dir) { SetLuaDir(dir); })
        .StaticProperty(
            "toluaDir", [] { return toluaDir(); }, [](const std::string& dir) { SetToluaDir(dir); })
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
