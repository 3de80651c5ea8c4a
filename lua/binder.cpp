/*
 * Builds the Lua tables through which scripts reach bound C++ classes, functions and enumerations,
 * and words the errors those calls raise. OpenClass creates a class's tables and metatables and
 * enters it in the VM's indexes; AddBase then links those tables to a base's, and AddMember fills
 * them through Store. A bound function is a closure whose upvalue points at a record owned by the
 * VM, so records must outlive the closures. ClassInfo holds its tables as registry references. On
 * normal return the registering functions leave the Lua stack as they found it, except that
 * SetDotted and SetClassValue also pop the value they store.
 */
#include "lua/binder.h"

#include <cstring>

namespace lua {

namespace detail {

namespace {

// PushWhere compares this with ar.source, which keeps the leading "=", so the binder's Lua helpers
// must be loaded under exactly this chunk name to be skipped.
constexpr const char* kBinderChunk = "=binder";

// Calls a builder of the Lua-side factory with the nargs values on top; leaves its result.
void Build(lua_State* L, const char* builder, int nargs) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, VmOf(L)->factoryRef);
    lua_getfield(L, -1, builder);
    lua_remove(L, -2);
    // Moves the builder below its arguments, the layout lua_call expects. The call consumes them
    // all and leaves one value, so a caller can go straight on to lua_setfield on the table
    // beneath.
    lua_insert(L, -(nargs + 1));
    lua_call(L, nargs, 1);
}

int NewRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushRef(lua_State* L, int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

// Walks a dotted name from the globals, creating missing tables; leaves the parent table on
// the stack and returns the last component.
std::string_view PushParent(lua_State* L, std::string_view dotted) {
    // An empty component would become a table under the key "", so such names are refused before
    // the stack is touched. The returned view points into the caller's text and must not outlive
    // it.
    if (dotted.empty() || dotted.front() == '.' || dotted.back() == '.' ||
        dotted.find("..") != std::string_view::npos) {
        throw Error("bad Lua name '" + std::string(dotted) + "'");
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (size_t dot = dotted.find('.'); dot != std::string_view::npos;
         dot = dotted.find('.', start)) {
        std::string_view part = dotted.substr(start, dot - start);
        lua_pushlstring(L, part.data(), part.size());
        // Raw access matters here: a component may be a class table, whose metatable would
        // otherwise send the read or write through the binder's own __index and __newindex.
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        } else if (!lua_istable(L, -1)) {
            lua_pop(L, 2);
            throw Error("'" + std::string(dotted.substr(0, dot)) + "' is not a table");
        }
        // Drops the parent so that one table stays on the stack. For "A.B.c" the walk holds the
        // globals, then A, then A.B, and returns "c".
        lua_remove(L, -2);
        start = dot + 1;
    }
    return dotted.substr(start);
}

// Sets the __index of each table in refs to the same table of the bases (a chain for
// several bases).
void Chain(lua_State* L, const ClassInfo* cls, int ClassInfo::*table) {
    PushRef(L, cls->*table);
    lua_createtable(L, 0, 1);
    // With one base its table serves directly as __index, and that table's own metatable leads on
    // to the grandparents. Several bases go to the "chain" builder as an array in registration
    // order.
    if (cls->bases.size() == 1) {
        PushRef(L, cls->bases[0].base->*table);
    } else {
        lua_createtable(L, static_cast<int>(cls->bases.size()), 0);
        for (size_t i = 0; i < cls->bases.size(); ++i) {
            PushRef(L, cls->bases[i].base->*table);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        Build(L, "chain", 1);
    }
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

void SetClassIndex(lua_State* L, const ClassInfo* cls) {
    PushRef(L, cls->classRef);
    // Needs the metatable that OpenClass gives the class table; without it nothing would be pushed
    // and the later stack positions would be wrong.
    lua_getmetatable(L, -1);
    PushRef(L, cls->staticGettersRef);
    PushRef(L, cls->methodsRef);
    if (cls->bases.empty()) {
        lua_pushnil(L);
    } else {
        PushRef(L, cls->bases[0].base->classRef);
    }
    Build(L, "classindex", 3);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
}

int TableFor(const ClassInfo* cls, Slot slot) {
    switch (slot) {
        case Slot::Method:
            return cls->methodsRef;
        case Slot::Getter:
            return cls->gettersRef;
        case Slot::Setter:
            return cls->settersRef;
        case Slot::Static:
        // New lives in the class table beside the statics, which is why AddMember keeps both in
        // the same staticRecords map.
        case Slot::New:
            return cls->classRef;
        case Slot::StaticGetter:
            return cls->staticGettersRef;
        case Slot::StaticSetter:
            return cls->staticSettersRef;
        case Slot::Meta:
            return cls->metatableRef;
    }
    return LUA_NOREF;
}

// Stores rec's closure under name in the table on top of the stack, turning a repeated name
// into an overload set when records is given.
void Store(Vm& vm, std::string_view name, std::unique_ptr<RecordBase> rec, lua_CFunction thunk,
           std::unordered_map<std::string, RecordBase*>* records) {
    lua_State* L = vm.L;
    RecordBase* raw = rec.get();
    // The VM takes ownership first, because the closure and the overload sets below hold only the
    // raw pointer.
    vm.records.push_back(std::move(rec));
    const std::string key(name);
    RecordBase* existing = nullptr;
    if (records) {
        auto it = records->find(key);
        if (it != records->end()) existing = it->second;
    }
    // From the third registration of a name on, the table already holds the set's function, so
    // extending the set is enough and the table is left alone.
    if (auto* set = dynamic_cast<OverloadSet*>(existing)) {
        set->items.push_back(raw);
        return;
    }
    // The second registration turns the single record into a set. The first record goes in front,
    // since overloads are tried in registration order, and the set's function replaces the one in
    // the table.
    if (existing) {
        auto set = std::make_unique<OverloadSet>();
        set->name = existing->name;
        set->member = existing->member;
        set->cls = existing->cls;
        set->method = existing->method;
        set->items = {existing, raw};
        OverloadSet* s = set.get();
        vm.records.push_back(std::move(set));
        (*records)[key] = s;
        lua_pushlstring(L, key.data(), key.size());
        PushRecord(L, s);
        lua_rawset(L, -3);
        return;
    }
    // Without a records map a repeated name simply overwrites the earlier closure; getters and
    // setters behave this way.
    if (records) (*records)[key] = raw;
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlightuserdata(L, raw);
    lua_pushcclosure(L, thunk, 1);
    lua_rawset(L, -3);
}

// The script position an error is reported at: the nearest caller outside the binder's own
// Lua helpers (property access goes through them).
void PushWhere(lua_State* L) {
    lua_Debug ar;
    // Level 0 is the running C function, so the search starts at its caller. Exactly one string is
    // pushed on every path, which the lua_concat(L, 2) of the callers relies on.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar)) break;
        if (ar.source && std::strcmp(ar.source, kBinderChunk) == 0) continue;
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
        // A caller without a current line, such as a C function, ends the search and the message
        // gets no position.
        break;
    }
    lua_pushliteral(L, "");
}

}  // namespace

ClassInfo* OpenClass(Vm& vm, std::string_view name, std::type_index type, int typeId,
                     bool engineObject) {
    lua_State* L = vm.L;
    if (!L) throw Error("VM closed");
    // Opening the same type under the same name again returns the existing class, so its members
    // can be registered in several places. A type cannot have two names, nor a name two types.
    if (ClassInfo* existing = vm.Find(typeId)) {
        if (existing->name != name) {
            throw Error("class " + existing->name + " registered again as " + std::string(name));
        }
        return existing;
    }
    if (vm.byName.count(std::string(name))) {
        throw Error("Lua class name " + std::string(name) + " is already taken");
    }
    const int top = lua_gettop(L);
    auto owned = std::make_unique<ClassInfo>();
    ClassInfo* cls = owned.get();
    cls->name = std::string(name);
    cls->type = type;
    cls->engineObject = engineObject;
    cls->methodsRef = NewRef(L);
    cls->gettersRef = NewRef(L);
    cls->settersRef = NewRef(L);
    cls->staticGettersRef = NewRef(L);
    cls->staticSettersRef = NewRef(L);

    // The class table, placed under its (dotted) name. A namespace table made earlier for a
    // nested name ("Foo.Inner" before "Foo") is folded into it.
    std::string_view last = PushParent(L, name);
    const int parent = lua_gettop(L);
    lua_newtable(L);
    const int classTable = lua_gettop(L);
    lua_pushlstring(L, last.data(), last.size());
    lua_rawget(L, parent);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // lua_rawset consumes a key and a value, while lua_next needs the key to continue, so
            // the key is duplicated beneath the pair.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, classTable);
        }
    }
    lua_pop(L, 1);
    lua_pushlstring(L, last.data(), last.size());
    lua_pushvalue(L, classTable);
    lua_rawset(L, parent);
    lua_pushvalue(L, classTable);
    cls->classRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // Only __call and __newindex are set here; the third slot, __index, is filled by
    // SetClassIndex, which runs again whenever a base is added.
    lua_createtable(L, 0, 3);  // the class table's metatable
    lua_pushstring(L, cls->name.c_str());
    Build(L, "call", 1);
    lua_setfield(L, -2, "__call");
    PushRef(L, cls->staticSettersRef);
    PushRef(L, cls->staticGettersRef);
    lua_pushstring(L, cls->name.c_str());
    Build(L, "classnewindex", 3);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, classTable);

    lua_createtable(L, 0, 6);  // the instances' metatable
    PushRef(L, cls->methodsRef);
    PushRef(L, cls->gettersRef);
    Build(L, "index", 2);
    lua_setfield(L, -2, "__index");
    PushRef(L, cls->settersRef);
    PushRef(L, cls->gettersRef);
    lua_pushstring(L, cls->name.c_str());
    Build(L, "newindex", 3);
    lua_setfield(L, -2, "__newindex");
    PushRef(L, vm.gcRef);
    lua_setfield(L, -2, "__gc");
    PushRef(L, vm.eqRef);
    lua_setfield(L, -2, "__eq");
    PushRef(L, vm.tostringRef);
    lua_setfield(L, -2, "__tostring");
    // getmetatable(obj) gives the class table; the metatable itself stays out of reach.
    lua_pushvalue(L, classTable);
    lua_setfield(L, -2, "__metatable");
    // The table's address identifies the class in byMetatable. The registry reference taken next
    // keeps the table alive, so no other table can get that address.
    cls->metatable = lua_topointer(L, -1);
    cls->metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);

    SetClassIndex(L, cls);

    vm.byMetatable[cls->metatable] = cls;
    vm.byType[type] = cls;
    vm.byName[cls->name] = cls;
    // Ids index the vector directly: id 5 with three entries grows it to six, and the ids skipped
    // stay null.
    if (typeId >= static_cast<int>(vm.byTypeId.size())) vm.byTypeId.resize(typeId + 1, nullptr);
    vm.byTypeId[typeId] = cls;
    vm.classes.push_back(std::move(owned));
    return cls;
}

