#pragma once
// Argument arrays ("object" arrays, corva::ObjectArray) as the calls by name pass them to Lua
// and get results back. Each element is pushed by its run-time type; results come back as
// plain values: nil as an empty std::any, booleans as bool, numbers as double, strings as
// std::string, tables as lua::Table, anything else as lua::Value.

#include <lua.hpp>

#include <any>
#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "client/core/type_name.h"
#include "lua/convert.h"
#include "lua/value.h"

namespace corva {

class LuaArgs {
  public:
    using Pusher = std::function<void(lua_State*, const std::any&)>;

    // Pushes one element; throws std::invalid_argument for a type nobody registered.
    static void Push(lua_State* L, const std::any& value);
    // Pushes every element in order; returns how many.
    static int PushAll(lua_State* L, const ObjectArray& args);
    // The value at index as an element of a result array.
    static std::any Read(lua_State* L, int index);
    // A held Lua value as an element, by the same rules.
    static std::any FromValue(const lua::Value& value);
    // The values from index `first` to the top of the stack.
    static ObjectArray ReadAll(lua_State* L, int first);

    // Teaches Push a further element type (bound classes, records of other subsystems).
    template <class T>
    static void Register() {
        Pushers()[std::type_index(typeid(T))] = [](lua_State* L, const std::any& v) {
            lua::Push(L, std::any_cast<const T&>(v));
        };
    }
    static bool Knows(const std::type_info& type);

  private:
    static std::unordered_map<std::type_index, Pusher>& Pushers();
};

}  // namespace corva
