// The VM wrapper: chunks, errors, module loading, calls by name and closing.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "lua/searcher.h"
#include "lua/state.h"

namespace {

// These tests use lua::State as a host program would: running chunks, supplying module source
// through a searcher and calling Lua functions by dotted name. Failures normally come back as a
// status, an error and a traceback in the result, and the tests match the message text closely.
// ModulePath is checked on its own as a name-to-path mapping, then FolderSearcher loads real
// fixture files through require. The BinderCall fixture prepares globals with overlapping dotted
// names for the lookup, conversion and closing tests.
const std::string kFixtures = std::string(CORVA_FIXTURES) + "/lua/binder";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(BinderState, RuntimeErrorHasMessageAndTraceback) {
    lua::State vm;
    lua::Result r = vm.DoString("local function f() local x = nil; return x.y end\nf()", "=chunk");
    ASSERT_EQ(r.status, lua::CallStatus::Error);
    EXPECT_EQ(r.error, "chunk:1: attempt to index local 'x' (a nil value)");
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(r.traceback.rfind("stack traceback:", 0), 0u) << r.traceback;
    EXPECT_TRUE(Contains(r.traceback, "chunk:2: in main chunk")) << r.traceback;
    EXPECT_TRUE(Contains(r.Text(), r.error + "\nstack traceback:"));
}

TEST(BinderState, ChunkNameIsUsedAsGiven) {
    lua::State vm;
    // Lua displays a plain chunk name as [string "..."], while a leading @ marks a file name and =
    // marks literal text. DoString must pass the name through without adding a prefix; the syntax
    // error below follows the same rule.
    EXPECT_EQ(vm.DoString("error('x')", "chunk").error, "[string \"chunk\"]:1: x");
    EXPECT_EQ(vm.DoString("error('x')", "@scripts/a.lua").error, "scripts/a.lua:1: x");
    EXPECT_TRUE(Contains(vm.DoString("x = = 1", "chunk").error, "[string \"chunk\"]:1:"));
}

TEST(BinderState, NonStringErrorObjectsAreDescribed) {
    lua::State vm;
    EXPECT_EQ(vm.DoString("error({})", "=t").error, "(error object is a table value)");
    // An error object with __tostring supplies its own message; the plain table above has none and
    // is described by its type.
    EXPECT_EQ(
        vm.DoString("error(setmetatable({}, {__tostring = function() return 'custom' end}))", "=t")
            .error,
        "custom");
}

TEST(BinderState, BytecodeIsRefusedEverywhere) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "corva_binder_bytecode.luac";
    lua::State::Options options;
    options.searcher = [](std::string_view) -> std::optional<lua::ModuleSource> {
        return std::nullopt;
    };
    lua::State vm(std::move(options));
    // Dumping a function inside the VM yields bytecode that matches the running Lua library, so a
    // refusal comes from the load mode and not from a foreign format.
    ASSERT_TRUE(vm.DoString("dumped = string.dump(function() return 1 end)").ok());
    const std::string dumped = vm.GetGlobal<std::string>("dumped").value();
    // The temporary stream closes at the end of the statement, so the file is complete before
    // loadfile and dofile open it.
    std::ofstream(file, std::ios::binary) << dumped;
    vm.SetGlobal("path", file.string());

