/*
 * Runs Lua snippets and direct C calls to check how the built-in modules enter a Lua state:
 * registering only places openers in package.preload, and the first require runs them. The
 * remaining tests cover ffi opened twice, lpeg captures and misses, and registration ahead of the
 * standard libraries.
 */
#include <gtest/gtest.h>

#include "lua/modules/modules.h"
#include "modules_vm.h"

namespace corva::test {
namespace {

TEST(BuiltinModules, RegisteredAsPreloadOpenersThatRunOnFirstRequire) {
    ModuleVm vm;
    EXPECT_TRUE(vm.Run(R"(
        for _, name in ipairs{"lpeg", "ffi", "crypt", "hash", "sqlite", "pb", "serial", "json"} do
            assert(type(package.preload[name]) == "function", name .. " not in package.preload")
            if name ~= "ffi" then  -- the VM itself may have opened its ffi
                assert(package.loaded[name] == nil, name .. " opened before require")
            end
        end
        for _, name in ipairs{"lpeg", "ffi", "crypt", "hash", "sqlite", "pb", "serial", "json"} do
            local m = require(name)
            assert(type(m) == "table", name .. " is " .. type(m))
            assert(require(name) == m, name .. " opened twice")
        end
    )"));
}

TEST(BuiltinModules, FfiIsLuaJitsOwn) {
    ModuleVm vm;
    EXPECT_TRUE(vm.Run(R"(
        local ffi = require "ffi"
        assert(ffi.C ~= nil)
        ffi.cdef "int abs(int);"
        assert(ffi.C.abs(-3) == 3)
        local p = ffi.new("int[2]", {4, 5})
        assert(p[1] == 5)
    )"));
    // A second opening reuses the first table: the C type state is per VM.
    lua::OpenFfi(vm.L());
    lua::OpenFfi(vm.L());
    // Each OpenFfi call leaves its table on the stack, so -1 and -2 are the two results, and the
    // raw comparison tests identity without metamethods.
    EXPECT_TRUE(lua_rawequal(vm.L(), -1, -2));
    lua_pop(vm.L(), 2);
    EXPECT_TRUE(vm.Run(R"(assert(require("ffi").C.abs(-7) == 7))"));
}

TEST(BuiltinModules, LpegMatches) {
    ModuleVm vm;
    EXPECT_TRUE(vm.Run(R"(
        local lpeg = require "lpeg"
        local digits = lpeg.C(lpeg.R("09")^1)
        assert(lpeg.match(digits, "2024ab") == "2024")
        assert(lpeg.match(lpeg.P"x", "y") == nil)
    )"));
}

TEST(BuiltinModules, RegisterBeforeThePackageLibraryOpens) {
    // ModuleVm opens the libraries first, so this test builds its own state to get the opposite
    // order: the openers must still be found after luaL_openlibs has set up the package library.
    lua_State* L = luaL_newstate();
    lua::RegisterBuiltinModules(L);
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "return type(require('json').encode)"), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "function");
    lua_close(L);
}

}  // namespace
}  // namespace corva::test
