#pragma once

// Lua module "json" (lua-rapidjson compatible).
//
//   json.decode(text)            value, or nil plus a message on bad JSON. Also
//   json.decode(ptr, length)     accepts a light userdata buffer and its length.
//                                Objects and arrays come back as tables marked
//                                with json.object / json.array, JSON null as
//                                json.null.
//   json.encode(value[, opts])   JSON text, or nil plus a message (unsupported
//                                type, reference cycle, NaN/inf, too deep).
//                                opts: pretty, sort_keys, empty_table_as_array
//                                (all false by default).
//   json.load(file)              decode of a file's text; nil plus a message.
//   json.dump(value, file[, opts])  true, or false plus a message.
//   json.null                    placeholder for JSON null (a function).
//   json.object([t]) / json.array([t])  mark t (or a new table) so that it
//                                encodes as an object / array: through the
//                                metatable field __jsontype.
//
// Tables: marked ones follow their mark. Otherwise a table whose keys are
// exactly 1..n (n > 0) is an array and every other table an object; the empty
// table is an object unless empty_table_as_array. In objects, number keys are
// written as their decimal text and other non-string keys are skipped.
// Integral numbers are written without a fraction. Nesting is limited to 1000
// levels both ways.

#include <lua.hpp>

namespace lua {

int OpenJson(lua_State* L);

}  // namespace lua
