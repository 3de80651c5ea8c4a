#pragma once
// The Lua VM: LuaJIT with the standard libraries, the builtin native modules and one module
// searcher of our own. Only text chunks load (bytecode is refused everywhere, including
// load/loadstring/loadfile/dofile), and require has only the preload searcher and ours,
// whatever a script puts in package.path or package.cpath. os.execute, io.popen and
// package.loadlib are gone; what scripts can still reach is files through io and anything
// through ffi. The library functions that call back into Lua (string.gsub, table.sort,
// coroutine.resume, coroutine.wrap) raise "C stack overflow" instead of overrunning it.
//
// All use is on the thread that created the State (the main thread), except that handles
// (lua::Value, lua::Function) may be dropped anywhere; their references are released at
// Tick(), the per-frame housekeeping step.

#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lua/convert.h"
#include "lua/error.h"
#include "lua/value.h"
#include "lua/vm.h"

namespace lua {

enum class CallStatus { Ok, NotFound, Error, Closed };

// The outcome of running Lua code behind a protected boundary. Errors are not logged here:
// the caller decides how to report them.
struct Result {
    CallStatus status = CallStatus::Ok;
    std::string error;      // the message, with the script position when Lua gave one
    std::string traceback;  // "stack traceback:\n\t..."; may be empty

    bool ok() const { return status == CallStatus::Ok; }
    explicit operator bool() const { return ok(); }
    // The message followed by the traceback, for a log line.
    std::string Text() const;
    // Throws lua::Error for an error; a missing function or a closed VM is not one.
    void ThrowIfError() const;
};

template <class R>
struct CallResult : Result {
    std::optional<R> value;  // set when the call succeeded
};
template <>
struct CallResult<void> : Result {};

class State {
  public:
    struct Options {
        ModuleSearcher searcher;     // may be set later with SetSearcher
        bool builtinModules = true;  // lpeg, ffi, crypt, hash, sqlite, pb, serial, json
    };

    State();
    explicit State(Options options);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The main lua_State, or null once closed.
    lua_State* L() const { return vm_ ? vm_->L : nullptr; }
    bool closed() const { return !vm_; }
    // Closes the VM; every handle still alive becomes inert. Safe to call again.
    void Close();
    // Housekeeping: releases the references dropped since the last call. O(dropped).
    void Tick();

    // Asked for a module after package.preload and before the (emptied) standard paths.
    void SetSearcher(ModuleSearcher searcher);

    // Runs a text chunk under the given chunk name.
    Result DoString(std::string_view code, std::string_view chunkName = "chunk");
    // Loads a text chunk and leaves the function on the stack (nothing on failure).
    Result Load(std::string_view code, std::string_view chunkName);
    // lua_pcall with a traceback: the function and nargs arguments are on the stack; on
    // success nresults values replace them, on failure nothing is left.
    Result PCall(int nargs, int nresults);
    // Runs f(L) in protected mode: a Lua error raised by the API (or a C++ exception) comes
    // back as an error Result.
    Result Protect(const std::function<void(lua_State*)>& f);

    template <class T>
    void SetGlobal(std::string_view name, T&& value) {
        lua_State* L = this->L();
        if (!L) return;
        detail::StackGuard g(L);
        lua_pushlstring(L, name.data(), name.size());
        lua::Push(L, std::forward<T>(value));
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    // The global as T; nothing when missing, not convertible or the VM is closed.
    template <class T = Value>
    std::optional<T> GetGlobal(std::string_view name) {
        lua_State* L = this->L();
        if (!L) return std::nullopt;
        detail::StackGuard g(L);
        PushGlobal(name);
        return Read<T>(L);
    }
    // "name" is a global; "Table.name" the field of the global table "Table", split at the
    // last dot, one level only: "A.B.C" is the field C of the global named "A.B".
    template <class T = Value>
    std::optional<T> Lookup(std::string_view dottedName) {
        lua_State* L = this->L();
        if (!L) return std::nullopt;
        detail::StackGuard g(L);
        PushDotted(dottedName);
        return Read<T>(L);
    }

    // Calls the Lua function found by Lookup's rule. A missing table or function is
    // NotFound (nothing called); a Lua error, or a result not convertible to R, is Error.
    // Lvalue bound objects are lent to Lua, rvalues copied. R = lua::Values takes every
    // result; R = std::tuple<...> several.
    template <class R = void, class... A>
    CallResult<R> Call(std::string_view name, A&&... args) {
        CallResult<R> r;
        lua_State* L = this->L();
        if (!L) {
            r.status = CallStatus::Closed;
            r.error = "VM closed";
            return r;
        }
        detail::StackGuard g(L);
        PushDotted(name);
        if (lua_type(L, -1) != LUA_TFUNCTION) {
            r.status = CallStatus::NotFound;
            return r;
        }
        try {
            (detail::PushValue<A>(L, std::forward<A>(args)), ...);
        } catch (const std::exception& e) {
            r.status = CallStatus::Error;
            r.error = e.what();
            return r;
        }
        if (detail::ProtectedCall(L, static_cast<int>(sizeof...(A)), detail::ResultCount<R>(),
                                  &r.error, &r.traceback)) {
            r.status = CallStatus::Error;
            return r;
        }
        if constexpr (!std::is_void_v<R>) {
            try {
                r.value.emplace(detail::ReadResults<R>(L, g.top + 1));
            } catch (const std::exception& e) {
                r.status = CallStatus::Error;
                r.error = e.what();
            }
        }
        return r;
    }

    // require(name), with the name passed as a value (never pasted into code).
    CallResult<Value> Require(std::string_view module);

    // Registered class names, as the scripts see them.
    std::vector<std::string> ClassNames() const;
    size_t MemoryBytes() const;

    // The State that owns L (any thread of the VM).
    static State* From(lua_State* L) { return detail::VmOf(L)->owner; }
    detail::Vm& vm() { return *vm_; }

  private:
    void PushGlobal(std::string_view name);
    void PushDotted(std::string_view name);
    template <class T>
    static std::optional<T> Read(lua_State* L) {
        if (lua_isnil(L, -1) && !std::is_same_v<T, Value>) return std::nullopt;
        try {
            return std::optional<T>(Convert<detail::Bare<T>>::Get(L, -1));
        } catch (const detail::TypeError&) {
            return std::nullopt;
        }
    }

    std::unique_ptr<detail::Vm> vm_;
};

}  // namespace lua
