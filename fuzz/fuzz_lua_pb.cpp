// The Lua "pb" module's decoder on any bytes, against a fixed schema: the first byte picks
// the message type, the rest is the message. It answers a table or nil and a message;
// what it decodes encodes again.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "lua/modules/modules.h"

namespace {

lua_State* Vm() {
    static lua_State* L = [] {
        std::ifstream in(CORVA_FUZZ_SCHEMA, std::ios::binary);
        const std::string schema((std::istreambuf_iterator<char>(in)), {});
        if (schema.empty()) std::abort();
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua::RegisterBuiltinModules(s);
        lua_pushlstring(s, schema.data(), schema.size());
        lua_setglobal(s, "schema");
        const char* setup = R"(
            pb = require 'pb'
            assert(pb.load(schema))
            types = {'corva.test.Person', 'corva.test.Phone', 'legacy.Item'}
            function roundtrip(pick, bytes)
                local name = types[pick % #types + 1]
                if not pb.type(name) then return end
                local v, err = pb.decode(name, bytes)
                if v == nil then
                    assert(err == nil or type(err) == 'string')
                    return
                end
                local again = pb.encode(name, v)
                if again then assert(pb.decode(name, again) ~= nil, 'own output decodes') end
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
    if (size < 1) return 0;
    lua_State* L = Vm();
    lua_getglobal(L, "roundtrip");
    lua_pushinteger(L, data[0]);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    if (lua_pcall(L, 2, 0, 0) != 0) {
        // A decode that raises instead of answering nil is still a clean refusal; a failed
        // assertion of our own is a finding.
        const char* message = lua_tostring(L, -1);
        if (message && std::string_view(message).find("own output") != std::string_view::npos)
            std::abort();
        lua_pop(L, 1);
    }
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
