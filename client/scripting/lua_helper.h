#pragma once
// The door through which client code calls the scripts by name. Every call asks for the
// main VM at that moment and looks the function up again ("Table.name": the field of the
// global table "Table", split at the last dot, one level; otherwise a global). Without a VM
// a warning is logged; a missing table or function is skipped silently; a Lua error is
// thrown to the caller as lua::Error. Main thread only; not visible to the scripts.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "client/core/type_name.h"
#include "engine/core/log.h"
#include "lua/state.h"
#include "lua/value.h"

namespace corva {

struct LuaHelper {
    // Typed calls: each argument is passed by its declared type.
    template <class T1>
    static void CallLuaFunction(std::string_view funcName, const T1& a1) {
        CallVoid(funcName, a1);
    }
    template <class T1, class T2>
    static void CallLuaFunction(std::string_view funcName, const T1& a1, const T2& a2) {
        CallVoid(funcName, a1, a2);
    }
    // Three arguments go as an argument array, each value by its run-time type.
    template <class T1, class T2, class T3>
    static void CallLuaFunction(std::string_view funcName, const T1& a1, const T2& a2,
                                const T3& a3) {
        Call(funcName, ObjectArray{std::any(a1), std::any(a2), std::any(a3)});
    }
    template <class T1, class T2, class T3, class T4>
    static void CallLuaFunction(std::string_view funcName, const T1& a1, const T2& a2, const T3& a3,
                                const T4& a4) {
        CallVoid(funcName, a1, a2, a3, a4);
    }

    // The function's first result as R; nothing without a VM, without the function, or
    // when it returns nil or nothing. A first result of another type is a lua::Error.
    template <class R, class T1>
    static std::optional<R> InvokeLuaFunction(std::string_view funcName, const T1& a1) {
        return Invoke<R>(funcName, a1);
    }
    template <class R, class T1, class T2>
    static std::optional<R> InvokeLuaFunction(std::string_view funcName, const T1& a1,
                                              const T2& a2) {
        return Invoke<R>(funcName, a1, a2);
    }

    // Calls with the array's elements as arguments; every result, or nothing without a VM
    // or without the function.
    static std::optional<ObjectArray> Call(std::string_view funcName, const ObjectArray& args);
    // Runs code as one chunk named "chunk".
    static void Do(std::string_view code);
    // A full collection of the main VM, then of the process heap.
    static void GameGC();
    // The files of a folder (not its sub-folders) whose names match a wildcard pattern
    // ("*" any run, "?" one character), as full paths under the keys 0, 1, 2, ... of a new
    // table of the main VM. Nothing for a missing folder, no match or no VM.
    static std::optional<lua::Table> GetFiles(std::string_view path,
                                              std::string_view searchPattern);
    // The same paths into an existing table under the keys 0 to count - 1; the keys above
    // stay as they were. False for a missing folder or no match.
    static bool GetFilesFillTable(const lua::Table& table, std::string_view path,
                                  std::string_view searchPattern);
    // The scripts' print: "fprint" with the text.
    static void WriteLog(std::string_view text);

    static constexpr std::string_view kNoStateCall = "Can not find luaState to call function";
    static constexpr std::string_view kNoStateDo = "Can not find luaState to do:";

  private:
    static lua::State* _GetMainState();
    static void WarnNoState(std::string_view funcName) {
        engine::Log::Warning(std::string(kNoStateCall) + std::string(funcName));
    }

    template <class... A>
    static void CallVoid(std::string_view funcName, const A&... args) {
        lua::State* vm = _GetMainState();
        if (!vm) {
            WarnNoState(funcName);
            return;
        }
        vm->Call<void>(funcName, args...).ThrowIfError();
    }
    template <class R, class... A>
    static std::optional<R> Invoke(std::string_view funcName, const A&... args) {
        lua::State* vm = _GetMainState();
        if (!vm) {
            WarnNoState(funcName);
            return std::nullopt;
        }
        auto r = vm->Call<std::optional<R>>(funcName, args...);
        r.ThrowIfError();
        if (!r.ok() || !r.value) return std::nullopt;
        return *r.value;
    }
};

}  // namespace corva