void AddBase(Vm& vm, ClassInfo* cls, ClassInfo* base, void* (*up)(void*)) {
    // Naming a base twice changes nothing, and the first conversion function stays in use.
    for (const BaseLink& b : cls->bases) {
        if (b.base == base) return;
    }
    // Checked before either list changes, since a cycle would leave the __index chains without an
    // end.
    if (DerivesFrom(base, cls)) throw Error("class " + cls->name + " cannot derive from itself");
    cls->bases.push_back({base, up});
    base->derived.push_back(cls);
    lua_State* L = vm.L;
    // Each table gets a fresh metatable built from the full base list, so adding a second base
    // replaces the single link with a chain over both. The class table itself is relinked by
    // SetClassIndex.
    for (int ClassInfo::*t :
         {&ClassInfo::methodsRef, &ClassInfo::gettersRef, &ClassInfo::settersRef,
          &ClassInfo::staticGettersRef, &ClassInfo::staticSettersRef}) {
        Chain(L, cls, t);
    }
    SetClassIndex(L, cls);
}

void AddMember(Vm& vm, ClassInfo* cls, Slot slot, std::string_view name,
               std::unique_ptr<RecordBase> rec, lua_CFunction thunk) {
    lua_State* L = vm.L;
    // OpenClass installed these four and the binding depends on them. __eq and __tostring may be
    // given: the first registration overwrites the shared default, which never joins the overload
    // set.
    if (slot == Slot::Meta &&
        (name == "__index" || name == "__newindex" || name == "__gc" || name == "__metatable")) {
        throw Error("metamethod " + std::string(name) + " of " + cls->name + " is the binder's");
    }
    std::unordered_map<std::string, RecordBase*>* records = nullptr;
    if (slot == Slot::Method) records = &cls->methodRecords;
    if (slot == Slot::Static || slot == Slot::New) records = &cls->staticRecords;
    if (slot == Slot::Meta) records = &cls->metaRecords;
    PushRef(L, TableFor(cls, slot));
    Store(vm, name, std::move(rec), thunk, records);
    lua_pop(L, 1);
}