    EXPECT_TRUE(Contains(vm.DoString(dumped).error, "wrong mode"));
    // Asking for mode "b" explicitly must not bring bytecode back. dofile raises instead of
    // returning nil and a message, hence the pcall, and the last assert shows that source text
    // still loads.
    lua::Result r = vm.DoString(R"(
        local f, e = load(dumped)
        assert(f == nil and e:find("wrong mode"))
        f, e = load(dumped, "x", "b")
        assert(f == nil and e:find("wrong mode"))
        f, e = loadstring(dumped)
        assert(f == nil and e:find("wrong mode"))
        f, e = loadfile(path)
        assert(f == nil and e:find("wrong mode"))
        assert(not pcall(dofile, path))
        assert(loadstring("return 1")() == 1)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();

    // This replaces the searcher from Options, which found nothing, so that require is handed
    // bytecode as module source.
    vm.SetSearcher([&dumped](std::string_view) {
        return std::optional<lua::ModuleSource>(lua::ModuleSource{dumped, "=dumped"});
    });
    EXPECT_TRUE(Contains(vm.DoString("require('anything')").error, "wrong mode"));
    std::filesystem::remove(file);
}

TEST(BinderState, StandardPathsAreEmptySoNoStrayFileLoads) {
    // Lua's usual package.path includes the current directory, so this file would be found if the
    // standard paths were left in place.
    const std::filesystem::path stray = std::filesystem::current_path() / "corva_binder_stray.lua";
    std::ofstream(stray) << "return 'stray'";
    lua::State vm;
    lua::Result r = vm.DoString(R"(
        assert(package.path == "" and package.cpath == "")
        local ok, err = pcall(require, "corva_binder_stray")
        assert(not ok and err:find("module 'corva_binder_stray' not found"), err)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
    std::filesystem::remove(stray);
}

TEST(BinderState, SearcherRunsAfterPreloadAndBeforeStandardSearchers) {
    // Records each name the searcher is asked for, which shows what was resolved before reaching
    // it.
    std::vector<std::string> asked;
    lua::State::Options options;
    options.searcher = [&asked](std::string_view name) -> std::optional<lua::ModuleSource> {
        asked.emplace_back(name);
        // require passes the module name to the loaded chunk, so "return ..." makes
        // require("found") return "found".
        if (name == "found") return lua::ModuleSource{"return ...", "@found.lua"};
        // The unclosed table is a syntax error, so the searcher succeeds and the failure comes
        // from compiling its source.
        if (name == "bad") return lua::ModuleSource{"return {", "@bad.lua"};
        return std::nullopt;
    };
    lua::State vm(std::move(options));
    // With two entries in package.loaders, just preload and the custom searcher remain, and an
    // unknown name fails with the searcher's own message.
    lua::Result r = vm.DoString(R"(
        package.preload.pre = function() return "preloaded" end
        assert(require("pre") == "preloaded")
        assert(require("found") == "found")
        assert(#package.loaders == 2)
        local ok, err = pcall(require, "bad")
        assert(not ok and err:find("error loading module 'bad' from '@bad.lua'"), err)
        ok, err = pcall(require, "missing")
        assert(not ok and err:find("no module 'missing' in the script folder"), err)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
    // "pre" is absent because package.preload answered first; the other names arrive once each, in
    // call order.
    EXPECT_EQ(asked, (std::vector<std::string>{"found", "bad", "missing"}));
}

TEST(BinderState, SearcherExceptionBecomesRequireError) {
    lua::State::Options options;
    options.searcher = [](std::string_view) -> std::optional<lua::ModuleSource> {
        // A C++ exception must not travel through Lua's C frames, so it has to arrive as an
        // ordinary require error carrying its text.
        throw std::runtime_error("disk on fire");
    };
    lua::State vm(std::move(options));
    EXPECT_TRUE(
        Contains(vm.DoString("require('x')").error, "error searching module 'x': disk on fire"));
}

TEST(BinderState, BuiltinModulesArePreloadedInOrderUnopened) {
    lua::State vm;
    // The check looks for a loader function under each name and never calls require, so no loader
    // is run here.
    lua::Result r = vm.DoString(R"(
        for _, name in ipairs({"lpeg", "ffi", "crypt", "hash", "sqlite", "pb", "serial", "json"}) do
          assert(type(package.preload[name]) == "function", name)
        end
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

TEST(ModulePath, MapsNamesToFilesAndRefusesEscapes) {
    // Dots and slashes both separate folders, so "a.b" and "a/b" give a/b.lua. An empty segment is
    // refused, which covers a leading, trailing or doubled separator, and so are backslashes and
    // an embedded zero. The explicit length 3 keeps that zero in the string; without it the name
    // would be cut to the valid "a".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"a", "a.lua"},           {"a.b", "a/b.lua"},     {"a/b", "a/b.lua"},
        {"A.B.C", "A/B/C.lua"},   {"..", std::nullopt},   {"../x", std::nullopt},
        {"a/../b", std::nullopt}, {"a..b", std::nullopt}, {"/etc/passwd", std::nullopt},
        {"", std::nullopt},       {".x", std::nullopt},   {"a.", std::nullopt},
        {"a\\b", std::nullopt},   {"a//b", std::nullopt}, {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(lua::ModulePath(name), expected) << name;
    }
}

TEST(FolderSearcher, LoadsModulesBelowItsFolderOnly) {
    lua::State::Options options;
    options.searcher = lua::FolderSearcher(kFixtures);
    lua::State vm(std::move(options));
    // The "../binder/mods/greet" name points back to a file that exists, since the folder itself
    // is lua/binder. Its failure therefore comes from the form of the name and not from a missing
    // file.
    lua::Result r = vm.DoString(R"(
        assert(require("mods.greet").hello("x") == "hello x")
        assert(require("mods/sub/deep").depth == 2)
        local ok, err = pcall(require, "../binder/mods/greet")
        assert(not ok and err:find("not found"), err)
        ok, err = pcall(require, "mods.broken")
        assert(not ok and err:find("mods/broken.lua:2:"), err)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

class BinderCall : public ::testing::Test {
  protected:
    BinderCall() {
        engine::Log::SetConsoleOutput(false);
        lua::Result r = vm.DoString(R"(
            fprint = function(x) return "g" .. x end
            T = { f = function(x) return "t" .. x end }
            _G["A.B"] = { C = function(x) return "ab" .. x end }
            A = { B = { C = function() return "nested" end } }
            _G[".x"] = function(x) return "dot" .. x end
            N = { v = 5 }
            function Boom() error("boom") end
            function Many() return 1, "two", true end
            function Text() return "text" end
        )",
                                    "=test");
        EXPECT_TRUE(r.ok()) << r.Text();
    }
    lua::State vm;
};

TEST_F(BinderCall, LooksNamesUpSplitAtTheLastDotOneLevel) {
    // "A.B.C" splits into the global "A.B" and the field C, giving "ab1"; walking the nested
    // tables would give "nested". ".x" has nothing before its dot and is looked up as a whole
    // global name. "N.v" holds 5 and "N" a table, so neither can be called and both count as
    // NotFound.
    const std::vector<std::tuple<std::string, lua::CallStatus, std::string>> cases = {
        {"fprint", lua::CallStatus::Ok, "g1"},        {"T.f", lua::CallStatus::Ok, "t1"},
        {"A.B.C", lua::CallStatus::Ok, "ab1"},        {".x", lua::CallStatus::Ok, "dot1"},
        {"Missing.f", lua::CallStatus::NotFound, ""}, {"T.missing", lua::CallStatus::NotFound, ""},
        {"N.v", lua::CallStatus::NotFound, ""},       {"nothing", lua::CallStatus::NotFound, ""},
        {"N", lua::CallStatus::NotFound, ""},
    };
    for (const auto& [name, status, result] : cases) {
        lua::CallResult<std::string> r = vm.Call<std::string>(name, 1);
        EXPECT_EQ(r.status, status) << name << ": " << r.Text();
        if (status == lua::CallStatus::Ok) {
            EXPECT_EQ(r.value, result) << name;
        }
    }
}

TEST_F(BinderCall, StrictGlobalsDoNotTurnLookupsIntoErrors) {
    // This __index raises for any absent global. A lookup that let it through would report Error
    // for "Missing.f" instead of NotFound.
    ASSERT_TRUE(vm.DoString(R"(
        setmetatable(_G, { __index = function(_, k) error("undefined global " .. k) end })
    )")
                    .ok());
    EXPECT_EQ(vm.Call("Missing.f").status, lua::CallStatus::NotFound);
    EXPECT_EQ(vm.Call<std::string>("fprint", 2).value, "g2");
}

TEST_F(BinderCall, LuaErrorIsCaughtAtTheBoundary) {
    lua::CallResult<void> r = vm.Call("Boom");
    EXPECT_EQ(r.status, lua::CallStatus::Error);
    EXPECT_EQ(r.error, "test:8: boom");
    // The traceback still shows the frames of error and Boom, so it must be taken before the stack
    // unwinds.
    EXPECT_TRUE(Contains(r.traceback, "[C]: in function 'error'\n\ttest:8:")) << r.traceback;
    EXPECT_THROW(r.ThrowIfError(), lua::Error);
    EXPECT_EQ(lua_gettop(vm.L()), 0);
}

TEST_F(BinderCall, ResultsConvertOrReportWhyNot) {
    auto many = vm.Call<std::tuple<int, std::string, bool>>("Many");
    ASSERT_TRUE(many.ok()) << many.Text();
    EXPECT_EQ(*many.value, std::make_tuple(1, std::string("two"), true));
    // lua::Values keeps all the results without fixing their number or types; its index counts
    // from 0, so [1] is "two".
    auto all = vm.Call<lua::Values>("Many");
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.value->size(), 3u);
    EXPECT_EQ((*all.value)[1].As<std::string>(), "two");
    // The Lua function itself succeeds; the failed conversion of its result is what sets the Error
    // status.
    auto wrong = vm.Call<int>("Text");
    EXPECT_EQ(wrong.status, lua::CallStatus::Error);
    EXPECT_EQ(wrong.error, "bad result from Lua function (number expected, got string)");
    EXPECT_EQ(lua_gettop(vm.L()), 0);
}

TEST_F(BinderCall, GlobalsAndLookups) {
    vm.SetGlobal("answer", 42);
    EXPECT_EQ(vm.GetGlobal<int>("answer"), 42);
    vm.SetGlobal("word", "text");
    // A value of the wrong type and a missing global both read as nullopt, so callers can't tell
    // them apart here.
    EXPECT_EQ(vm.GetGlobal<int>("word"), std::nullopt);
    EXPECT_EQ(vm.GetGlobal<int>("missing"), std::nullopt);
    // Lookup reads plain values by dotted name, unlike Call, which reports NotFound for this same
    // entry. "A.B.C" below finds a function, which does not convert to int.
    EXPECT_EQ(vm.Lookup<int>("N.v"), 5);
    EXPECT_EQ(vm.Lookup<int>("A.B.C"), std::nullopt);
    EXPECT_EQ(lua_gettop(vm.L()), 0);
}

TEST_F(BinderCall, RequireTakesTheNameAsAValue) {
    // The quote and parenthesis would end a require call built as source text, and os.exit would
    // then stop the test program. Finding the whole string in the error shows it was handled
    // purely as a name.
    lua::CallResult<lua::Value> r = vm.Require("x') os.exit(3) --");
    EXPECT_EQ(r.status, lua::CallStatus::Error);
    EXPECT_TRUE(Contains(r.error, "module 'x') os.exit(3) --' not found")) << r.error;
}

TEST_F(BinderCall, ProtectCatchesLuaAndCppErrors) {
    lua::Result r = vm.Protect([](lua_State* L) { luaL_error(L, "api failure %d", 7); });
    EXPECT_TRUE(Contains(r.error, "api failure 7")) << r.error;
    r = vm.Protect([](lua_State*) { throw std::runtime_error("cpp failure"); });
    EXPECT_EQ(r.error, "cpp failure");
    // The callback leaves a number on the stack and still succeeds; the zero stack top below shows
    // that Protect drops leftovers.
    EXPECT_TRUE(vm.Protect([](lua_State* L) { lua_pushnumber(L, 1); }).ok());
    EXPECT_EQ(lua_gettop(vm.L()), 0);
}

TEST_F(BinderCall, CloseIsIdempotentAndLaterUseIsHarmless) {
    // A second Close must do nothing. Afterwards L() is null, so each entry point has to check for
    // a closed VM before touching Lua: calls report Closed, reads give nullopt, and SetGlobal and
    // Tick simply return.
    vm.Close();
    vm.Close();
    EXPECT_TRUE(vm.closed());
    EXPECT_EQ(vm.L(), nullptr);
    EXPECT_EQ(vm.DoString("x = 1").status, lua::CallStatus::Closed);
    EXPECT_EQ(vm.Call<int>("fprint", 1).status, lua::CallStatus::Closed);
    EXPECT_EQ(vm.GetGlobal<int>("x"), std::nullopt);
    vm.SetGlobal("x", 1);
    vm.Tick();
    EXPECT_EQ(vm.MemoryBytes(), 0u);
}

}  // namespace
