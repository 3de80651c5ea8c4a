/*
 * Gives Lua access to SQLite through two kinds of userdata, one for a connection and one for a
 * prepared statement. Each wraps a raw handle that becomes null once closed or finalized, and
 * methods that need it check it first. A statement is prepared from a connection, bound, stepped
 * to a row and then read by column; the row iterators do the stepping and reading themselves. Most
 * SQLite failures come back as result codes, while wrong arguments, closed handles and failures
 * inside iterators raise Lua errors. Statements keep their connection reachable.
 */
#include "lua/modules/sqlite.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lua/vm.h"

namespace lua {

namespace {

// Registry names of the two metatables. luaL_checkudata compares against them, so the casts below
// are reached only for userdata carrying the right one.
constexpr const char* kDbType = "corva.sqlite.db";
constexpr const char* kStmtType = "corva.sqlite.stmt";

struct Db {
    sqlite3* handle;
};

struct Stmt {
    sqlite3_stmt* handle;
};

Db* CheckDb(lua_State* L, int idx) {
    return static_cast<Db*>(luaL_checkudata(L, idx, kDbType));
}

sqlite3* CheckOpenDb(lua_State* L, int idx) {
    Db* db = CheckDb(L, idx);
    // luaL_error does not return, so callers get a handle that is not null.
    if (db->handle == nullptr) luaL_error(L, "attempt to use a closed sqlite database");
    return db->handle;
}

Stmt* CheckStmt(lua_State* L, int idx) {
    return static_cast<Stmt*>(luaL_checkudata(L, idx, kStmtType));
}

sqlite3_stmt* CheckOpenStmt(lua_State* L, int idx) {
    Stmt* stmt = CheckStmt(L, idx);
    if (stmt->handle == nullptr) luaL_error(L, "attempt to use a finalized sqlite statement");
    return stmt->handle;
}

void PushColumn(lua_State* L, sqlite3_stmt* stmt, int col) {
    switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
            // Lua numbers are doubles, so integers are exact up to 2^53 in size and rounded beyond
            // it.
            lua_pushnumber(L, static_cast<lua_Number>(sqlite3_column_int64(stmt, col)));
            break;
        case SQLITE_FLOAT:
            lua_pushnumber(L, sqlite3_column_double(stmt, col));
            break;
        case SQLITE_TEXT:
            lua_pushlstring(L, reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                            static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
            break;
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(stmt, col);
            int bytes = sqlite3_column_bytes(stmt, col);
            // SQLite returns a null pointer for a zero-length blob. It becomes an empty string,
            // which stays distinct from the nil used for NULL.
            lua_pushlstring(L, blob != nullptr ? static_cast<const char*>(blob) : "",
                            static_cast<size_t>(bytes));
            break;
        }
        default:
            lua_pushnil(L);
            break;
    }
}

void PushColumnName(lua_State* L, sqlite3_stmt* stmt, int col) {
    const char* name = sqlite3_column_name(stmt, col);
    lua_pushstring(L, name != nullptr ? name : "");
}

void PushDeclType(lua_State* L, sqlite3_stmt* stmt, int col) {
    const char* type = sqlite3_column_decltype(stmt, col);
    // An expression such as count(*) has no declared type and reads as an empty string.
    lua_pushstring(L, type != nullptr ? type : "");
}

// Row shapes shared by get_* and the iterators.
void PushValuesArray(lua_State* L, sqlite3_stmt* stmt) {
    // SQLite counts columns from 0 and the table from 1. A NULL leaves a hole, so the length
    // operator may not give the column count.
    int n = sqlite3_column_count(stmt);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        PushColumn(L, stmt, i);
        lua_rawseti(L, -2, i + 1);
    }
}

void PushNamedValues(lua_State* L, sqlite3_stmt* stmt) {
    // Columns with the same name share one key and the last one wins: SELECT 1 AS a, 2 AS a gives
    // {a = 2}. A NULL column leaves its key absent.
    int n = sqlite3_column_count(stmt);
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        PushColumnName(L, stmt, i);
        PushColumn(L, stmt, i);
        lua_rawset(L, -3);
    }
}

int PushUnpackedValues(lua_State* L, sqlite3_stmt* stmt) {
    int n = sqlite3_column_count(stmt);
    // Lua guarantees a C function just 20 free slots, so a wide row has to reserve its room first.
    luaL_checkstack(L, n, "too many columns");
    for (int i = 0; i < n; ++i) PushColumn(L, stmt, i);
    return n;
}

