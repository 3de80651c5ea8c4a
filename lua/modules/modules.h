#pragma once

// The native Lua modules the game scripts `require`. Each opener follows the
// `luaopen_*` convention: it builds the module table and leaves it on the stack.
// The Lua-side API of each module is documented in its own header.

#include <lua.hpp>

#include "lua/modules/crypt.h"
#include "lua/modules/hash.h"
#include "lua/modules/json.h"
#include "lua/modules/pb.h"
#include "lua/modules/serial.h"
#include "lua/modules/sqlite.h"

// LPeg from Debian's static library; its own header drags in plain Lua 5.1.
extern "C" int luaopen_lpeg(lua_State* L);

namespace lua {

// LuaJIT's built-in ffi. Opening it twice would replace the VM's C type state,
// so the table is opened once per VM and reused afterwards.
int OpenFfi(lua_State* L);

// Installs the openers in package.preload, in this order: "lpeg", "ffi",
// "crypt", "hash", "sqlite", "pb", "serial", "json". Nothing is opened until a
// script requires the name. Needs the package library to be open.
void RegisterBuiltinModules(lua_State* L);

}  // namespace lua