void AddFree(Vm& vm, std::string_view dottedName, std::unique_ptr<RecordBase> rec,
             lua_CFunction thunk) {
    lua_State* L = vm.L;
    const int top = lua_gettop(L);
    const std::string_view last = PushParent(L, dottedName);
    // Overloads are keyed by the full name; the table entry is the last component.
    auto* raw = rec.get();
    const std::string full(dottedName);
    auto it = vm.freeRecords.find(full);
    if (it != vm.freeRecords.end()) {
        // Store looks names up by the last component, so it gets a one-entry map holding the
        // earlier record. Keying freeRecords by full name keeps "A.Print" and "B.Print" from
        // becoming overloads of each other.
        std::unordered_map<std::string, RecordBase*> one{{std::string(last), it->second}};
        Store(vm, last, std::move(rec), thunk, &one);
        // Reads back what Store left in the map: the set it just created, or the one it extended.
        vm.freeRecords[full] = one[std::string(last)];
    } else {
        Store(vm, last, std::move(rec), thunk, nullptr);
        vm.freeRecords[full] = raw;
    }
    lua_settop(L, top);
}

void SetDotted(lua_State* L, std::string_view dottedName) {
    // An absolute index, because PushParent moves the top. Cutting the stack to value - 1 at the
    // end removes the value as well.
    const int value = lua_gettop(L);
    const std::string_view last = PushParent(L, dottedName);
    lua_pushlstring(L, last.data(), last.size());
    lua_pushvalue(L, value);
    lua_rawset(L, -3);
    lua_settop(L, value - 1);
}