// Binds the Lua value at idx; returns the SQLite result code.
int BindValue(lua_State* L, sqlite3_stmt* stmt, int param, int idx) {
    switch (lua_type(L, idx)) {
        // A missing argument counts as nil, so stmt:bind(1) binds NULL.
        case LUA_TNONE:
        case LUA_TNIL:
            return sqlite3_bind_null(stmt, param);
        case LUA_TBOOLEAN:
            return sqlite3_bind_int(stmt, param, lua_toboolean(L, idx) ? 1 : 0);
        case LUA_TNUMBER: {
            lua_Number d = lua_tonumber(L, idx);
            // Whole numbers in the signed 64-bit range are bound as integers: 3 as an integer, 2.5
            // and 1e19 as doubles. The upper bound is exclusive because 2^63 itself does not fit,
            // and the test must precede the cast, which is undefined outside the range. NaN fails
            // the test and takes the double path.
            if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::floor(d)) {
                return sqlite3_bind_int64(stmt, param, static_cast<sqlite3_int64>(d));
            }
            return sqlite3_bind_double(stmt, param, d);
        }
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            // SQLITE_TRANSIENT makes SQLite copy the text at once, since Lua may free the string
            // while the statement still needs it.
            return sqlite3_bind_text64(stmt, param, s, len, SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        default:
            return luaL_argerror(L, idx, "cannot bind a value of this type");
    }
}

// Makes a statement userdata that keeps its database (at dbIdx) alive.
Stmt* NewStmt(lua_State* L, int dbIdx) {
    auto* stmt = static_cast<Stmt*>(lua_newuserdata(L, sizeof(Stmt)));
    // Cleared before the metatable is attached, because __gc reads the handle.
    stmt->handle = nullptr;
    luaL_getmetatable(L, kStmtType);
    lua_setmetatable(L, -2);
    // The environment table holds the database in slot 1, which stops the collector from taking it
    // while the statement is in use. dbIdx has to be an absolute index, as two values lie above
    // the old top by now.
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, dbIdx);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    return stmt;
}

