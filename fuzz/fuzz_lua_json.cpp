// The Lua "json" module's decoder on any text: it answers a value or nil and a message,
// never crashes; whatever it decodes encodes without crashing and, when it encodes, decodes
// again.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lua/modules/modules.h"

namespace {

lua_State* Vm() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua::RegisterBuiltinModules(s);
        const char* setup = R"(
            json = require 'json'
            function roundtrip(text)
                local v, err = json.decode(text)
                if v == nil then
                    assert(type(err) == 'string', 'a refusal says why')
                    return
                end
                local again = json.encode(v)
                if again then assert(json.decode(again) ~= nil, 'own output decodes') end
            end
        )";
        if (luaL_dostring(s, setup) != 0) std::abort();
        // Closed at exit, so what the modules keep for the VM is not reported as a leak.
        std::atexit([] { lua_close(Vm()); });
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = Vm();
    lua_getglobal(L, "roundtrip");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        // Running out of memory on a huge input is a refusal, anything else a finding.
        const char* message = lua_tostring(L, -1);
        if (!message ||
            std::string_view(message).find("not enough memory") == std::string_view::npos)
            std::abort();
        lua_pop(L, 1);
    }
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
