/*
 * Serves client code that talks to the scripts: calls, code chunks, garbage collection and folder
 * listings. Each method that needs the VM asks for it afresh and, when there is none, logs a
 * warning and returns without throwing. GetFilesFillTable works on the table it is given and does
 * not ask for the VM.
 */
#include "client/scripting/lua_helper.h"

#include <fnmatch.h>
#include <malloc.h>

#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "client/scripting/lua_client.h"
#include "client/scripting/lua_env_extention.h"

namespace corva {

namespace {

// The matching files of a folder; empty for a missing folder or no match.
std::vector<std::string> MatchingFiles(std::string_view path, std::string_view pattern) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    std::error_code ec;
    const std::filesystem::path dir{std::string(path)};
    if (!std::filesystem::is_directory(dir, ec)) return out;
    const std::string pat(pattern);
    std::filesystem::directory_iterator it(dir, ec), end;
    // An error code left by is_regular_file does not end the loop, because increment overwrites it
    // before the next test. An error while advancing does end it, and the names found so far are
    // kept, in directory order and unsorted.
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (fnmatch(pat.c_str(), name.c_str(), 0) == 0) {
            out.push_back(it->path().string());
        }
    }
    return out;
}

}  // namespace

lua::State* LuaHelper::_GetMainState() {
    return LuaClient::GetMainState();
}

std::optional<ObjectArray> LuaHelper::Call(std::string_view funcName, const ObjectArray& args) {
    lua::State* vm = _GetMainState();
    if (!vm) {
        WarnNoState(funcName);
        return std::nullopt;
    }
    return LuaEnvExtention::Call(vm, funcName, args);
}

void LuaHelper::Do(std::string_view code) {
    lua::State* vm = _GetMainState();
    if (!vm) {
        engine::Log::Warning(std::string(kNoStateDo) + std::string(code));
        return;
    }
    vm->DoString(code, "chunk").ThrowIfError();
}

void LuaHelper::GameGC() {
    lua::State* vm = _GetMainState();
    if (!vm) {
        engine::Log::Warning(kNoStateCall);
        return;
    }
    // Lua collects first, so heap memory released by its finalisers is already free when
    // malloc_trim runs.
    lua_gc(vm->L(), LUA_GCCOLLECT, 0);
    std::this_thread::yield();
    // The nearest thing to a managed collection: hand freed heap pages back.
    malloc_trim(0);
    std::this_thread::yield();
}

std::optional<lua::Table> LuaHelper::GetFiles(std::string_view path,
                                              std::string_view searchPattern) {
    const std::vector<std::string> files = MatchingFiles(path, searchPattern);
    // Tested before the VM is asked for, so an empty listing logs no warning.
    if (files.empty()) return std::nullopt;
    lua::State* vm = _GetMainState();
    if (!vm) {
        engine::Log::Warning(kNoStateCall);
        return std::nullopt;
    }
    lua::Table t = lua::Table::New(vm->L());
    // Keys start at 0, while ipairs starts at 1 and would miss the first file; two files land at 0
    // and 1.
    for (size_t i = 0; i < files.size(); ++i) t.Set(static_cast<int>(i), files[i]);
    return t;
}

bool LuaHelper::GetFilesFillTable(const lua::Table& table, std::string_view path,
                                  std::string_view searchPattern) {
    const std::vector<std::string> files = MatchingFiles(path, searchPattern);
    if (files.empty()) return false;
    for (size_t i = 0; i < files.size(); ++i) table.Set(static_cast<int>(i), files[i]);
    return true;
}

void LuaHelper::WriteLog(std::string_view text) {
    CallLuaFunction("fprint", std::string(text));
}

}  // namespace corva