// Leaves a statement userdata, or nil, message, code, on the stack.
int Prepare(lua_State* L, int dbIdx, sqlite3* db, const char* sql, size_t len) {
    luaL_argcheck(L, len <= static_cast<size_t>(INT_MAX), 2, "SQL text too long");
    // The userdata exists before SQLite is asked for a statement, so a Lua memory error while
    // creating it has no handle to leak. Only the first statement in sql is compiled, because the
    // tail pointer is not requested.
    Stmt* stmt = NewStmt(L, dbIdx);
    int rc = sqlite3_prepare_v2(db, sql, static_cast<int>(len), &stmt->handle, nullptr);
    // Blank or comment-only SQL succeeds with a null handle and is reported as misuse with its own
    // text. Finalizing null does nothing, so the connection's message can still be read
    // afterwards.
    if (rc != SQLITE_OK || stmt->handle == nullptr) {
        sqlite3_finalize(stmt->handle);
        stmt->handle = nullptr;
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_pushstring(L, rc != SQLITE_OK ? sqlite3_errmsg(db) : "no SQL statement");
        lua_pushinteger(L, rc != SQLITE_OK ? rc : SQLITE_MISUSE);
        return 3;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Iterators: upvalue 1 is the statement, 2 the row shape, 3 whether the
// iterator owns the statement (finalized at the end) or resets it.

enum RowShape { kRowArray = 0, kRowNamed = 1, kRowUnpacked = 2 };

int RowIterator(lua_State* L) {
    Stmt* s = CheckStmt(L, lua_upvalueindex(1));
    // An owned statement is null after its last row, and a borrowed one may have been finalized by
    // the script. Both end the loop quietly.
    if (s->handle == nullptr) return 0;
    auto shape = static_cast<RowShape>(lua_tointeger(L, lua_upvalueindex(2)));
    bool owned = lua_toboolean(L, lua_upvalueindex(3)) != 0;
    int rc = sqlite3_step(s->handle);
    if (rc == SQLITE_ROW) {
        switch (shape) {
            case kRowArray:
                PushValuesArray(L, s->handle);
                return 1;
            case kRowNamed:
                PushNamedValues(L, s->handle);
                return 1;
            default:
                return PushUnpackedValues(L, s->handle);
        }
    }
    // The message is copied to the Lua stack first, because the connection is found through the
    // statement, which may be finalized next.
    if (rc != SQLITE_DONE) lua_pushstring(L, sqlite3_errmsg(sqlite3_db_handle(s->handle)));
    // An owned statement was prepared for this loop and goes away now; a borrowed one is rewound
    // for further use. A loop left early by break gets neither, and an owned statement then waits
    // for __gc.
    if (owned) {
        sqlite3_finalize(s->handle);
        s->handle = nullptr;
    } else {
        sqlite3_reset(s->handle);
    }
    if (rc != SQLITE_DONE) return lua_error(L);
    return 0;
}

int PushIterator(lua_State* L, int stmtIdx, RowShape shape, bool owned) {
    // As an upvalue the statement, and through it the database, stays reachable as long as the
    // iterator does.
    lua_pushvalue(L, stmtIdx);
    lua_pushinteger(L, shape);
    lua_pushboolean(L, owned);
    lua_pushcclosure(L, RowIterator, 3);
    return 1;
}

int DbIterator(lua_State* L, RowShape shape) {
    sqlite3* db = CheckOpenDb(L, 1);
    size_t len = 0;
    const char* sql = luaL_checklstring(L, 2, &len);
    // On failure Prepare leaves nil, message, code, so the message is at -2. It is raised here,
    // whereas DbPrepare returns all three to the script.
    if (Prepare(L, 1, db, sql, len) != 1) {
        return luaL_error(L, "%s", lua_tostring(L, -2));
    }
    return PushIterator(L, lua_gettop(L), shape, true);
}

// ---------------------------------------------------------------------------
// Module functions

int PushOpened(lua_State* L, const char* filename) {
    // As in NewStmt, the userdata comes first, so that __gc already covers the handle once SQLite
    // fills it in.
    auto* db = static_cast<Db*>(lua_newuserdata(L, sizeof(Db)));
    db->handle = nullptr;
    luaL_getmetatable(L, kDbType);
    lua_setmetatable(L, -2);
    int rc =
        sqlite3_open_v2(filename, &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) return 1;
    lua_pushnil(L);
    // The code comes before the message here, the other way round from Prepare.
    lua_pushinteger(L, rc);
    // SQLite usually hands out a handle even when opening fails; it carries the message and still
    // has to be closed. The text is pushed before the close, which would free it.
    lua_pushstring(L, db->handle != nullptr ? sqlite3_errmsg(db->handle) : sqlite3_errstr(rc));
    sqlite3_close(db->handle);
    db->handle = nullptr;
    return 3;
}

int Open(lua_State* L) {
    return PushOpened(L, luaL_checkstring(L, 1));
}
int OpenMemory(lua_State* L) {
    // Each call gets its own private database, which is gone once the connection closes.
    return PushOpened(L, ":memory:");
}

int Version(lua_State* L) {
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int Complete(lua_State* L) {
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

// ---------------------------------------------------------------------------
// Database methods

int DbClose(lua_State* L) {
    Db* db = CheckDb(L, 1);
    int rc = SQLITE_OK;
    if (db->handle != nullptr) {
        // sqlite3_close refuses with SQLITE_BUSY while statements are unfinalized. The handle is
        // then kept, so the script can finalize them and close again. Closing a closed database
        // returns OK.
        rc = sqlite3_close(db->handle);
        if (rc == SQLITE_OK) db->handle = nullptr;
    }
    lua_pushinteger(L, rc);
    return 1;
}

int DbGc(lua_State* L) {
    Db* db = CheckDb(L, 1);
    // The collector may reach the database before its statements, for example when the Lua state
    // shuts down. sqlite3_close_v2 allows that: the connection lives on until its last statement
    // is finalized.
    if (db->handle != nullptr) sqlite3_close_v2(db->handle);
    db->handle = nullptr;
    return 0;
}

int DbToString(lua_State* L) {
    Db* db = CheckDb(L, 1);
    lua_pushfstring(L, "sqlite database (%s): %p", db->handle ? "open" : "closed", db);
    return 1;
}

int DbIsOpen(lua_State* L) {
    lua_pushboolean(L, CheckDb(L, 1)->handle != nullptr);
    return 1;
}

int DbExec(lua_State* L) {
    sqlite3* db = CheckOpenDb(L, 1);
    size_t len = 0;
    const char* sql = luaL_checklstring(L, 2, &len);
    luaL_argcheck(L, len <= static_cast<size_t>(INT_MAX), 2, "SQL text too long");
    bool callback = !lua_isnoneornil(L, 3);
    if (callback) luaL_checktype(L, 3, LUA_TFUNCTION);
    // Fixes the layout: database, SQL, callback, and a value handed through to the callback.
    // Whatever is pushed later sits above index 4 and can be dropped in one go.
    lua_settop(L, 4);
    const char* tail = sql;
    const char* end = sql + len;
    // Each statement is prepared after the previous one has run, so an INSERT can use the table
    // made by the CREATE TABLE before it. A failure stops the run and returns its code; what
    // earlier statements did is not undone here.
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &stmt, &next);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
        tail = next;
        if (stmt == nullptr) continue;  // only whitespace or a comment
        int names = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!callback) continue;
            int n = sqlite3_column_count(stmt);
            // names is the stack index of the column-name table, or 0 before the first row. That
            // table is built once per statement and shared by its callback calls, while the values
            // table is new for each row.
            if (names == 0) {
                lua_createtable(L, n, 0);
                for (int i = 0; i < n; ++i) {
                    PushColumnName(L, stmt, i);
                    lua_rawseti(L, -2, i + 1);
                }
                names = lua_gettop(L);
            }
            // The callback receives the extra value, the column count, the values and the names.
            // If it tries to close the database it gets SQLITE_BUSY, because this statement is
            // still open.
            lua_pushvalue(L, 3);
            lua_pushvalue(L, 4);
            lua_pushinteger(L, n);
            PushValuesArray(L, stmt);
            lua_pushvalue(L, names);
            // The statement must be finalized before an error leaves this frame.
            if (lua::detail::CStackLow()) {
                sqlite3_finalize(stmt);
                lua_pushstring(L, lua::detail::kCStackOverflow);
                return lua_error(L);
            }
            // A protected call brings an error in the callback back here, so the statement can be
            // finalized before the error is raised again.
            if (lua_pcall(L, 4, 1, 0) != 0) {
                sqlite3_finalize(stmt);
                return lua_error(L);
            }
            // A non-zero number stops the run; nil, true or the string "1" let it continue.
            bool abort = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != 0;
            lua_pop(L, 1);
            if (abort) {
                sqlite3_finalize(stmt);
                lua_pushinteger(L, SQLITE_ABORT);
                return 1;
            }
        }
        // The next statement has its own columns, so the old name table is dropped.
        if (names != 0) lua_settop(L, 4);
        if (rc != SQLITE_DONE) {
            // The error stays readable through errmsg once the statement is gone.
            sqlite3_finalize(stmt);
            lua_pushinteger(L, rc);
            return 1;
        }
        sqlite3_finalize(stmt);
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int DbPrepare(lua_State* L) {
    sqlite3* db = CheckOpenDb(L, 1);
    size_t len = 0;
    const char* sql = luaL_checklstring(L, 2, &len);
    lua_settop(L, 2);
    return Prepare(L, 1, db, sql, len);
}

int DbRows(lua_State* L) {
    return DbIterator(L, kRowArray);
}
int DbNrows(lua_State* L) {
    return DbIterator(L, kRowNamed);
}
int DbUrows(lua_State* L) {
    return DbIterator(L, kRowUnpacked);
}

int DbLastInsertRowid(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(CheckOpenDb(L, 1))));
    return 1;
}

