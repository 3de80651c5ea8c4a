#pragma once

// A bare VM with the standard libraries and the built-in modules, for running
// small Lua snippets in module tests.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <string_view>

#include "lua/modules/modules.h"

namespace corva::test {

class ModuleVm {
  public:
    ModuleVm() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        lua::RegisterBuiltinModules(L_);
    }
    ~ModuleVm() { lua_close(L_); }
    ModuleVm(const ModuleVm&) = delete;
    ModuleVm& operator=(const ModuleVm&) = delete;

    lua_State* L() const { return L_; }

    // Runs a chunk; success, or the Lua error text.
    ::testing::AssertionResult Run(std::string_view code) {
        int top = lua_gettop(L_);
        bool ok = luaL_loadbuffer(L_, code.data(), code.size(), "=test") == 0 &&
                  lua_pcall(L_, 0, 0, 0) == 0;
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        if (!ok) {
            const char* message = lua_tostring(L_, -1);
            result = ::testing::AssertionFailure() << (message != nullptr ? message : "(error)");
        }
        lua_settop(L_, top);
        return result;
    }

    // Runs a chunk that returns one value; its tostring, or "error: " + text.
    std::string Eval(std::string_view code) {
        int top = lua_gettop(L_);
        std::string out;
        if (luaL_loadbuffer(L_, code.data(), code.size(), "=test") == 0 &&
            lua_pcall(L_, 0, 1, 0) == 0) {
            lua_getglobal(L_, "tostring");
            lua_insert(L_, -2);
            lua_call(L_, 1, 1);
            out = lua_tostring(L_, -1);
        } else {
            const char* message = lua_tostring(L_, -1);
            out = std::string("error: ") + (message != nullptr ? message : "(error)");
        }
        lua_settop(L_, top);
        return out;
    }

    // Sets a global string (binary-safe).
    void SetString(const char* name, std::string_view value) {
        lua_pushlstring(L_, value.data(), value.size());
        lua_setglobal(L_, name);
    }

  private:
    lua_State* L_;
};

}  // namespace corva::test
