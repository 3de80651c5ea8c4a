#pragma once
// Per-VM state behind lua::State: the class registry, the object cache, registry references
// and their release queue. Internal to the binder; other code uses state.h and binder.h.

#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/object.h"
#include "lua/error.h"

namespace lua {

class State;

// What a module searcher finds for a module name: its source text and the chunk name the
// text is loaded under.
struct ModuleSource {
    std::string source;
    std::string chunkName;
};
using ModuleSearcher = std::function<std::optional<ModuleSource>(std::string_view name)>;

namespace detail {

// The part of a VM that references reach from any thread. It outlives the VM: once the VM
// is closed, L is null and every reference becomes a no-op.
struct Shared {
    std::mutex mutex;
    lua_State* L = nullptr;    // written under the mutex; read on the main thread
    std::vector<int> pending;  // registry references dropped since the last Tick
    std::thread::id mainThread;
    std::atomic<bool> warnedClosed{false};

    // Queues a reference for release at the next Tick; after Close it is simply forgotten.
    void Release(int ref);
    // The VM for a call from C++: null when closed; throws lua::Error off the main thread.
    lua_State* Acquire() const;
};

// One registry reference held from C++; many handles may share a reference id, which is
// counted per VM so that equal Lua values share one id (see MakeRef).
struct RefHandle {
    std::shared_ptr<Shared> shared;
    int ref;
    RefHandle(std::shared_ptr<Shared> s, int r) : shared(std::move(s)), ref(r) {}
    ~RefHandle() { shared->Release(ref); }
    RefHandle(const RefHandle&) = delete;
    RefHandle& operator=(const RefHandle&) = delete;
};

struct ClassInfo;

// Conversion from a derived class's pointer to a base's, for base classes not at offset 0.
struct BaseLink {
    ClassInfo* base;
    void* (*up)(void*);
};

struct ClassInfo {
    std::string name;  // full dotted name, as the scripts see it
    std::type_index type{typeid(void)};
    std::vector<BaseLink> bases;
    std::vector<ClassInfo*> derived;
    const void* metatable = nullptr;  // identity of the instances' metatable
    int metatableRef = LUA_NOREF;
    int methodsRef = LUA_NOREF;
    int gettersRef = LUA_NOREF;
    int settersRef = LUA_NOREF;
    int classRef = LUA_NOREF;  // the class table (statics, constructor)
    int staticGettersRef = LUA_NOREF;
    int staticSettersRef = LUA_NOREF;
    bool engineObject = false;
    // Instances pushed by value live inside their userdata (see Class::Inline).
    bool inlineValue = false;
    // The function registered under each member name, so that a second registration of a
    // name becomes an overload of the first.
    std::unordered_map<std::string, struct RecordBase*> methodRecords;
    std::unordered_map<std::string, struct RecordBase*> staticRecords;
    std::unordered_map<std::string, struct RecordBase*> metaRecords;
};

// The userdata of one native object. Lua holds exactly one per object (the object cache).
struct Box {
    void* ptr = nullptr;  // the object as a pointer to cls's type; null once released
    const ClassInfo* cls = nullptr;
    const void* key = nullptr;  // identity: the life block, or the most-derived address
    std::shared_ptr<engine::detail::Life> life;  // engine objects: gone once life->object is null
    std::shared_ptr<void> holder;                // shared ownership (objects pushed as shared_ptr)
    void* ownedPtr = nullptr;  // Lua-owned object, deleted by owned() at collection
    void (*owned)(void*) = nullptr;
    // The object is a value stored in this userdata: owned() only destroys it in place, and
    // it can never be handed over to C++ ownership.
    bool inlineValue = false;

    bool Alive() const { return ptr != nullptr && (!life || life->object != nullptr); }
    void Release();
};

// Base of a bound function's data; lives as long as the VM.
struct RecordBase {
    virtual ~RecordBase() = default;
    // True when the arguments on the stack fit this overload (types and count).
    virtual bool Match(lua_State* L) const = 0;
    virtual int Invoke(lua_State* L) = 0;
    std::string name;                // "Foo.Get", for messages
    std::string member;              // "Get"
    const ClassInfo* cls = nullptr;  // owning class for members
    bool method = false;             // argument 1 is self
};

class Vm {
  public:
    Vm();
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    lua_State* L = nullptr;
    State* owner = nullptr;
    std::shared_ptr<Shared> shared;
    ModuleSearcher searcher;

