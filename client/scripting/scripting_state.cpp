/*
 * Empties static fields of the scripting classes in place and calls two classes' own Reset, so
 * newly added static state needs a line here.
 */
#include "client/scripting/scripting_state.h"

#include "client/scripting/game_helper.h"
#include "client/scripting/log_util.h"
#include "client/scripting/lua_client.h"
#include "client/scripting/vexa_wrap.h"

namespace corva {

void ResetScriptingState() {
    LuaClient::binder = nullptr;
    LuaClient::luaAB.Reset();
    VexaWrap::quitSteps = {};
    LogUtil::Reset();
    ClientLuaProfiler::Reset();
    GameHelper::s_Corners = {};
}

}  // namespace corva
