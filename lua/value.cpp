/*
 * Turns Lua stack slots into registry handles and reads them back for C++. The reading methods go
 * through Open, which gives null for an empty handle or a closed VM, and then push the value under
 * a StackGuard, so the caller's stack ends as it began.
 */
#include "lua/value.h"

#include "engine/core/log.h"

namespace lua {

Value Value::At(lua_State* L, int index) {
    Value v;
    v.ref_ = detail::MakeHandle(L, index);
    return v;
}

int Value::Type() const {
    lua_State* L = Open();
    if (!L) return LUA_TNIL;
    detail::StackGuard g(L);
    PushTo(L);
    return lua_type(L, -1);
}

Table Table::New(lua_State* L) {
    detail::StackGuard g(L);
    lua_newtable(L);
    // The handle is built before g pops the new table, so the registry reference already keeps the
    // table alive by then.
    return At(L, -1);
}

Table Table::At(lua_State* L, int index) {
    Table t;
    if (lua_type(L, index) == LUA_TTABLE) t.ref_ = detail::MakeHandle(L, index);
    return t;
}

size_t Table::Length() const {
    lua_State* L = Open();
    if (!L) return 0;
    detail::StackGuard g(L);
    PushTo(L);
    return lua_type(L, -1) == LUA_TTABLE ? lua_objlen(L, -1) : 0;
}

namespace detail {

Values RestValues(lua_State* L, int first) {
    Values out;
    const int top = lua_gettop(L);
    // Without this test, first 3 and top 1 would turn -1 into a huge reserve.
    if (top >= first) out.reserve(static_cast<size_t>(top - first + 1));
    for (int i = first; i <= top; ++i) out.push_back(Value::At(L, i));
    return out;
}

void WarnClosed(Shared& shared) {
    if (!shared.warnedClosed.exchange(true)) {
        engine::Log::Warning("Lua: call into a closed VM ignored");
    }
}

std::string ResultError(lua_State* L, int index, const TypeError& e) {
    const int top = lua_gettop(L);
    std::string got = index <= top ? TypeNameAt(L, index) : "no value";
    std::string what =
        e.problem ? std::string(e.problem) : std::string(e.expected) + " expected, got " + got;
    return "bad result from Lua function (" + what + ")";
}

}  // namespace detail
}  // namespace lua
