#pragma once

// Lua module "sqlite" (lsqlite3 compatible).
//
//   sqlite.open(file) / sqlite.open_memory()   db, or nil, code, message
//   sqlite.version(), sqlite.complete(sql)
//   sqlite.OK, ERROR, ..., ROW, DONE           SQLite's result codes
//
//   db:exec(sql[, func[, udata]])   runs every statement in sql; func(udata,
//                                   ncols, values, names) per result row, a
//                                   non-zero return aborts (sqlite.ABORT).
//                                   Returns a result code; details in db:errmsg().
//   db:prepare(sql)                 stmt, or nil, message, code on bad SQL
//   db:rows(sql) / nrows / urows    iterators over rows as arrays / tables keyed
//                                   by column name / unpacked values; bad SQL
//                                   raises an error
//   db:close()                      result code (BUSY while statements are open)
//   db:isopen(), last_insert_rowid(), changes(), total_changes(),
//   errcode()/error_code(), errmsg()/error_message(), busy_timeout(ms),
//   interrupt()
//
//   stmt:bind(n[, value])           string as text, number as integer when it
//                                   is one and as double otherwise, boolean as
//                                   1/0, nil as NULL; returns a result code
//   stmt:bind_blob(n, s), bind_values(...), bind_names(t),
//   bind_parameter_count(), bind_parameter_name(n)
//   stmt:step(), reset(), finalize()   result codes
//   stmt:isopen(), columns(), get_name(n), get_names(), get_unames(),
//   get_type(n), get_types(), get_utypes(), get_value(n) (columns from 0),
//   get_values(), get_uvalues(), get_named_values(), get_named_types()
//   stmt:rows() / nrows() / urows()  iterators from the current position; the
//                                    statement is reset when they run out
//
// Databases and statements are userdata collected with __gc; a database whose
// statements are still alive closes once the last of them is finalized.
// Using a closed database or statement raises an error.

#include <lua.hpp>

namespace lua {

int OpenSqlite(lua_State* L);

}  // namespace lua