    // Class registry.
    std::vector<ClassInfo*> byTypeId;  // indexed by TypeId<T>()
    std::unordered_map<const void*, ClassInfo*> byMetatable;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::unordered_map<std::string, ClassInfo*> byName;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<std::unique_ptr<RecordBase>> records;
    std::unordered_map<std::string, RecordBase*> freeRecords;  // module functions by name

    // Reference counts of registry references made by MakeRef, indexed by reference id.
    std::vector<int> refCounts;

    // Registry references of the binder's own tables and functions.
    int cacheRef = LUA_NOREF;      // weak-valued: object identity -> userdata
    int canonRef = LUA_NOREF;      // value -> reference id, so equal values share an id
    int tracebackRef = LUA_NOREF;  // message handler of every protected call
    int factoryRef = LUA_NOREF;    // Lua-side builders of __index and friends
    int eqRef = LUA_NOREF;         // the one __eq shared by all classes (5.1 needs one value)
    int gcRef = LUA_NOREF;
    int tostringRef = LUA_NOREF;

    ClassInfo* Find(int typeId) const {
        return typeId < static_cast<int>(byTypeId.size()) ? byTypeId[typeId] : nullptr;
    }
    void Drain();  // releases the references queued by Shared::Release
};

// Creates the binder's registry tables and functions in a fresh VM.
void InitVm(Vm& vm);

inline Vm* VmOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<Vm*>(ud);
}

int NextTypeId();
template <class T>
int TypeId() {
    static const int id = NextTypeId();
    return id;
}

inline int AbsIndex(lua_State* L, int idx) {
    return idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(L) + idx + 1;
}

// Registry references with per-value sharing: the same Lua value (rawequal) always gets the
// same id while referenced, so handles compare by id. nil gives LUA_REFNIL.
int MakeRef(lua_State* L, int idx);
void DropRef(Vm& vm, int ref);
std::shared_ptr<const RefHandle> MakeHandle(lua_State* L, int idx);
// Pushes the referenced value; throws lua::Error when L belongs to another VM.
void PushHandle(lua_State* L, const RefHandle* h);

// Object support (non-template halves of the conversions in convert.h).
struct PushRequest {
    ClassInfo* cls;
    void* ptr;
    const void* key;
    std::shared_ptr<engine::detail::Life> life;
    std::shared_ptr<void> holder;
    void* ownedPtr = nullptr;
    void (*owned)(void*) = nullptr;
};
void PushObject(lua_State* L, PushRequest&& request);
// Our userdata at idx, or null for any other value.
Box* ToBox(lua_State* L, int idx);
// The pointer of the object at idx as target's type, or null when idx holds no object of
// target or a class derived from it. Sets *destroyed when it is one but already gone.
void* CastBox(const Box* box, const ClassInfo* target);
// The object at idx as target's type when its metatable is not target's own (see ObjectAt).
void* ObjectAtSlow(lua_State* L, int idx, const void* mt, const ClassInfo* target, bool* destroyed);
// The object at idx as a pointer of target's type; null for anything else. *destroyed is set
// when idx holds an object of that class that is already gone.
inline void* ObjectAt(lua_State* L, int idx, const ClassInfo* target, bool* destroyed) {
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
    const void* mt = lua_topointer(L, -1);
    lua_pop(L, 1);
    if (mt == target->metatable) {
        Box* box = static_cast<Box*>(lua_touserdata(L, idx));
        if (box->Alive()) return box->ptr;
        *destroyed = true;
        return nullptr;
    }
    return ObjectAtSlow(L, idx, mt, target, destroyed);
}
bool DerivesFrom(const ClassInfo* cls, const ClassInfo* base);
ClassInfo* ClassOf(lua_State* L, int typeId, const std::type_info& type);
std::string Demangle(const std::type_info& type);
// True for nil, none, a destroyed engine object and a released object.
bool IsNullAt(lua_State* L, int idx);

// A readable type for error messages: "number", "Foo", "destroyed Foo", "no value".
std::string TypeNameAt(lua_State* L, int idx);

// Script recursion through C functions (a callback that calls back into the same C
// function) nests C frames that the VM does not count: every place where C calls into Lua
// checks that this thread's C stack keeps this much headroom, and raises kCStackOverflow
// as a Lua error when it does not.
inline constexpr size_t kCStackHeadroom = 256 * 1024;
inline constexpr const char* kCStackOverflow = "C stack overflow";
bool CStackLow();

// Protected call with the binder's message handler below the function; on failure the
// stack is back below the function and message and traceback are filled in (a call that
// would overrun the C stack fails with kCStackOverflow without running).
int ProtectedCall(lua_State* L, int nargs, int nresults, std::string* message,
                  std::string* traceback);

}  // namespace detail
}  // namespace lua
