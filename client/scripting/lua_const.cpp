/*
 * Builds the script folder's path on first use and keeps it, so a later change of osDir shows only
 * after Reset.
 */
#include "client/scripting/lua_const.h"

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace corva {

const std::string& LuaConst::luaResDir() {
    if (_luaResDir.empty()) {
        _luaResDir = engine::Application::persistentDataPath + "/" + osDir + "/Lua";
        engine::Log::Info("Lua dir : Lua " + osDir);
        // A zbsDir set beforehand wins; otherwise a script folder "/data/Android/Lua" gives
        // "/data/Android/Lua/mobdebug/".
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

}  // namespace corva