int DbChanges(lua_State* L) {
    lua_pushinteger(L, sqlite3_changes(CheckOpenDb(L, 1)));
    return 1;
}

int DbTotalChanges(lua_State* L) {
    lua_pushinteger(L, sqlite3_total_changes(CheckOpenDb(L, 1)));
    return 1;
}

int DbErrcode(lua_State* L) {
    // This is the extended code, with the primary one in its low byte. A unique constraint gives
    // 2067, which is 8 * 256 + 19, and 19 is the module's CONSTRAINT; comparing the two directly
    // fails.
    lua_pushinteger(L, sqlite3_extended_errcode(CheckOpenDb(L, 1)));
    return 1;
}

int DbErrmsg(lua_State* L) {
    lua_pushstring(L, sqlite3_errmsg(CheckOpenDb(L, 1)));
    return 1;
}

int DbBusyTimeout(lua_State* L) {
    sqlite3* db = CheckOpenDb(L, 1);
    // The time is in milliseconds. Zero or less turns waiting off, so a locked database is
    // reported as busy at once.
    lua_pushinteger(L, sqlite3_busy_timeout(db, static_cast<int>(luaL_checkinteger(L, 2))));
    return 1;
}

int DbInterrupt(lua_State* L) {
    sqlite3_interrupt(CheckOpenDb(L, 1));
    return 0;
}

