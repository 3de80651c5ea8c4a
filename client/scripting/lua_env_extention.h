#pragma once
// Static operations over a Lua VM: the builtin modules and the script loader, requiring a
// module, dotted lookups, calls by name and reading a table. Main thread only.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/core/type_name.h"
#include "lua/state.h"
#include "lua/value.h"

namespace engine {
class Graphic;
}

namespace corva {

// Finds a module's file by module name and gives its bytes, or nothing when there is none.
using LuaLoader = std::function<std::optional<std::string>(std::string_view name)>;

struct LuaEnvExtention {
    // Registers "lpeg", "ffi", "crypt", "hash", "sqlite", "pb", "serial" and "json" (in that
    // order, opened at their first require), then installs loader, when set, as the VM's
    // module loader.
    static void InitBuildin(lua::State* vm, LuaLoader loader);

    // require(name) under the chunk name "chunk", with one trailing ".lua" taken off the
    // name. The name travels as a value, so no text of it is ever run as code. Nothing for a
    // null VM; a Lua error is thrown as lua::Error.
    static std::optional<lua::Value> DoFile(lua::State* vm, std::string_view luaFile);
    // The name DoFile requires: one trailing ".lua" removed.
    static std::string ModuleName(std::string_view luaFile);

    // "name" is a global; "Table.name" the field of the global table "Table", split at the
    // last dot, one level only. Nothing when missing or not convertible to T.
    template <class T>
    static std::optional<T> Get(lua::State* vm, std::string_view key) {
        if (!vm) return std::nullopt;
        return vm->Lookup<T>(key);
    }
    // The function under a dotted name, or an empty value.
    static lua::Value GetFunction(lua::State* vm, std::string_view functionName);
    // Calls the function under a dotted name with the arguments; nothing when it is missing.
    // A Lua error is thrown as lua::Error.
    static std::optional<ObjectArray> Call(lua::State* vm, std::string_view funName,
                                           const ObjectArray& args);
    // Every entry of the table whose key is a string.
    static std::unordered_map<std::string, std::any> LuaToDictionary(const lua::Table& table);
    // GameHelper.SetAlpha: keeps the graphic's colour, sets its alpha; null does nothing.
    static void SetAlpha(engine::Graphic* graphic, float alpha);
};

}  // namespace corva
