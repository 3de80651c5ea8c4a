/*
 * Moves values between std::any and the Lua stack. Outgoing values are looked up by their exact
 * run-time type in one table of pusher functions, which starts with the built-in types and grows
 * through Register. Incoming values are sorted by Lua type instead, so the table plays no part in
 * reading. Nested arrays go back through Push, so their elements follow the same rules as
 * top-level ones.
 */
#include "client/scripting/lua_args.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "client/net/proto_message.h"

namespace corva {

namespace {

// The map key and the cast use the same T, so a pusher found through the value's type matches what
// the std::any holds.
template <class T>
void Add(std::unordered_map<std::type_index, LuaArgs::Pusher>& map) {
    map[std::type_index(typeid(T))] = [](lua_State* L, const std::any& v) {
        lua::Push(L, std::any_cast<const T&>(v));
    };
}

std::unordered_map<std::type_index, LuaArgs::Pusher> MakeBuiltins() {
    std::unordered_map<std::type_index, LuaArgs::Pusher> map;
    Add<bool>(map);
    Add<char>(map);
    Add<int8_t>(map);
    Add<uint8_t>(map);
    Add<int16_t>(map);
    Add<uint16_t>(map);
    Add<int32_t>(map);
    Add<uint32_t>(map);
    // int64_t is an alias of long or long long depending on the platform; listing both spellings
    // covers either choice.
    Add<long>(map);
    Add<unsigned long>(map);
    Add<long long>(map);
    Add<unsigned long long>(map);
    Add<float>(map);
    Add<double>(map);
    Add<std::string>(map);
    Add<std::vector<uint8_t>>(map);
    Add<lua::Value>(map);
    Add<lua::Table>(map);
    Add<DisType>(map);
    // Handled apart from the template so that a null pointer becomes nil.
    map[std::type_index(typeid(const char*))] = [](lua_State* L, const std::any& v) {
        const char* s = std::any_cast<const char*>(v);
        if (s) {
            lua_pushstring(L, s);
        } else {
            lua_pushnil(L);
        }
    };
    map[std::type_index(typeid(std::nullptr_t))] = [](lua_State* L, const std::any&) {
        lua_pushnil(L);
    };
    // A nested array becomes a Lua array (1-based), the way the scripts index tables.
    map[std::type_index(typeid(ObjectArray))] = [](lua_State* L, const std::any& v) {
        const auto& arr = std::any_cast<const ObjectArray&>(v);
        lua_createtable(L, static_cast<int>(arr.size()), 0);
        for (size_t i = 0; i < arr.size(); ++i) {
            LuaArgs::Push(L, arr[i]);
            // The table lies just below the pushed element, hence -2, and lua_rawseti pops the
            // element. Element 0 is stored under key 1; an empty element stores nil and leaves a
            // gap.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    };
    return map;
}

}  // namespace

std::unordered_map<std::type_index, LuaArgs::Pusher>& LuaArgs::Pushers() {
    // Built at the first call, so Register can be used at any point, even during static
    // initialization.
    static std::unordered_map<std::type_index, Pusher> map = MakeBuiltins();
    return map;
}

bool LuaArgs::Knows(const std::type_info& type) {
    return Pushers().count(std::type_index(type)) != 0;
}

void LuaArgs::Push(lua_State* L, const std::any& value) {
    // Tested before the lookup, because an empty std::any reports type void, which has no entry;
    // Knows answers false for it although Push accepts it.
    if (!value.has_value()) {
        lua_pushnil(L);
        return;
    }
    auto& map = Pushers();
    auto it = map.find(std::type_index(value.type()));
    if (it == map.end()) {
        throw std::invalid_argument("cannot pass a value of type " +
                                    std::string(detail::BuiltinTypeName(value.type())) + " to Lua");
    }
    it->second(L, value);
}

int LuaArgs::PushAll(lua_State* L, const ObjectArray& args) {
    // Lua's push functions do not grow the stack, so room is claimed first: three elements ask for
    // four slots.
    luaL_checkstack(L, static_cast<int>(args.size()) + 1, "too many arguments");
    for (const std::any& a : args) Push(L, a);
    return static_cast<int>(args.size());
}

std::any LuaArgs::Read(lua_State* L, int index) {
    // Switching on the actual type keeps the string "12" a string, and lua_tolstring never meets a
    // number, which it would convert in place.
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return static_cast<bool>(lua_toboolean(L, index));
        case LUA_TNUMBER:
            return static_cast<double>(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            // Built with the length, so embedded zero bytes survive.
            return std::string(s, n);
        }
        case LUA_TTABLE:
            return lua::Table::At(L, index);
        default:
            return lua::Value::At(L, index);
    }
}

// Must stay in step with Read, so that a held value and a stack value give the same element type.
std::any LuaArgs::FromValue(const lua::Value& value) {
    switch (value.Type()) {
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return *value.As<bool>();
        case LUA_TNUMBER:
            return *value.As<double>();
        case LUA_TSTRING:
            return *value.As<std::string>();
        case LUA_TTABLE:
            return *value.As<lua::Table>();
        default:
            return value;
    }
}

ObjectArray LuaArgs::ReadAll(lua_State* L, int first) {
    ObjectArray out;
    const int top = lua_gettop(L);
    // With first 2 and top 4, three elements are read; with first above top the result is empty.
    // Nil values keep their place as empty elements.
    if (top >= first) out.reserve(static_cast<size_t>(top - first + 1));
    for (int i = first; i <= top; ++i) out.push_back(Read(L, i));
    return out;
}

}  // namespace corva
