#include "lua/state.h"

#include <cstdlib>
#include <exception>

#include "engine/core/log.h"
#include "lua/modules/modules.h"

namespace lua {

namespace {

// The system allocator, so the VM can carry its lua::detail::Vm as the allocator's data
// (reachable from any coroutine in O(1)) and AddressSanitizer sees every Lua allocation.
void* Allocate(void*, void* ptr, size_t, size_t size) {
    if (size == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    engine::Log::Error(std::string("Lua panic: ") + (msg ? msg : "(no message)"));
    return 0;
}

// The module searcher in package.loaders. Kept apart from the C function that may raise, so
// that no C++ object is alive when lua_error unwinds.
int SearchModuleImpl(lua_State* L) {
    detail::Vm& vm = *detail::VmOf(L);
    size_t len = 0;
    const char* name = lua_tolstring(L, 1, &len);
    if (!name) {
        lua_pushliteral(L, "module name must be a string");
        return -1;
    }
    if (!vm.searcher) {
        lua_pushfstring(L, "\n\tno module searcher for '%s'", name);
        return 1;
    }
    std::optional<ModuleSource> src;
    try {
        src = vm.searcher(std::string_view(name, len));
    } catch (const std::exception& e) {
        lua_pushfstring(L, "error searching module '%s': %s", name, e.what());
        return -1;
    }
    if (!src) {
        lua_pushfstring(L, "\n\tno module '%s' in the script folder", name);
        return 1;
    }
    if (luaL_loadbufferx(L, src->source.data(), src->source.size(), src->chunkName.c_str(), "t") !=
        0) {
        lua_pushfstring(L, "error loading module '%s' from '%s':\n\t%s", name,
                        src->chunkName.c_str(), lua_tostring(L, -1));
        return -1;
    }
    return 1;
}

int SearchModule(lua_State* L) {
    const int n = SearchModuleImpl(L);
    if (n < 0) return lua_error(L);
    return n;
}

// Forces text mode on every loader a script can reach.
constexpr const char* kTextOnly = R"lua(
local load, loadfile, error = load, loadfile, error
function _G.load(chunk, name, mode, env) return load(chunk, name, "t", env) end
function _G.loadstring(s, name) return load(s, name, "t") end
function _G.loadfile(path, mode, env) return loadfile(path, "t", env) end
function _G.dofile(path)
  local f, e = loadfile(path, "t")
  if not f then error(e, 2) end
  return f()
end
)lua";

// Calls upvalue 1 with the arguments, unless the C stack is nearly used up.
int GuardedCall(lua_State* L) {
    if (detail::CStackLow()) return luaL_error(L, detail::kCStackOverflow);
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

// coroutine.wrap whose function is guarded too: calling it resumes on this C stack.
int GuardedWrap(lua_State* L) {
    if (detail::CStackLow()) return luaL_error(L, detail::kCStackOverflow);
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, 1);
    lua_pushcclosure(L, GuardedCall, 1);
    return 1;
}

// Replaces lib.name (a C function that calls back into Lua) by a guarded call of it.
void Guard(lua_State* L, const char* lib, const char* name, lua_CFunction guard) {
    lua_getfield(L, LUA_GLOBALSINDEX, lib);
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, guard, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void Remove(lua_State* L, const char* lib, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, lib);
    lua_pushnil(L);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void InstallLoaders(lua_State* L) {
    // Scripts come with downloaded content: no commands, and no native code but ffi's.
    Remove(L, "os", "execute");
    Remove(L, "io", "popen");
    Remove(L, "package", "loadlib");
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    // Only the preload searcher and ours: the standard file and native searchers go, so
    // nothing a script puts in package.path or package.cpath is ever loaded.
    lua_getfield(L, -1, "loaders");
    const int loaders = lua_gettop(L);
    for (int i = static_cast<int>(lua_objlen(L, loaders)); i >= 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, loaders, i);
    }
    lua_pushcfunction(L, SearchModule);
    lua_rawseti(L, loaders, 2);
    lua_pop(L, 2);
    Guard(L, "string", "gsub", GuardedCall);
    Guard(L, "table", "sort", GuardedCall);
    Guard(L, "coroutine", "resume", GuardedCall);
    Guard(L, "coroutine", "wrap", GuardedWrap);
    if (luaL_loadbufferx(L, kTextOnly, std::char_traits<char>::length(kTextOnly), "=binder", "t") ||
        lua_pcall(L, 0, 0, 0)) {
        throw Error(std::string("Lua set-up failed: ") + lua_tostring(L, -1));
    }
}

int CallProtected(lua_State* L) {
    auto* f = static_cast<const std::function<void(lua_State*)>*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    bool failed = false;
    try {
        (*f)(L);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        failed = true;
    }
    if (failed) return lua_error(L);
    return 0;
}

// lua_getfield without metamethods when the table has none, and behind a protected call
// when it has (a strict-globals __index may raise); an error reads as nil.
int GetFieldProtected(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

void GetField(lua_State* L, int idx, std::string_view key) {
    idx = detail::AbsIndex(L, idx);
    if (!lua_getmetatable(L, idx)) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, idx);
        return;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, GetFieldProtected);
    lua_pushvalue(L, idx);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

}  // namespace

std::string Result::Text() const {
    if (traceback.empty()) return error;
    return error + "\n" + traceback;
}

void Result::ThrowIfError() const {
    if (status == CallStatus::Error) throw Error(error, traceback);
}

State::State() : State(Options{}) {}

State::State(Options options) : vm_(std::make_unique<detail::Vm>()) {
    lua_State* L = lua_newstate(Allocate, vm_.get());
    if (!L) throw Error("cannot create a Lua VM");
    vm_->L = L;
    vm_->owner = this;
    vm_->searcher = std::move(options.searcher);
    {
        std::lock_guard lock(vm_->shared->mutex);
        vm_->shared->L = L;
    }
    lua_atpanic(L, Panic);
    try {
        luaL_openlibs(L);
        detail::InitVm(*vm_);
        if (options.builtinModules) RegisterBuiltinModules(L);
        InstallLoaders(L);
    } catch (...) {
        Close();
        throw;
    }
}

State::~State() {
    Close();
}

void State::Close() {
    if (!vm_) return;
    lua_State* L = vm_->L;
    {
        std::lock_guard lock(vm_->shared->mutex);
        vm_->shared->L = nullptr;
        vm_->shared->pending.clear();
    }
    // Finalisers run here and may still look at the class registry, so it goes after.
    lua_close(L);
    vm_.reset();
}

void State::Tick() {
    if (vm_) vm_->Drain();
}

void State::SetSearcher(ModuleSearcher searcher) {
    if (vm_) vm_->searcher = std::move(searcher);
}

Result State::Load(std::string_view code, std::string_view chunkName) {
    Result r;
    lua_State* L = this->L();
    if (!L) {
        r.status = CallStatus::Closed;
        r.error = "VM closed";
        return r;
    }
    const std::string name(chunkName);
    if (luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t") != 0) {
        r.status = CallStatus::Error;
        r.error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cannot load chunk";
        lua_pop(L, 1);
    }
    return r;
}

Result State::PCall(int nargs, int nresults) {
    Result r;
    lua_State* L = this->L();
    if (!L) {
        r.status = CallStatus::Closed;
        r.error = "VM closed";
        return r;
    }
    if (detail::ProtectedCall(L, nargs, nresults, &r.error, &r.traceback)) {
        r.status = CallStatus::Error;
    }
    return r;
}

Result State::DoString(std::string_view code, std::string_view chunkName) {
    Result r = Load(code, chunkName);
    if (!r.ok()) return r;
    return PCall(0, 0);
}

Result State::Protect(const std::function<void(lua_State*)>& f) {
    lua_State* L = this->L();
    if (!L) {
        Result r;
        r.status = CallStatus::Closed;
        r.error = "VM closed";
        return r;
    }
    lua_pushcfunction(L, CallProtected);
    lua_pushlightuserdata(L, const_cast<std::function<void(lua_State*)>*>(&f));
    return PCall(1, 0);
}

CallResult<Value> State::Require(std::string_view module) {
    return Call<Value>("require", module);
}

std::vector<std::string> State::ClassNames() const {
    std::vector<std::string> names;
    if (!vm_) return names;
    names.reserve(vm_->classes.size());
    for (const auto& c : vm_->classes) names.push_back(c->name);
    return names;
}

size_t State::MemoryBytes() const {
    lua_State* L = this->L();
    if (!L) return 0;
    return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 +
           static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
}

void State::PushGlobal(std::string_view name) {
    GetField(vm_->L, LUA_GLOBALSINDEX, name);
}

void State::PushDotted(std::string_view name) {
    lua_State* L = vm_->L;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        GetField(L, LUA_GLOBALSINDEX, name);
        return;
    }
    GetField(L, LUA_GLOBALSINDEX, name.substr(0, dot));
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    GetField(L, -1, name.substr(dot + 1));
    lua_remove(L, -2);
}

}  // namespace lua
