// The json module against Debian's lua-cjson on the same ~10 KB document:
// decode of the text and encode of the decoded tables, side by side.

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "lua/modules/modules.h"

namespace {

// One Lua state, built on first use by SharedVm and kept until exit, serves all four benchmarks.
// Its setup script builds the doc table and encodes it with json into text; Run then looks up a
// module function and its argument by global name and times repeated calls. Both modules therefore
// work on the same input.
constexpr const char* kCjsonDir = "/usr/lib/x86_64-linux-gnu/lua/5.1/";

// A save-game-like document: units with stats, tags, positions and flags.
constexpr const char* kSetup = R"(
    json = require 'json'
    local ok, c = pcall(require, 'cjson')
    cjson = ok and c or nil
    local units = {}
    for i = 1, 58 do
        units[i] = {
            id = 1000 + i, name = 'unit_' .. i, level = i % 30 + 1, hp = 120.5 + i,
            alive = i % 3 ~= 0, pos = {x = i * 1.25, y = -i * 0.5, z = 0},
            tags = {'infantry', 'tier' .. (i % 4), 'squad' .. (i % 7)},
            stats = {atk = 10 + i, def = 5 + i % 9, spd = 1.5, crit = 0.05 * (i % 5)},
        }
    end
    doc = {version = 3, player = {name = 'Commander "Ada"', gold = 123456789, gems = 42},
           units = units, log = {'start', 'battle', 'retreat\nregroup'}}
    text = json.encode(doc)
)";

struct Vm {
    Vm() : L(luaL_newstate()) {
        luaL_openlibs(L);
        lua::RegisterBuiltinModules(L);
        lua_getglobal(L, "package");
        // Replaces the C module search path rather than extending it, so require 'cjson' looks for
        // cjson.so in kCjsonDir only. It has to be set before kSetup runs, because the script does
        // the require.
        lua_pushstring(L, (std::string(kCjsonDir) + "?.so").c_str());
        lua_setfield(L, -2, "cpath");
        lua_pop(L, 1);
        if (luaL_dostring(L, kSetup) != 0) {
            std::fprintf(stderr, "bench setup failed: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    ~Vm() { lua_close(L); }
    // The setup script leaves the global nil when its protected require fails, so a table here
    // means the module loaded.
    bool HasCjson() {
        lua_getglobal(L, "cjson");
        bool has = lua_istable(L, -1);
        lua_pop(L, 1);
        return has;
    }
    size_t TextSize() {
        lua_getglobal(L, "text");
        size_t n = lua_objlen(L, -1);
        lua_pop(L, 1);
        return n;
    }
    lua_State* L;
};

Vm& SharedVm() {
    static Vm vm;
    return vm;
}

// Calls module.fn(global) once per iteration.
void Run(benchmark::State& state, const char* module, const char* fn, const char* arg) {
    Vm& vm = SharedVm();
    lua_State* L = vm.L;
    // Checked before anything is pushed: lua_getfield on a nil module would raise an error outside
    // any protected call.
    if (std::string(module) == "cjson" && !vm.HasCjson()) {
        state.SkipWithError("lua-cjson not installed");
        return;
    }
    lua_getglobal(L, module);
    lua_getfield(L, -1, fn);
    lua_getglobal(L, arg);
    // On an empty stack the three pushes make the top 3, so f is 2: the function sits at 2 and its
    // argument at 3.
    int f = lua_gettop(L) - 1;
    for (auto _ : state) {
        // lua_call consumes the function and argument, so each iteration pushes copies and keeps
        // the originals for the next one.
        lua_pushvalue(L, f);
        lua_pushvalue(L, f + 1);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    // Clears the shared state's stack for the next benchmark.
    lua_settop(L, 0);
    // Encoding is also credited with the size of text, which gives both encoders the same byte
    // count per call.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vm.TextSize()));
    state.counters["doc_bytes"] = static_cast<double>(vm.TextSize());
}

void BM_JsonDecode(benchmark::State& state) {
    Run(state, "json", "decode", "text");
}
void BM_CjsonDecode(benchmark::State& state) {
    Run(state, "cjson", "decode", "text");
}
void BM_JsonEncode(benchmark::State& state) {
    Run(state, "json", "encode", "doc");
}
void BM_CjsonEncode(benchmark::State& state) {
    Run(state, "cjson", "encode", "doc");
}

BENCHMARK(BM_JsonDecode);
BENCHMARK(BM_CjsonDecode);
BENCHMARK(BM_JsonEncode);
BENCHMARK(BM_CjsonEncode);

}  // namespace