// ---------------------------------------------------------------------------
// Statement methods

// SQLite itself answers RANGE for a parameter index it does not have.
int CheckParam(lua_State* L, int idx) {
    lua_Integer n = luaL_checkinteger(L, idx);
    // Parameters are numbered from 1, so 0 is not a valid index. Sending out-of-range numbers
    // there avoids a narrowing cast that could land on a real parameter: 4294967297 would become
    // 1.
    return n >= 0 && n <= INT_MAX ? static_cast<int>(n) : 0;
}

int StmtBind(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    int n = CheckParam(L, 2);
    lua_pushinteger(L, BindValue(L, stmt, n, 3));
    return 1;
}

int StmtBindBlob(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    int n = CheckParam(L, 2);
    size_t len = 0;
    const char* blob = luaL_checklstring(L, 3, &len);
    // A Lua string does not say whether it is text or bytes. BindValue binds it as text, so
    // storing a blob takes this method.
    lua_pushinteger(L, sqlite3_bind_blob64(stmt, n, blob, len, SQLITE_TRANSIENT));
    return 1;
}

int StmtBindValues(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    int count = lua_gettop(L) - 1;
    // The match must be exact, and trailing nils count because lua_gettop sees them:
    // bind_values(1, nil) suits two parameters.
    if (count != sqlite3_bind_parameter_count(stmt)) {
        return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)", count,
                          sqlite3_bind_parameter_count(stmt));
    }
    for (int i = 1; i <= count; ++i) {
        int rc = BindValue(L, stmt, i, i + 1);
        // Stops at the first failure; the parameters before it stay bound.
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int StmtBindNames(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        // SQLite includes the prefix in the name, so :id reads the key id. Nameless ? and numbered
        // ?5 parameters are looked up by their index. A missing entry gives nil and binds NULL.
        if (name != nullptr && (name[0] == ':' || name[0] == '$' || name[0] == '@')) {
            lua_getfield(L, 2, name + 1);
        } else {
            lua_rawgeti(L, 2, i);
        }
        // The value just looked up is at index 3, because the stack is cut back to 2 before each
        // round.
        int rc = BindValue(L, stmt, i, 3);
        lua_settop(L, 2);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int StmtBindParameterCount(lua_State* L) {
    lua_pushinteger(L, sqlite3_bind_parameter_count(CheckOpenStmt(L, 1)));
    return 1;
}

int StmtBindParameterName(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    const char* name = sqlite3_bind_parameter_name(stmt, CheckParam(L, 2));
    // A plain ? has no name, and neither does an index out of range; both return nothing.
    if (name == nullptr) return 0;
    lua_pushstring(L, name);
    return 1;
}

int StmtStep(lua_State* L) {
    // Gives ROW when a row is ready to read, DONE at the end, or an error code, and does not raise
    // for SQLite failures. The iterators do raise.
    lua_pushinteger(L, sqlite3_step(CheckOpenStmt(L, 1)));
    return 1;
}

int StmtReset(lua_State* L) {
    // Rewinds the statement and keeps its bindings. An error code here repeats the failure of the
    // last step; it does not mean that the reset failed.
    lua_pushinteger(L, sqlite3_reset(CheckOpenStmt(L, 1)));
    return 1;
}

int StmtFinalize(lua_State* L) {
    Stmt* stmt = CheckStmt(L, 1);
    // Finalizing a null handle returns OK, so a second call is allowed. Clearing the handle makes
    // later calls that need it raise an error and leaves __gc nothing to do.
    int rc = sqlite3_finalize(stmt->handle);
    stmt->handle = nullptr;
    lua_pushinteger(L, rc);
    return 1;
}

int StmtGc(lua_State* L) {
    Stmt* stmt = CheckStmt(L, 1);
    sqlite3_finalize(stmt->handle);
    stmt->handle = nullptr;
    return 0;
}

int StmtToString(lua_State* L) {
    Stmt* stmt = CheckStmt(L, 1);
    lua_pushfstring(L, "sqlite statement (%s): %p", stmt->handle ? "open" : "finalized", stmt);
    return 1;
}

int StmtIsOpen(lua_State* L) {
    lua_pushboolean(L, CheckStmt(L, 1)->handle != nullptr);
    return 1;
}

int StmtColumns(lua_State* L) {
    lua_pushinteger(L, sqlite3_column_count(CheckOpenStmt(L, 1)));
    return 1;
}

// A 0-based column index, checked against the result set.
int CheckColumn(lua_State* L, sqlite3_stmt* stmt, int idx) {
    lua_Integer col = luaL_checkinteger(L, idx);
    // Compared before the narrowing to int. With three columns, 0 to 2 pass and 3 raises an error.
    luaL_argcheck(L, col >= 0 && col < sqlite3_column_count(stmt), idx, "column out of range");
    return static_cast<int>(col);
}

int StmtGetName(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    PushColumnName(L, stmt, CheckColumn(L, stmt, 2));
    return 1;
}

int StmtGetType(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    PushDeclType(L, stmt, CheckColumn(L, stmt, 2));
    return 1;
}

int StmtGetValue(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    PushColumn(L, stmt, CheckColumn(L, stmt, 2));
    return 1;
}

int StmtGetNames(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    // The columns are known from preparation, so names and declared types can be read before the
    // first step.
    int n = sqlite3_column_count(stmt);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        PushColumnName(L, stmt, i);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int StmtGetUnames(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    int n = sqlite3_column_count(stmt);
    luaL_checkstack(L, n, "too many columns");
    for (int i = 0; i < n; ++i) PushColumnName(L, stmt, i);
    return n;
}

int StmtGetTypes(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    int n = sqlite3_column_count(stmt);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        PushDeclType(L, stmt, i);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int StmtGetUtypes(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    int n = sqlite3_column_count(stmt);
    luaL_checkstack(L, n, "too many columns");
    for (int i = 0; i < n; ++i) PushDeclType(L, stmt, i);
    return n;
}

int StmtGetValues(lua_State* L) {
    // Reads the current row, so a step must have returned ROW first.
    PushValuesArray(L, CheckOpenStmt(L, 1));
    return 1;
}

int StmtGetUvalues(lua_State* L) {
    return PushUnpackedValues(L, CheckOpenStmt(L, 1));
}

int StmtGetNamedValues(lua_State* L) {
    PushNamedValues(L, CheckOpenStmt(L, 1));
    return 1;
}

int StmtGetNamedTypes(lua_State* L) {
    sqlite3_stmt* stmt = CheckOpenStmt(L, 1);
    int n = sqlite3_column_count(stmt);
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        PushColumnName(L, stmt, i);
        PushDeclType(L, stmt, i);
        lua_rawset(L, -3);
    }
    return 1;
}

int StmtIterator(lua_State* L, RowShape shape) {
    // Called for its check alone. The statement is borrowed: bindings made beforehand apply, and
    // stepping goes on from its present position.
    CheckOpenStmt(L, 1);
    return PushIterator(L, 1, shape, false);
}

int StmtRows(lua_State* L) {
    return StmtIterator(L, kRowArray);
}
int StmtNrows(lua_State* L) {
    return StmtIterator(L, kRowNamed);
}
int StmtUrows(lua_State* L) {
    return StmtIterator(L, kRowUnpacked);
}

int StmtLastInsertRowid(lua_State* L) {
    // The value belongs to the connection, so an insert made through another statement changes it
    // too.
    sqlite3* db = sqlite3_db_handle(CheckOpenStmt(L, 1));
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(db)));
    return 1;
}

void NewMetatable(lua_State* L, const char* name, const luaL_Reg* methods, lua_CFunction gc,
                  lua_CFunction tostring) {
    luaL_newmetatable(L, name);
    // The methods sit in a table of their own behind __index, so a field lookup on an object does
    // not find __gc or __tostring.
    lua_newtable(L);
    for (const luaL_Reg* m = methods; m->name != nullptr; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, tostring);
    lua_setfield(L, -2, "__tostring");
    lua_pop(L, 1);
}

struct Constant {
    const char* name;
    int value;
};

// Primary result codes under their SQLite names without the prefix, for comparing with the numbers
// the methods return.
constexpr Constant kConstants[] = {
    {"OK", SQLITE_OK},
    {"ERROR", SQLITE_ERROR},
    {"INTERNAL", SQLITE_INTERNAL},
    {"PERM", SQLITE_PERM},
    {"ABORT", SQLITE_ABORT},
    {"BUSY", SQLITE_BUSY},
    {"LOCKED", SQLITE_LOCKED},
    {"NOMEM", SQLITE_NOMEM},
    {"READONLY", SQLITE_READONLY},
    {"INTERRUPT", SQLITE_INTERRUPT},
    {"IOERR", SQLITE_IOERR},
    {"CORRUPT", SQLITE_CORRUPT},
    {"NOTFOUND", SQLITE_NOTFOUND},
    {"FULL", SQLITE_FULL},
    {"CANTOPEN", SQLITE_CANTOPEN},
    {"PROTOCOL", SQLITE_PROTOCOL},
    {"EMPTY", SQLITE_EMPTY},
    {"SCHEMA", SQLITE_SCHEMA},
    {"TOOBIG", SQLITE_TOOBIG},
    {"CONSTRAINT", SQLITE_CONSTRAINT},
    {"MISMATCH", SQLITE_MISMATCH},
    {"MISUSE", SQLITE_MISUSE},
    {"NOLFS", SQLITE_NOLFS},
    {"AUTH", SQLITE_AUTH},
    {"FORMAT", SQLITE_FORMAT},
    {"RANGE", SQLITE_RANGE},
    {"NOTADB", SQLITE_NOTADB},
    {"ROW", SQLITE_ROW},
    {"DONE", SQLITE_DONE},
};

}  // namespace