void SetClassValue(lua_State* L, const ClassInfo* cls, std::string_view name) {
    PushRef(L, cls->classRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    // A raw write, so the class table's __newindex does not see it.
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void PushArgError(lua_State* L, const RecordBase& rec, const ArgError& e) {
    // With one argument passed and number 2 missing, the position text pushed next would land in
    // slot 2 and be reported as the argument's type.
    const std::string got = TypeNameAt(L, e.index);  // before anything is pushed
    PushWhere(L);
    // This wording is only for the object a method is called on; a destroyed object in another
    // position gets one of the messages below.
    if (rec.method && e.index == 1 && e.error.destroyed) {
        lua_pushfstring(L, "attempt to access '%s' of a %s", rec.member.c_str(), got.c_str());
    } else if (e.error.problem) {
        lua_pushfstring(L, "bad argument #%d to '%s' (%s)", e.index, rec.name.c_str(),
                        e.error.problem);
    } else {
        lua_pushfstring(L, "bad argument #%d to '%s' (%s expected, got %s)", e.index,
                        rec.name.c_str(), e.error.expected, got.c_str());
    }
    lua_concat(L, 2);
}

void PushNoOverload(lua_State* L, const RecordBase& rec) {
    std::string types;
    const int top = lua_gettop(L);
    // Self is left out of a method's list: obj:Get("x", 2) reads slots 2 and 3 and reports
    // (string, number).
    for (int i = rec.method ? 2 : 1; i <= top; ++i) {
        if (!types.empty()) types += ", ";
        types += TypeNameAt(L, i);
    }
    PushWhere(L);
    lua_pushfstring(L, "no overload of '%s' takes (%s)", rec.name.c_str(), types.c_str());
    lua_concat(L, 2);
}

void PushErrorText(lua_State* L, const char* what) {
    PushWhere(L);
    // Pushed as plain text, not as a format, so a percent sign in the message stays as it is.
    lua_pushstring(L, what);
    lua_concat(L, 2);
}

}  // namespace detail

void Enum(Module& m, std::string_view name, std::initializer_list<EnumValue> values) {
    lua_State* L = m.L();
    if (!L) throw Error("VM closed");
    const int top = lua_gettop(L);
    const std::string_view last = detail::PushParent(L, name);
    lua_pushlstring(L, last.data(), last.size());
    lua_rawget(L, -2);
    // An existing table is extended, so a second call adds names and overwrites equal ones.
    // Anything else under that name is replaced by a new table.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, static_cast<int>(values.size()));
        lua_pushlstring(L, last.data(), last.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    for (const EnumValue& v : values) {
        lua_pushlstring(L, v.name.data(), v.name.size());
        lua_pushnumber(L, v.value);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

}  // namespace lua
