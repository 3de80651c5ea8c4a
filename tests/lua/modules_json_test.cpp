/*
 * Checks the json module from Lua: decoding, encoding with its options, error messages, limits and
 * file access. Each test gets its own VM with the module in the global json. Exact output is
 * compared in C++ through Eval, while longer scripts assert on their own and only report success
 * through Run. Input with awkward bytes is handed over as a global string, so that it needs no Lua
 * quoting. The last test calls decode through the C API, because a script has no raw pointer to
 * pass.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "modules_vm.h"

namespace corva::test {
namespace {

class JsonModule : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(vm.Run("json = require 'json'")); }
    ModuleVm vm;
};

TEST_F(JsonModule, RoundTripsArraysObjectsAndNull) {
    // The null has to survive as json.null: a nil member would vanish from the table and the
    // object would come back empty.
    EXPECT_EQ(vm.Eval(R"(return json.encode(json.decode('[1,{"a":null}]')))"), R"([1,{"a":null}])");
    EXPECT_TRUE(vm.Run(R"(
        local t = json.decode('[1,{"a":null},"x",true,false,[]]')
        assert(#t == 6 and t[1] == 1 and t[3] == "x" and t[4] == true and t[5] == false)
        assert(t[2].a == json.null)
        assert(next(t[6]) == nil)
        assert(json.decode('null') == json.null)
        assert(json.decode(' 12 ') == 12)
        assert(json.decode('"\\u00e9\\n"') == "\195\169\n")
        assert(json.decode('"a\\u0000b"') == "a\0b")
    )"));
}

TEST_F(JsonModule, EncodesValues) {
    struct Case {
        const char* expr;
        const char* json;
    };
    // An unmarked empty table is an object; a mark from json.array, the metatable or decode makes
    // it an array. Keys that do not run from 1 give an object with the numbers as strings, so {[2]
    // = 'x'} becomes {"2":"x"}. A boolean key is dropped without an error. Whole numbers such as
    // 2^53 are written in full, without an exponent.
    const Case cases[] = {
        {"{}", "{}"},
        {"json.array()", "[]"},
        {"json.object()", "{}"},
        {"setmetatable({}, {__jsontype = 'array'})", "[]"},
        {"{1, 2, 3}", "[1,2,3]"},
        {"{a = 1}", R"({"a":1})"},
        {"{[2] = 'x'}", R"({"2":"x"})"},
        {"{[1.5] = 'x'}", R"({"1.5":"x"})"},
        {"json.object({10})", R"({"1":10})"},
        {"{[true] = 1}", "{}"},
        {"3", "3"},
        {"-0.5", "-0.5"},
        {"1.5", "1.5"},
        {"2^53", "9007199254740992"},
        {"-12345678901", "-12345678901"},
        {"0.1", "0.1"},
        {"'q\"\\\\\\n\\1'", R"("q\"\\\n\u0001")"},
        {"true", "true"},
        {"json.null", "null"},
        {"{json.null, 2}", "[null,2]"},
        {"json.decode('{\"a\":[]}')", R"({"a":[]})"},
        {"json.decode('[{}]')", "[{}]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vm.Eval(std::string("return json.encode(") + c.expr + ")"), c.json) << c.expr;
    }
}

TEST_F(JsonModule, EncodeOptions) {
    // Keys are sorted by their text at every level, so the number 2 comes first as "2".
    EXPECT_EQ(
        vm.Eval("return json.encode({b = 1, a = {c = 2, a = 1}, [2] = 0}, {sort_keys = true})"),
        R"({"2":0,"a":{"a":1,"c":2},"b":1})");
    // The option decides only for tables without a mark; the json.object() of the next check stays
    // an object.
    EXPECT_EQ(vm.Eval("return json.encode({x = {}}, {empty_table_as_array = true})"),
              R"({"x":[]})");
    EXPECT_EQ(vm.Eval("return json.encode({x = json.object()}, {empty_table_as_array = true})"),
              R"({"x":{}})");
    EXPECT_EQ(vm.Eval("return json.encode({a = {1}}, {pretty = true})"),
              "{\n    \"a\": [\n        1\n    ]\n}");
    // Lua knows no name for a function called through pcall, hence the '?'.
    EXPECT_EQ(vm.Eval("return select(2, pcall(json.encode, {}, 5))"),
              "bad argument #2 to '?' (table expected, got number)");
}

TEST_F(JsonModule, EncodeFailuresReturnNilAndMessage) {
    struct Case {
        const char* expr;
        const char* message;
    };
    // The 1200 nested tables are all different, so they hit the depth limit and not the check for
    // cycles.
    const Case cases[] = {
        {"print", "cannot encode a value of type 'function'"},
        {"{f = coroutine.create(print)}", "cannot encode a value of type 'thread'"},
        {"0/0", "cannot encode a non-finite number"},
        {"{1/0}", "cannot encode a non-finite number"},
        {"(function() local t = {}; t.self = t; return t end)()",
         "cannot encode a table that contains itself"},
        {"(function() local t = {}; for i = 1, 1200 do t = {t} end; return t end)()",
         "nesting deeper than 1000 levels"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vm.Eval(std::string("local s, e = json.encode(") + c.expr +
                          "); assert(s == nil); return e"),
                  c.message)
            << c.expr;
    }
}

TEST_F(JsonModule, BadJsonGivesNilAndMessage) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes: built from a plain literal, the string would end at the
    // first one and "[1]\0" would turn into valid JSON.
    const std::string inputs[] = {
        "",       "{",   "[1,]", "nul",       "\"abc",      "[1] x",      "{\"a\" 1}",
        "[1]\0"s, "\0"s, "01",   "[\"\\x\"]", "[1e999999]", "{\"a\":1,}", "[\"\xff\x00\"]"s,
    };
    for (const std::string& input : inputs) {
        vm.SetString("input", input);
        std::string message =
            vm.Eval("local v, e = json.decode(input); assert(v == nil, 'decoded'); return e");
        EXPECT_NE(message.find("offset"), std::string::npos) << input << ": " << message;
    }
    // Offsets count from zero. '[1,' ends after offset 2, so the missing value is reported at 3,
    // and the zero byte after '[1]' is at 3 as well.
    EXPECT_EQ(vm.Eval("return select(2, json.decode('[1,'))"), "Invalid value. (at offset 3)");
    EXPECT_EQ(vm.Eval("return select(2, json.decode('[1]\\0'))"),
              "unexpected NUL byte (at offset 3)");
    EXPECT_FALSE(vm.Run("json.decode({})"));
}

TEST_F(JsonModule, DeepInputStopsAtTheDepthLimit) {
    // The bracket that goes too deep is number 1001, and the offset is the one just past it. With
    // the five characters of {"a": per level it starts at 5000, which gives 5001.
    EXPECT_EQ(vm.Eval("return select(2, json.decode(string.rep('[', 200000)))"),
              "nesting deeper than 1000 levels (at offset 1001)");
    EXPECT_EQ(vm.Eval("return select(2, json.decode(string.rep('{\"a\":', 5000)))"),
              "nesting deeper than 1000 levels (at offset 5001)");
    // Exactly 1000 levels are still allowed, in both directions.
    EXPECT_TRUE(vm.Run(R"(
        local text = string.rep('[', 1000) .. string.rep(']', 1000)
        local t = assert(json.decode(text))
        assert(json.encode(t) == text)
    )"));
}

TEST_F(JsonModule, NumbersKeepTheirValue) {
    // A double cannot hold 18446744073709551615 and rounds it to 2^64. The encoder writes digits
    // that are enough to read the same double back, not its exact value.
    EXPECT_TRUE(vm.Run(R"(
        local t = json.decode('[12345678901, -3, 1.25, 1e3, 18446744073709551615, 0.1]')
        assert(t[1] == 12345678901 and t[2] == -3 and t[3] == 1.25 and t[4] == 1000)
        assert(t[5] == 2^64)
        assert(t[6] == 0.1)
        local text = json.encode(t)
        assert(text == '[12345678901,-3,1.25,1000,18446744073709553000.0,0.1]', text)
        -- A zero significand with an exponent (found by fuzzing) is plain zero.
        local z = json.decode('[0e53, 0.0e-400, -0e5]')
        assert(z[1] == 0 and z[2] == 0 and z[3] == 0)
        -- Too small rounds to zero; too big for a double is an error, not infinity.
        assert(json.decode('[1e-400, 0.000001e-330]')[1] == 0)
        local big, err = json.decode('[1e400]')
        assert(big == nil and err, 'a number too big must fail')
    )"));
}

TEST_F(JsonModule, ObjectAndArrayMarks) {
    // Both functions return the table they were given, and the later mark replaces the earlier
    // one. A table that already has a metatable keeps it, with the mark added beside __index.
    EXPECT_TRUE(vm.Run(R"(
        local t = {}
        assert(json.object(t) == t and json.encode(t) == '{}')
        assert(json.array(t) == t and json.encode(t) == '[]')
        local own = setmetatable({}, {__index = {}})
        json.array(own)
        assert(getmetatable(own).__jsontype == 'array' and getmetatable(own).__index)
        assert(json.encode(own) == '[]')
    )"));
}

TEST_F(JsonModule, LoadAndDumpFiles) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "corva_json_test";
    std::filesystem::create_directories(dir);
    std::string file = (dir / "data.json").string();
    vm.SetString("path", file);
    // The directory "missing" is not created, so loading and dumping both fail here. Load reports
    // that with nil, dump with false.
    vm.SetString("missing", (dir / "missing" / "x.json").string());
    EXPECT_TRUE(vm.Run(R"(
        assert(json.dump({a = {1, 2}}, path) == true)
        local t = assert(json.load(path))
        assert(t.a[2] == 2)
        assert(json.dump({b = 1}, path, {pretty = true}))
        assert(json.load(path).b == 1)
        local ok, e = json.dump(print, path)
        assert(ok == false and e:find('function'))
        local v, e2 = json.load(missing)
        assert(v == nil and e2:find('cannot open'))
        ok, e = json.dump({}, missing)
        assert(ok == false and e:find('cannot write'))
    )"));
    // Written with stdio because json.dump cannot produce broken JSON. The text is 10 bytes long,
    // so the error lies at its end, offset 10.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("{\"broken\":", f);
    std::fclose(f);
    EXPECT_EQ(vm.Eval("local v, e = json.load(path); return e"), "Invalid value. (at offset 10)");
    std::filesystem::remove_all(dir);
}

TEST_F(JsonModule, DecodesFromABuffer) {
    lua_State* L = vm.L();
    static const char kText[] = "[7,8]trailing";
    lua_getglobal(L, "json");
    lua_getfield(L, -1, "decode");
    lua_pushlightuserdata(L, const_cast<char*>(kText));
    // The length ends the input after "[7,8]". If decode read on, it would reject the rest as it
    // rejects "[1] x".
    lua_pushnumber(L, 5);
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tonumber(L, -1), 8);
    // Drops the module table, the result and the element in one go.
    lua_settop(L, 0);
}

}  // namespace
}  // namespace corva::test