int OpenSqlite(lua_State* L) {
    static const luaL_Reg kDbMethods[] = {
        {"close", DbClose},
        {"isopen", DbIsOpen},
        {"exec", DbExec},
        {"execute", DbExec},
        {"prepare", DbPrepare},
        {"rows", DbRows},
        {"nrows", DbNrows},
        {"urows", DbUrows},
        {"last_insert_rowid", DbLastInsertRowid},
        {"changes", DbChanges},
        {"total_changes", DbTotalChanges},
        {"errcode", DbErrcode},
        {"error_code", DbErrcode},
        {"errmsg", DbErrmsg},
        {"error_message", DbErrmsg},
        {"busy_timeout", DbBusyTimeout},
        {"interrupt", DbInterrupt},
        {nullptr, nullptr},
    };
    static const luaL_Reg kStmtMethods[] = {
        {"bind", StmtBind},
        {"bind_blob", StmtBindBlob},
        {"bind_values", StmtBindValues},
        {"bind_names", StmtBindNames},
        {"bind_parameter_count", StmtBindParameterCount},
        {"bind_parameter_name", StmtBindParameterName},
        {"step", StmtStep},
        {"reset", StmtReset},
        {"finalize", StmtFinalize},
        {"isopen", StmtIsOpen},
        {"columns", StmtColumns},
        {"get_name", StmtGetName},
        {"get_names", StmtGetNames},
        {"get_unames", StmtGetUnames},
        {"get_type", StmtGetType},
        {"get_types", StmtGetTypes},
        {"get_utypes", StmtGetUtypes},
        {"get_value", StmtGetValue},
        {"get_values", StmtGetValues},
        {"get_uvalues", StmtGetUvalues},
        {"get_named_values", StmtGetNamedValues},
        {"get_named_types", StmtGetNamedTypes},
        {"rows", StmtRows},
        {"nrows", StmtNrows},
        {"urows", StmtUrows},
        {"last_insert_rowid", StmtLastInsertRowid},
        {nullptr, nullptr},
    };
    static const luaL_Reg kFunctions[] = {
        {"open", Open},         {"open_memory", OpenMemory}, {"version", Version},
        {"complete", Complete}, {nullptr, nullptr},
    };
    // Both metatables are registered before the module table is handed out, because PushOpened and
    // NewStmt fetch them by name.
    NewMetatable(L, kDbType, kDbMethods, DbGc, DbToString);
    NewMetatable(L, kStmtType, kStmtMethods, StmtGc, StmtToString);
    // The 40 is a size hint that spares regrowth, not a limit.
    lua_createtable(L, 0, 40);
    for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    for (const Constant& c : kConstants) {
        lua_pushinteger(L, c.value);
        lua_setfield(L, -2, c.name);
    }
    return 1;
}

}  // namespace lua
