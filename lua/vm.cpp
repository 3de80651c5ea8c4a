/*
 * Ties native objects and C++-held references to one Lua state. MakeRef and DropRef count registry
 * ids, using the canon table to find the id a value already has; handles dropped in C++ only queue
 * their id, and Drain gives it back later. PushObject wraps a native pointer in a Box userdata and
 * finds it again through the weak cache, while ToBox recognises such userdata by metatable.
 * ProtectedCall runs Lua code with Traceback as its handler. InitVm has to come first, because the
 * other functions read the registry ids it stores in the Vm.
 */
#include "lua/vm.h"

#include <cxxabi.h>
#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/log.h"

namespace lua::detail {

namespace {

// One counter serves all VMs of the process, so an id can lie beyond the end of a VM's byTypeId;
// Vm::Find answers null for that.
std::atomic<int> gNextTypeId{0};

// Message handler of every protected call: keeps the message and the Lua stack apart,
// as {message, traceback}, so callers can log them the way they need.
int Traceback(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
        // lua_tostring converts a number in place, so it works on a copy: error(42) leaves the
        // original at index 1 and gives the message "42".
        lua_pushvalue(L, 1);
        lua_tostring(L, -1);
    } else if (luaL_callmeta(L, 1, "__tostring")) {
        // luaL_callmeta accepts whatever __tostring returns, so a result that is not a string or
        // number is replaced by a description of the error object.
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
    } else {
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    lua_createtable(L, 2, 0);
    // Moves the new table below the message, so that lua_rawseti finds the message on top and the
    // table at -2.
    lua_insert(L, -2);
    lua_rawseti(L, -2, 1);
    // Level 1 leaves this handler, which is level 0, out of the traceback.
    luaL_traceback(L, L, nullptr, 1);
    lua_rawseti(L, -2, 2);
    return 1;
}

// Box's destructor is not run here; Release empties both shared pointers instead. ToBox looks into
// the Vm, so byMetatable must still be filled when closing the state collects the remaining
// userdata.
int BoxGc(lua_State* L) {
    if (Box* box = ToBox(L, 1)) box->Release();
    return 0;
}

int BoxEq(lua_State* L) {
    const Box* a = ToBox(L, 1);
    const Box* b = ToBox(L, 2);
    // Compares keys rather than ptr, since ptr depends on the class the box currently has. A value
    // that is not a Box equals nothing.
    lua_pushboolean(L, a && b && a->key == b->key);
    return 1;
}

int BoxTostring(lua_State* L) {
    const Box* box = ToBox(L, 1);
    if (!box) {
        lua_pushstring(L, luaL_typename(L, 1));
        return 1;
    }
    const char* name = box->cls->name.c_str();
    // Has to precede the life branch: life->object is null for a destroyed object, and that branch
    // dereferences it.
    if (!box->Alive()) {
        lua_pushfstring(L, "destroyed %s", name);
    } else if (box->life) {
        lua_pushfstring(L, "%s (%s)", box->life->object->name().c_str(), name);
    } else {
        lua_pushfstring(L, "%s: %p", name, box->ptr);
    }
    return 1;
}

int IsNullGlobal(lua_State* L) {
    lua_pushboolean(L, IsNullAt(L, 1));
    return 1;
}

// Searches the bases depth first and adjusts the pointer at every step. If a base sits at offset
// 16, up turns 0x1000 into 0x1010 before the search goes on from there. With several paths to the
// target, the first in bases order wins.
void* Cast(const ClassInfo* from, void* p, const ClassInfo* to) {
    if (from == to) return p;
    for (const BaseLink& b : from->bases) {
        if (void* r = Cast(b.base, b.up(p), to)) return r;
    }
    return nullptr;
}

// Builders of the metamethods of classes and class tables. They are Lua functions so that
// the common case (a method found in the methods table) stays inside the VM.
constexpr const char* kFactory = R"lua(
local error, rawget, rawset, tostring = error, rawget, rawset, tostring
local F = {}
function F.index(methods, getters)
  return function(self, k)
    local m = methods[k]
    if m ~= nil then return m end
    local g = getters[k]
    if g ~= nil then return g(self) end
    return nil
  end
end
function F.newindex(setters, getters, name)
  return function(self, k, v)
    local s = setters[k]
    if s ~= nil then s(self, v) return end
    if getters[k] ~= nil then
      error("member '" .. tostring(k) .. "' of " .. name .. " is read-only", 2)
    end
    error(name .. " has no member '" .. tostring(k) .. "'", 2)
  end
end
function F.classindex(getters, methods, base)
  return function(t, k)
    local g = getters[k]
    if g ~= nil then return g() end
    local m = methods[k]
    if m ~= nil then return m end
    if base ~= nil then return base[k] end
    return nil
  end
end
function F.classnewindex(setters, getters, name)
  return function(t, k, v)
    local s = setters[k]
    if s ~= nil then s(v) return end
    if getters[k] ~= nil then
      error("static member '" .. tostring(k) .. "' of " .. name .. " is read-only", 2)
    end
    rawset(t, k, v)
  end
end
function F.call(name)
  return function(t, ...)
    local new = rawget(t, "New")
    if new == nil then error(name .. " has no constructor", 2) end
    return new(...)
  end
end
function F.chain(tables)
  return function(_, k)
    for i = 1, #tables do
      local v = tables[i][k]
      if v ~= nil then return v end
    end
    return nil
  end
end
return F
)lua";

// Mode "v" makes the values weak; a null mode gives an ordinary table that keeps its contents
// alive. luaL_ref pops the table, so the stack is unchanged on return.
int NewRegistryTable(lua_State* L, const char* mode) {
    lua_newtable(L);
    if (mode) {
        lua_createtable(L, 0, 1);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int RefFunction(lua_State* L, lua_CFunction f) {
    lua_pushcfunction(L, f);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

int NextTypeId() {
    // Relaxed order is enough, as only the uniqueness of the number matters.
    return gNextTypeId.fetch_add(1, std::memory_order_relaxed);
}

void Shared::Release(int ref) {
    // LUA_REFNIL and LUA_NOREF are negative and own no registry slot.
    if (ref < 0) return;
    std::lock_guard lock(mutex);
    // Runs on whichever thread drops the last handle, so it must not touch the Lua state; it only
    // records the id for Drain.
    if (L) pending.push_back(ref);
}

lua_State* Shared::Acquire() const {
    // L is read below without the mutex, so the thread check has to come first.
    if (std::this_thread::get_id() != mainThread) {
        throw Error("Lua VM used off its main thread");
    }
    return L;
}

void Box::Release() {
    // Everything is moved out or cleared before the deleter runs. If the object's destructor leads
    // back here, the second call finds no deleter, and Alive is already false.
    void* p = ownedPtr;
    void (*del)(void*) = owned;
    ptr = nullptr;
    ownedPtr = nullptr;
    owned = nullptr;
    life.reset();
    holder.reset();
    if (del) del(p);
}

Vm::Vm() : shared(std::make_shared<Shared>()) {
    // The constructing thread becomes the only one Acquire accepts. Until shared->L is set,
    // Acquire returns null there.
    shared->mainThread = std::this_thread::get_id();
}

Vm::~Vm() = default;

void Vm::Drain() {
    std::vector<int> refs;
    {
        std::lock_guard lock(shared->mutex);
        if (!shared->L) return;
        // The swap keeps the lock short; ids queued by other threads during the loop wait for the
        // next Drain. An id may occur twice, once per handle: 7, 7 takes a count of 2 down to 0.
        refs.swap(shared->pending);
    }
    for (int ref : refs) DropRef(*this, ref);
}

void InitVm(Vm& vm) {
    lua_State* L = vm.L;
    // Weak values let a userdata be collected although the cache lists it. The canon table below
    // is strong, and DropRef removes its entries explicitly.
    vm.cacheRef = NewRegistryTable(L, "v");
    vm.canonRef = NewRegistryTable(L, nullptr);
    vm.tracebackRef = RefFunction(L, Traceback);
    vm.eqRef = RefFunction(L, BoxEq);
    vm.gcRef = RefFunction(L, BoxGc);
    vm.tostringRef = RefFunction(L, BoxTostring);
    // Mode "t" accepts source text only. The chunk runs only if it loaded, and after either
    // failure the error is on top of the stack.
    if (luaL_loadbufferx(L, kFactory, std::char_traits<char>::length(kFactory), "=binder", "t") ||
        lua_pcall(L, 0, 1, 0)) {
        throw Error(std::string("binder set-up failed: ") + lua_tostring(L, -1));
    }
    vm.factoryRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, IsNullGlobal);
    lua_setfield(L, LUA_GLOBALSINDEX, "IsNull");
}

int MakeRef(lua_State* L, int idx) {
    // The pushes below would shift a negative index.
    idx = AbsIndex(L, idx);
    if (lua_isnoneornil(L, idx)) return LUA_REFNIL;
    Vm& vm = *VmOf(L);
    // Lua raises an error when NaN is used as a key in a table write, so NaN skips the canon table
    // and gets a fresh id at each call.
    const bool keyable = !(lua_type(L, idx) == LUA_TNUMBER && std::isnan(lua_tonumber(L, idx)));
    lua_rawgeti(L, LUA_REGISTRYINDEX, vm.canonRef);
    if (keyable) {
        lua_pushvalue(L, idx);
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            int ref = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 2);
            // A known value keeps its id: the first call for a function might return 7 with count
            // 1, the second returns 7 again with count 2. Every call therefore needs its own
            // DropRef.
            ++vm.refCounts[ref];
            return ref;
        }
        lua_pop(L, 1);
    }
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (keyable) {
        lua_pushvalue(L, idx);
        lua_pushinteger(L, ref);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    // Id 12 with ten counters grows the vector to 13. Ids taken by a plain luaL_ref, such as those
    // from InitVm, show up as gaps with count 0, which DropRef ignores.
    if (ref >= static_cast<int>(vm.refCounts.size())) vm.refCounts.resize(ref + 1, 0);
    vm.refCounts[ref] = 1;
    return ref;
}

void DropRef(Vm& vm, int ref) {
    if (ref < 0 || ref >= static_cast<int>(vm.refCounts.size()) || vm.refCounts[ref] <= 0) return;
    if (--vm.refCounts[ref] > 0) return;
    lua_State* L = vm.L;
    // The canon entry must go before luaL_unref frees the id. Otherwise a later MakeRef could find
    // the old value mapped to an id that luaL_ref has since given to another. The value itself is
    // the key, so it is fetched while the slot still holds it.
    lua_rawgeti(L, LUA_REGISTRYINDEX, vm.canonRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (!(lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))) {
        lua_pushnil(L);
        // Pops the value and the nil, leaving the canon table; the NaN branch, which has no entry
        // to erase, pops the value by hand.
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

std::shared_ptr<const RefHandle> MakeHandle(lua_State* L, int idx) {
    int ref = MakeRef(L, idx);
    if (ref == LUA_REFNIL) return nullptr;
    // The handle takes over the count MakeRef added, and its destructor returns it through
    // Shared::Release.
    return std::make_shared<const RefHandle>(VmOf(L)->shared, ref);
}

void PushHandle(lua_State* L, const RefHandle* h) {
    if (!h) {
        lua_pushnil(L);
        return;
    }
    // An id has meaning only in its own registry; the same number in another VM would name an
    // unrelated value.
    if (VmOf(L)->shared != h->shared) throw Error("Lua value used with another VM");
    lua_rawgeti(L, LUA_REGISTRYINDEX, h->ref);
}

Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
    const void* mt = lua_topointer(L, -1);
    lua_pop(L, 1);
    const Vm& vm = *VmOf(L);
    // Userdata of other libraries can have metatables too, so only a registered one proves that
    // the memory holds a Box.
    if (vm.byMetatable.find(mt) == vm.byMetatable.end()) return nullptr;
    return static_cast<Box*>(lua_touserdata(L, idx));
}

void* CastBox(const Box* box, const ClassInfo* target) {
    // Tests ptr but not life, so a caller that must exclude destroyed engine objects checks Alive
    // itself.
    if (!box->ptr) return nullptr;
    return Cast(box->cls, box->ptr, target);
}

// Works on classes alone, without a pointer, so it also answers for a box whose object is gone. A
// class counts as derived from itself.
bool DerivesFrom(const ClassInfo* cls, const ClassInfo* base) {
    if (cls == base) return true;
    for (const BaseLink& b : cls->bases) {
        if (DerivesFrom(b.base, base)) return true;
    }
    return false;
}

ClassInfo* ClassOf(lua_State* L, int typeId, const std::type_info& type) {
    if (ClassInfo* ci = VmOf(L)->Find(typeId)) return ci;
    throw Error("class not registered with the Lua VM: " + Demangle(type));
}

std::string Demangle(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns malloc memory, hence std::free as the deleter. On failure the raw
    // type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void* ObjectAtSlow(lua_State* L, int idx, const void* mt, const ClassInfo* target,
                   bool* destroyed) {
    const Vm& vm = *VmOf(L);
    if (vm.byMetatable.find(mt) == vm.byMetatable.end()) return nullptr;
    const Box* box = static_cast<const Box*>(lua_touserdata(L, idx));
    // The class is tested before Alive, so *destroyed is set only for an object of a fitting
    // class. It is not cleared here; the caller starts it at false.
    if (!DerivesFrom(box->cls, target)) return nullptr;
    if (!box->Alive()) {
        *destroyed = true;
        return nullptr;
    }
    return Cast(box->cls, box->ptr, target);
}

// Leaves exactly one new value on the stack, the object's userdata, whether reused or created.
void PushObject(lua_State* L, PushRequest&& s) {
    Vm& vm = *VmOf(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, vm.cacheRef);
    lua_pushlightuserdata(L, const_cast<void*>(s.key));
    lua_rawget(L, -2);
    // A released box has a null ptr and is not revived; the push then makes a new userdata under
    // the same key.
    if (Box* box = ToBox(L, -1); box && box->ptr) {
        bool reuse = false;
        if (DerivesFrom(box->cls, s.cls)) {
            reuse = true;
        } else if (DerivesFrom(s.cls, box->cls)) {
            // Seen before through a base class: the userdata learns the more derived class.
            box->ptr = s.ptr;
            box->cls = s.cls;
            lua_rawgeti(L, LUA_REGISTRYINDEX, s.cls->metatableRef);
            lua_setmetatable(L, -2);
            reuse = true;
        }
        if (reuse) {
            // Ownership handed over with the push is taken once; an object Lua already owns
            // stays owned by the existing userdata.
            if (s.owned && !box->owned) {
                box->ownedPtr = s.ownedPtr;
                box->owned = s.owned;
            }
            if (s.holder && !box->holder) box->holder = std::move(s.holder);
            lua_remove(L, -2);
            return;
        }
        // An unrelated object at the same address (a dead borrowed one): a new userdata.
    }
    lua_pop(L, 1);
    void* mem = lua_newuserdata(L, sizeof(Box));
    // The raw memory must become a Box before its members are assigned, and the metatable follows
    // last because BoxGc expects a complete Box.
    Box* box = std::construct_at(static_cast<Box*>(mem));
    box->ptr = s.ptr;
    box->cls = s.cls;
    box->key = s.key;
    box->life = std::move(s.life);
    box->holder = std::move(s.holder);
    box->ownedPtr = s.ownedPtr;
    box->owned = s.owned;
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.cls->metatableRef);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<void*>(s.key));
    lua_pushvalue(L, -2);
    // The stack is cache, userdata, key, userdata, so the cache is at -4. An older entry under
    // this key is overwritten.
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

bool IsNullAt(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    const Box* box = ToBox(L, idx);
    // Other kinds of value, such as numbers or tables, give no box and so are not null.
    return box && !box->Alive();
}

std::string TypeNameAt(lua_State* L, int idx) {
    if (lua_isnone(L, idx)) return "no value";
    if (const Box* box = ToBox(L, idx)) {
        return box->Alive() ? box->cls->name : "destroyed " + box->cls->name;
    }
    return luaL_typename(L, idx);
}

bool CStackLow() {
    // The lowest address of this thread's stack, looked up once per thread.
    thread_local const uintptr_t low = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t{0};
        void* addr = nullptr;
        size_t size = 0;
        const int rc = pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
        return rc == 0 ? reinterpret_cast<uintptr_t>(addr) : uintptr_t{0};
    }();
    // With the stack bounds unknown the check is switched off instead of failing every call.
    if (low == 0) return false;
    // The frame address, not a local's: under AddressSanitizer locals may live elsewhere.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // The stack grows downwards: with low at 0x10000000 and a headroom of 0x40000, calls are
    // refused once the frame lies below 0x10040000.
    return here < low + kCStackHeadroom;
}

int ProtectedCall(lua_State* L, int nargs, int nresults, std::string* message,
                  std::string* traceback) {
    // Index of the function: with top 5 and two arguments it is 3. Inserting the handler there
    // moves the function to 4.
    const int base = lua_gettop(L) - nargs;
    if (CStackLow()) {
        lua_settop(L, base - 1);
        if (message) *message = kCStackOverflow;
        if (traceback) traceback->clear();
        return LUA_ERRRUN;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, VmOf(L)->tracebackRef);
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    if (status == 0) {
        // Removing the handler slides the results down to start at base, where the function was;
        // Function's call operator relies on this when it reads from g.top + 1.
        lua_remove(L, base);
        return 0;
    }
    // The {message, traceback} table comes from Traceback, which Lua runs for runtime errors.
    // Memory errors bypass the handler and arrive as a plain value.
    if (status == LUA_ERRRUN && lua_type(L, -1) == LUA_TTABLE) {
        lua_rawgeti(L, -1, 1);
        // The table is now at -2, below the message just pushed.
        lua_rawgeti(L, -2, 2);
        if (message) *message = lua_isstring(L, -2) ? lua_tostring(L, -2) : "";
        if (traceback) *traceback = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    } else {
        if (message) {
            *message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
        }
        if (traceback) traceback->clear();
    }
    // Comes after the strings are copied, since Lua may free them once they leave the stack.
    lua_settop(L, base - 1);
    return status;
}

}  // namespace lua::detail
