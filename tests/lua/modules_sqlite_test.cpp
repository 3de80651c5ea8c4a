/*
 * Drives the sqlite Lua module through Lua chunks whose asserts surface as failed Run results.
 * Each test starts from an in-memory database with two rows, then follows one path: iterating,
 * binding and stepping statements, callbacks, errors, or closing. Two kinds of failure are kept
 * apart throughout: SQL failures from exec, prepare and step come back as result codes, while
 * wrong arguments, closed handles and failing iterators raise Lua errors. Closing returns BUSY
 * while a statement is alive, which other tests use to detect leaked statements.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "modules_vm.h"

namespace corva::test {
namespace {

class SqliteModule : public ::testing::Test {
  protected:
    void SetUp() override {
        // The names sqlite and db are deliberately not local: each Run call is a separate chunk,
        // so only globals carry over from this setup into the test's own chunk. The inserts give
        // sword id 1 and shield id 2, which later tests rely on.
        ASSERT_TRUE(vm.Run(R"(
            sqlite = require 'sqlite'
            db = assert(sqlite.open_memory())
            assert(db:exec[[
                CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, qty, data BLOB);
                INSERT INTO items(name, qty) VALUES('sword', 1);
                INSERT INTO items(name, qty) VALUES('shield', 2.5);
            ]] == sqlite.OK)
        )"));
    }
    // The test framework builds a new fixture object for each test, so each gets its own VM and
    // database, and rows added in one are not seen in another.
    ModuleVm vm;
};

TEST_F(SqliteModule, Constants) {
    EXPECT_TRUE(vm.Run(R"(
        assert(sqlite.OK == 0 and sqlite.ERROR == 1 and sqlite.BUSY == 5)
        assert(sqlite.CONSTRAINT == 19 and sqlite.MISUSE == 21 and sqlite.RANGE == 25)
        assert(sqlite.ROW == 100 and sqlite.DONE == 101)
        assert(type(sqlite.version()) == 'string')
        assert(sqlite.complete('SELECT 1;') and not sqlite.complete('SELECT'))
    )"));
}

// The three iterators differ in the shape of a row: nrows yields a table keyed by column name,
// rows a table indexed from 1, and urows the column values themselves. A NULL column, such as data
// here, arrives as nil.
TEST_F(SqliteModule, IteratesRowsThreeWays) {
    EXPECT_TRUE(vm.Run(R"(
        local names = {}
        for row in db:nrows('SELECT * FROM items ORDER BY id') do names[#names + 1] = row.name end
        assert(names[1] == 'sword' and names[2] == 'shield' and #names == 2)
        for row in db:rows('SELECT id, qty FROM items WHERE id = 2') do
            assert(row[1] == 2 and row[2] == 2.5)
        end
        local n = 0
        for id, name, qty, data in db:urows('SELECT id, name, qty, data FROM items') do
            n = n + 1
            assert(data == nil)
        end
        assert(n == 2)
    )"));
}

// A statement must be reset before it is bound and stepped again. Parameters count from 1, so
// index 4 of a three-parameter insert gives RANGE. Column arguments count from 0 while returned
// tables count from 1: get_value(0) and get_values()[1] are both 'bow'. Embedded zero bytes
// survive the round trip, and true is stored as 1. The second insert becomes row 'flag', found
// later by rebinding :name; its two iterations take rows from 1 to 2.
TEST_F(SqliteModule, PreparedStatementsBindAndStep) {
    EXPECT_TRUE(vm.Run(R"(
        local ins = assert(db:prepare('INSERT INTO items(name, qty, data) VALUES(?, ?, ?)'))
        assert(ins:bind_parameter_count() == 3)
        assert(ins:bind_values('bow', 3, 'a\0b') == sqlite.OK)
        assert(ins:step() == sqlite.DONE)
        assert(db:last_insert_rowid() == 3 and db:changes() == 1)
        assert(ins:reset() == sqlite.OK)
        assert(ins:bind(1, 'flag') == sqlite.OK and ins:bind(2, true) == sqlite.OK)
        assert(ins:bind_blob(3, '\255\0') == sqlite.OK)
        assert(ins:step() == sqlite.DONE)
        assert(ins:reset() == sqlite.OK and ins:bind(4, 1) == sqlite.RANGE)
        assert(ins:finalize() == sqlite.OK and not ins:isopen())

        local sel = assert(db:prepare('SELECT name, qty, data FROM items WHERE name = :name'))
        assert(sel:bind_parameter_name(1) == ':name')
        assert(sel:bind_names{name = 'bow'} == sqlite.OK)
        assert(sel:columns() == 3)
        assert(sel:step() == sqlite.ROW)
        assert(sel:get_value(0) == 'bow' and sel:get_name(1) == 'qty')
        local v = sel:get_values()
        assert(v[1] == 'bow' and v[2] == 3 and v[3] == 'a\0b')
        local nv = sel:get_named_values()
        assert(nv.name == 'bow' and nv.qty == 3)
        local a, b = sel:get_uvalues()
        assert(a == 'bow' and b == 3)
        assert(sel:get_names()[3] == 'data' and sel:get_types()[3] == 'BLOB')
        assert(sel:step() == sqlite.DONE)
        assert(sel:reset() == sqlite.OK)
        assert(sel:bind_names{name = 'flag'} == sqlite.OK)
        local rows = 0
        for row in sel:nrows() do
            rows = rows + 1
            assert(row.qty == 1 and row.data == '\255\0')
        end
        assert(rows == 1)
        -- The statement iterator resets, so it runs again.
        for name in sel:urows() do rows = rows + 1 end
        assert(rows == 2)
        assert(sel:finalize() == sqlite.OK)
    )"));
}

TEST_F(SqliteModule, BadSqlIsReported) {
    // The raw string needs the lua delimiter because the SQL below contains a closing parenthesis
    // followed by a double quote, which would end a plain raw string early. In the last case,
    // -9223372036854775807 - 1 is the smallest 64-bit integer, whose absolute value does not fit.
    // That error appears only when the row is computed, so pcall wraps the whole loop, whereas the
    // bad SQL given to nrows already raises when the iterator is created.
    EXPECT_TRUE(vm.Run(R"lua(
        assert(db:exec('SELEC nonsense') == sqlite.ERROR)
        assert(db:errcode() == sqlite.ERROR)
        assert(db:errmsg():find('syntax error'), db:errmsg())
        local stmt, message, code = db:prepare('SELECT * FROM nowhere')
        assert(stmt == nil and message:find('no such table') and code == sqlite.ERROR)
        assert(db:errmsg():find('no such table'))
        stmt, message = db:prepare('   ')
        assert(stmt == nil and message)
        local ok, e = pcall(db.nrows, db, 'SELECT FROM')
        assert(not ok and e:find('syntax error'), e)
        -- A constraint failure is a result code, readable through errmsg.
        assert(db:exec("INSERT INTO items(name) VALUES('sword')") == sqlite.CONSTRAINT)
        assert(db:errmsg():find('UNIQUE'))
        local dup = db:prepare("INSERT INTO items(name) VALUES('shield')")
        assert(dup:step() == sqlite.CONSTRAINT)
        dup:finalize()
        ok, e = pcall(function() for r in db:rows("SELECT abs(-9223372036854775807 - 1)") do end end)
        assert(not ok and e:find('overflow'), e)
    )lua"));
}

// The callback gets the user value, the column count, then values and names as tables. Returning 0
// continues and returning 1 stops exec with ABORT, while an error raised inside the callback
// reaches the caller's pcall. The final close would return BUSY if either interrupted exec had
// left its statement open.
TEST_F(SqliteModule, ExecCallbacks) {
    EXPECT_TRUE(vm.Run(R"(
        local seen = {}
        local rc = db:exec('SELECT name, qty FROM items ORDER BY id', function(udata, n, values, names)
            assert(udata == 'u' and n == 2 and names[1] == 'name' and names[2] == 'qty')
            seen[#seen + 1] = values[1]
            return 0
        end, 'u')
        assert(rc == sqlite.OK and seen[2] == 'shield')
        assert(db:exec('SELECT 1; SELECT 2', function() return 1 end) == sqlite.ABORT)
        local ok, e = pcall(db.exec, db, 'SELECT 1', function() error('boom') end)
        assert(not ok and e:find('boom'))
        -- The aborted statements were finalized: the database closes cleanly.
        assert(db:close() == sqlite.OK)
    )"));
}

// Order matters here: the first close is refused with BUSY and leaves the database open, and only
// after finalize does it succeed. Closing again is harmless and returns OK, but any exec on the
// closed handle raises. The last line passes a statement where a database is expected, which must
// also raise.
TEST_F(SqliteModule, BadArgumentsAndClosedHandlesRaise) {
    EXPECT_TRUE(vm.Run(R"(
        local stmt = db:prepare('SELECT ?')
        assert(not pcall(stmt.bind, stmt, 1, {}))
        assert(not pcall(stmt.bind_values, stmt, 1, 2))
        assert(not pcall(stmt.get_value, stmt, 5))
        assert(not pcall(db.exec, db))
        assert(not pcall(db.exec, db, 'SELECT 1', 42))
        assert(db:close() == sqlite.BUSY and db:isopen())
        assert(stmt:finalize() == sqlite.OK)
        assert(not pcall(stmt.step, stmt))
        assert(db:close() == sqlite.OK and not db:isopen())
        assert(db:close() == sqlite.OK)
        local ok, e = pcall(db.exec, db, 'SELECT 1')
        assert(not ok and e:find('closed'))
        assert(not pcall(sqlite.open))
        assert(not pcall(db.prepare, stmt, 'SELECT 1'))
    )"));
}

// Each of the 50 rounds abandons a stepped statement and an iterator left by break before its end,
// so only garbage collection can release them. The close then proves it did, since one survivor
// would give BUSY. In the second half keep is a global, so the statement outlives the last
// reference to its database and must still step.
TEST_F(SqliteModule, CollectedHandlesAreReleased) {
    EXPECT_TRUE(vm.Run(R"(
        for i = 1, 50 do
            local s = db:prepare('SELECT * FROM items')
            s:step()
            for row in db:rows('SELECT * FROM items') do break end
        end
        collectgarbage()
        collectgarbage()
        assert(db:close() == sqlite.OK)
        -- A database dropped while a statement lives closes after it.
        local other = sqlite.open_memory()
        keep = other:prepare('SELECT 1')
        other = nil
        collectgarbage()
        assert(keep:step() == sqlite.ROW and keep:get_value(0) == 1)
        keep = nil
        collectgarbage()
    )"));
}

TEST_F(SqliteModule, FileDatabasesPersist) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "corva_sqlite_test";
    // Leftovers of an interrupted run are removed first, because CREATE TABLE kv would fail on a
    // database that already has the table.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    vm.SetString("path", (dir / "save.db").string());
    // The missing directory is not created, so SQLite cannot create a file inside it and open
    // returns nil, CANTOPEN and a message instead of raising.
    vm.SetString("bad", (dir / "missing" / "save.db").string());
    EXPECT_TRUE(vm.Run(R"(
        local f = assert(sqlite.open(path))
        assert(f:exec('CREATE TABLE kv(k TEXT PRIMARY KEY, v); INSERT INTO kv VALUES("gold", 10)') == sqlite.OK)
        assert(f:close() == sqlite.OK)
        f = assert(sqlite.open(path))
        for v in f:urows('SELECT v FROM kv') do assert(v == 10) end
        f:close()
        local none, code, message = sqlite.open(bad)
        assert(none == nil and code == sqlite.CANTOPEN and type(message) == 'string')
    )"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corva::test
