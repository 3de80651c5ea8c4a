// Scripts come with downloaded content: what a hostile or careless one can no longer do in a
// real VM (run commands, load native code or bytecode, crash the process by recursing
// through C functions).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lua/binder.h"
#include "lua/state.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(HostileScript, CommandsAndNativeLoadersAreGone) {
    lua::State vm;
    lua::Result r = vm.DoString(R"(
        assert(os.execute == nil, "os.execute")
        assert(io.popen == nil, "io.popen")
        assert(package.loadlib == nil, "package.loadlib")
        assert(#package.loaders == 2, #package.loaders)
        -- Still there: files through io, and ffi.
        assert(type(io.open) == "function" and type(require("ffi").load) == "function")
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

// What a script puts in package.path or package.cpath is never loaded: neither a bytecode
// file found through the path nor a native library found through the native path.
TEST(HostileScript, RequireIgnoresTheSearchPathsScriptsSet) {
    const fs::path dir = fs::temp_directory_path() / ("corva_hostile_" + std::to_string(getpid()));
    fs::create_directories(dir);
    lua::State vm;
    ASSERT_TRUE(vm.DoString("dumped = string.dump(function() return 'bytecode ran' end)").ok());
    std::ofstream(dir / "sneaky.lua", std::ios::binary)
        << vm.GetGlobal<std::string>("dumped").value();
    // Not a real library: a native searcher would try to open it and report that.
    std::ofstream(dir / "native.so") << "not a library";
    vm.SetGlobal("dir", dir.string());
    lua::Result r = vm.DoString(R"(
        package.path = dir .. "/?.lua"
        package.cpath = dir .. "/?.so"
        local ok, err = pcall(require, "sneaky")
        assert(not ok and err:find("module 'sneaky' not found"), tostring(err))
        ok, err = pcall(require, "native")
        assert(not ok and err:find("module 'native' not found"), tostring(err))
        assert(not err:find("native.so"), err)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
    fs::remove_all(dir);
}

// Recursion through C functions ends in a Lua error, not a crash; the VM stays usable.
TEST(HostileScript, RecursionThroughCFunctionsEndsInCStackOverflow) {
    const char* cases[] = {
        R"(local function h(s) return (string.gsub(s, ".", h)) end return pcall(h, "ab"))",
        R"(local co co = function() return coroutine.wrap(co)() end return pcall(co))",
        R"(local function r()
             local ok, e = coroutine.resume(coroutine.create(r))
             if not ok then error(e, 0) end
           end
           return pcall(r))",
        R"(local function s() table.sort({3, 2, 1}, function(a, b) s() return a < b end) end
           return pcall(s))",
    };
    for (const char* code : cases) {
        lua::State vm;
        vm.SetGlobal("code", std::string(code));
        lua::Result r = vm.DoString(R"(
            local ok, err = assert(loadstring(code))()
            last = tostring(err)
            assert(not ok, "no error")
        )");
        EXPECT_TRUE(r.ok()) << code << "\n" << r.Text();
        const std::string last = vm.GetGlobal<std::string>("last").value_or("");
        EXPECT_TRUE(Contains(last, "stack overflow")) << code << "\n" << last;
        EXPECT_TRUE(vm.DoString("assert(string.gsub('ab', 'a', 'c') == 'cb')").ok()) << code;
    }
}

// The same through a bound function that calls its Lua callback: the binder's call into Lua
// checks the C stack too.
TEST(HostileScript, RecursionThroughABoundCallbackEndsInCStackOverflow) {
    lua::State vm;
    lua::Module m(vm);
    m.Func("CallBack", [](const lua::Function<int(int)>& f, int v) { return f(v) + 1; });
    lua::Result r = vm.DoString(R"(
        local function again(v) return CallBack(again, v) end
        local ok, err = pcall(again, 1)
        assert(not ok and tostring(err):find("C stack overflow"), tostring(err))
        assert(CallBack(function(v) return v * 2 end, 5) == 11)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

}  // namespace
