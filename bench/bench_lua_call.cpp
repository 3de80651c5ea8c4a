// Calls across the Lua boundary: C++ into Lua (by name, through a typed delegate, raw
// lua_pcall as the anchor) and Lua into C++ (a bound method and a bound static function side
// by side with raw lua_CFunctions doing the same work), plus the object cache and the
// housekeeping tick.

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/scene/object.h"
#include "lua/binder.h"

namespace {

// Each benchmark here builds its own Fixture, which exposes one Counter twice, through the binder
// as bound and as a hand-made userdata as raw, and defines Lua functions that loop over them.
// RunLoop fetches such a function by name and calls it with kLoop, so one entry into Lua is spread
// over 1000 calls back into C++. The CppToLua benchmarks time the entry itself, reaching the empty
// Game.Update by three routes.
struct Counter {
    int value = 3;
    int Get() const { return value; }
    static double Add(double a, double b) { return a + b; }
};

class Probe : public engine::Object {
  public:
    using Object::Object;
};

// Static storage gives every TheProbe call the same address to push, which is what makes the
// pushes in PushCached repeats of one object.
Probe gProbe("probe");
Probe* TheProbe() {
    return &gProbe;
}

// The raw baseline: a full userdata holding a pointer, checked with luaL_checkudata.
constexpr const char* kRawMeta = "bench.RawCounter";

// The userdata block stores a Counter*, so the checked block address is a Counter** and is
// dereferenced once. A first argument without the kRawMeta metatable raises a Lua error instead of
// returning.
int RawGet(lua_State* L) {
    auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, kRawMeta));
    lua_pushnumber(L, c->Get());
    return 1;
}

int RawAdd(lua_State* L) {
    lua_pushnumber(L, Counter::Add(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

struct Fixture {
    lua::State vm;
    // The raw userdata keeps this member's address, so the fixture must stay in place while its
    // scripts run.
    Counter counter;

    Fixture() {
        lua::Module m(vm);
        lua::Class<Counter>(m, "Counter")
            .Method("Get", &Counter::Get)
            .Property("value", &Counter::Get)
            .Static("Add", &Counter::Add);
        lua::Class<Probe>(m, "Probe");
        m.Func("TheProbe", &TheProbe);
        vm.SetGlobal("bound", &counter);

        lua_State* L = vm.L();
        auto** box = static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*)));
        *box = &counter;
        // Registers the metatable under the name that luaL_checkudata compares against in RawGet,
        // and leaves it on the stack above the userdata.
        luaL_newmetatable(L, kRawMeta);
        lua_newtable(L);
        lua_pushcfunction(L, RawGet);
        lua_setfield(L, -2, "Get");
        // The method table itself becomes __index, so o:Get() finds RawGet by a plain table
        // lookup. This pops the method table and leaves the metatable on top for lua_setmetatable.
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "raw");
        lua_newtable(L);
        lua_pushcfunction(L, RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setglobal(L, "Raw");

        // The loops hold the object or function in a local, which keeps global lookups out of the
        // per-call cost; PushCached is the exception and looks up TheProbe on every pass. With
        // value 3, BoundMethod(1000) returns 3000.
        lua::Result r = vm.DoString(R"(
            Game = { Update = function(dt, udt) end }
            function BoundMethod(n) local o, s = bound, 0 for i = 1, n do s = s + o:Get() end return s end
            function RawMethod(n) local o, s = raw, 0 for i = 1, n do s = s + o:Get() end return s end
            function BoundStatic(n) local f, s = Counter.Add, 0 for i = 1, n do s = f(s, 1) end return s end
            function RawStatic(n) local f, s = Raw.Add, 0 for i = 1, n do s = f(s, 1) end return s end
            function BoundProperty(n) local o, s = bound, 0 for i = 1, n do s = s + o.value end return s end
            function PushCached(n) local p for i = 1, n do p = TheProbe() end return p end
        )",
                                    "=bench");
        if (!r.ok()) throw lua::Error(r.Text());
    }
};

constexpr int kLoop = 1000;

void RunLoop(benchmark::State& state, const char* fn) {
    Fixture f;
    // Looked up once before timing starts, so only calls through the typed function are measured.
    auto loop = f.vm.GetGlobal<lua::Function<double(int)>>(fn).value();
    for (auto _ : state) benchmark::DoNotOptimize(loop(kLoop));
    state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_LuaToCpp_BoundMethod(benchmark::State& state) {
    RunLoop(state, "BoundMethod");
}
void BM_LuaToCpp_RawMethod(benchmark::State& state) {
    RunLoop(state, "RawMethod");
}
void BM_LuaToCpp_BoundStatic(benchmark::State& state) {
    RunLoop(state, "BoundStatic");
}
void BM_LuaToCpp_RawStatic(benchmark::State& state) {
    RunLoop(state, "RawStatic");
}
void BM_LuaToCpp_BoundProperty(benchmark::State& state) {
    RunLoop(state, "BoundProperty");
}

void BM_LuaToCpp_PushCachedObject(benchmark::State& state) {
    Fixture f;
    auto loop = f.vm.GetGlobal<lua::Function<void(int)>>("PushCached").value();
    for (auto _ : state) loop(kLoop);
    state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_CppToLua_CallByName(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.vm.Call("Game.Update", 0.016f, 0.016f));
}

void BM_CppToLua_Delegate(benchmark::State& state) {
    Fixture f;
    // Resolved once here, whereas BM_CppToLua_CallByName passes the dotted name on every
    // iteration.
    auto update = f.vm.Lookup<lua::Function<void(float, float)>>("Game.Update").value();
    for (auto _ : state) update(0.016f, 0.016f);
}

void BM_CppToLua_RawPcall(benchmark::State& state) {
    Fixture f;
    lua_State* L = f.vm.L();
    for (auto _ : state) {
        lua_getfield(L, LUA_GLOBALSINDEX, "Game");
        lua_getfield(L, -1, "Update");
        lua_pushnumber(L, 0.016f);
        lua_pushnumber(L, 0.016f);
        lua_pcall(L, 2, 0, 0);
        // lua_pcall consumes the function and both arguments, so only Game is left to pop; without
        // this the stack would grow by one slot per iteration.
        lua_pop(L, 1);
    }
}

// Housekeeping with a number of references dropped since the last tick.
void BM_Tick(benchmark::State& state) {
    Fixture f;
    const int dropped = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<lua::Value> refs;
        refs.reserve(dropped);
        for (int i = 0; i < dropped; ++i) refs.push_back(lua::Value::Make(f.vm.L(), i));
        // The references are dropped while timing is paused, leaving their cleanup work for the
        // timed Tick.
        refs.clear();
        state.ResumeTiming();
        f.vm.Tick();
    }
    state.SetItemsProcessed(state.iterations() * dropped);
}

BENCHMARK(BM_LuaToCpp_BoundMethod);
BENCHMARK(BM_LuaToCpp_RawMethod);
BENCHMARK(BM_LuaToCpp_BoundStatic);
BENCHMARK(BM_LuaToCpp_RawStatic);
BENCHMARK(BM_LuaToCpp_BoundProperty);
BENCHMARK(BM_LuaToCpp_PushCachedObject);
BENCHMARK(BM_CppToLua_CallByName);
BENCHMARK(BM_CppToLua_Delegate);
BENCHMARK(BM_CppToLua_RawPcall);
BENCHMARK(BM_Tick)->Arg(0)->Arg(100)->Arg(10000);

}  // namespace
