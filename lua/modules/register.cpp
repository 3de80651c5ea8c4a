/*
 * Hands Lua the openers of the built-in native modules by name, so that a later require runs the
 * matching one. RegisterBuiltinModules fills the preload table from one constant list and opens
 * nothing itself. OpenFfi, the one opener defined here, keeps its result in the registry.
 */
#include "lua/modules/modules.h"

#include <iterator>

namespace lua {

namespace {

// Registry slot holding the ffi table once opened.
constexpr const char* kFfiKey = "corva.modules.ffi";

struct Builtin {
    const char* name;
    lua_CFunction open;
};

constexpr Builtin kBuiltins[] = {
    {"lpeg", luaopen_lpeg}, {"ffi", OpenFfi}, {"crypt", OpenCrypt},   {"hash", OpenHash},
    {"sqlite", OpenSqlite}, {"pb", OpenPb},   {"serial", OpenSerial}, {"json", OpenJson},
};

}  // namespace

int OpenFfi(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kFfiKey);
    if (lua_istable(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushcfunction(L, luaopen_ffi);
    lua_pushliteral(L, "ffi");
    lua_call(L, 1, 1);
    lua_pushvalue(L, -1);
    // A later call returns this same table and does not run luaopen_ffi again.
    lua_setfield(L, LUA_REGISTRYINDEX, kFfiKey);
    return 1;
}

void RegisterBuiltinModules(lua_State* L) {
    int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
    } else {
        // The nil keeps both branches at two pushed values, so the check below reads the same
        // slot.
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        // No package library yet: use the table it will adopt as package.preload.
        lua_pop(L, 1);
        luaL_findtable(L, LUA_REGISTRYINDEX, "_PRELOAD", static_cast<int>(std::size(kBuiltins)));
    }
    for (const Builtin& b : kBuiltins) {
        lua_pushcfunction(L, b.open);
        lua_setfield(L, -2, b.name);
    }
    lua_settop(L, top);
}

}  // namespace lua
