/*
 * Connects a Lua VM to the client: it installs the module search and runs or calls Lua code by
 * name. InitBuildin must come before DoFile, whose require finds script files through the searcher
 * set here. Failures reported by the VM are turned into exceptions, while a missing function or a
 * null VM gives an empty result.
 */
#include "client/scripting/lua_env_extention.h"

#include "client/scripting/game_helper.h"
#include "client/scripting/lua_args.h"
#include "lua/modules/modules.h"

namespace corva {

namespace {

// The start chunk: the module name comes in as the chunk's argument.
constexpr std::string_view kRequireChunk = "return require((...))";

}  // namespace

void LuaEnvExtention::InitBuildin(lua::State* vm, LuaLoader loader) {
    if (!vm || !vm->L()) return;
    lua::RegisterBuiltinModules(vm->L());
    if (!loader) return;
    vm->SetSearcher(
        [loader = std::move(loader)](std::string_view name) -> std::optional<lua::ModuleSource> {
            std::optional<std::string> bytes = loader(name);
            if (!bytes) return std::nullopt;
            // The leading @ marks the chunk name as a file name, so errors in module "ui.main" are
            // reported under "ui/main.lua".
            std::string chunk = "@";
            for (char c : name) chunk += c == '.' ? '/' : c;
            chunk += ".lua";
            return lua::ModuleSource{std::move(*bytes), std::move(chunk)};
        });
}

std::string LuaEnvExtention::ModuleName(std::string_view luaFile) {
    constexpr std::string_view kExt = ".lua";
    // The length must exceed that of the suffix, so ".lua" alone is kept whole; "Main.lua" gives
    // "Main".
    if (luaFile.size() > kExt.size() && luaFile.substr(luaFile.size() - kExt.size()) == kExt) {
        luaFile.remove_suffix(kExt.size());
    }
    return std::string(luaFile);
}

std::optional<lua::Value> LuaEnvExtention::DoFile(lua::State* vm, std::string_view luaFile) {
    if (!vm || !vm->L()) return std::nullopt;
    const std::string name = ModuleName(luaFile);
    lua_State* L = vm->L();
    lua::detail::StackGuard guard(L);
    vm->Load(kRequireChunk, "chunk").ThrowIfError();
    lua_pushlstring(L, name.data(), name.size());
    // require caches by name, so a second DoFile of a loaded module returns the stored value
    // without running its file again.
    vm->PCall(1, 1).ThrowIfError();
    return lua::Value::At(L, -1);
}

lua::Value LuaEnvExtention::GetFunction(lua::State* vm, std::string_view functionName) {
    if (!vm) return {};
    std::optional<lua::Value> v = vm->Lookup<lua::Value>(functionName);
    // A table made callable through its metatable is not accepted, only a real function.
    if (!v || v->Type() != LUA_TFUNCTION) return {};
    return *v;
}

std::optional<ObjectArray> LuaEnvExtention::Call(lua::State* vm, std::string_view funName,
                                                 const ObjectArray& args) {
    lua::Value fn = GetFunction(vm, funName);
    if (fn.IsNil()) return std::nullopt;
    lua_State* L = vm->L();
    lua::detail::StackGuard guard(L);
    // With base 4 the function sits at index 5 and its arguments above it; the call replaces them
    // all, so the first result is again at base + 1.
    const int base = lua_gettop(L);
    fn.PushTo(L);
    try {
        LuaArgs::PushAll(L, args);
    } catch (const std::exception& e) {
        throw lua::Error(std::string(funName) + ": " + e.what());
    }
    vm->PCall(static_cast<int>(args.size()), LUA_MULTRET).ThrowIfError();
    return LuaArgs::ReadAll(L, base + 1);
}

std::unordered_map<std::string, std::any> LuaEnvExtention::LuaToDictionary(
    const lua::Table& table) {
    std::unordered_map<std::string, std::any> out;
    table.ForEach([&](const lua::Value& key, const lua::Value& value) {
        if (key.Type() == LUA_TSTRING) out[*key.As<std::string>()] = LuaArgs::FromValue(value);
    });
    return out;
}

void LuaEnvExtention::SetAlpha(engine::Graphic* graphic, float alpha) {
    GameHelper::SetAlpha(graphic, alpha);
}

}  // namespace corva
