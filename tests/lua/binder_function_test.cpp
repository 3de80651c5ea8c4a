// Lua functions and values held from C++: delegates, equality, errors across the boundary,
// release on the main thread and behaviour after the VM closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "lua/binder.h"

namespace {

// Each fixture test drives a real VM from both sides. Lua snippets executed by Run define
// functions or pass them to bound lambdas, and C++ holds those functions as lua::Function
// delegates to compare, call and drop. The lambdas capture this, so scripts fill hooks and kept,
// which the tests then inspect. Repeated lua_gettop checks require that calls, failed ones
// included, leave the Lua stack empty. TablesAndValues works on its own VM and covers lua::Table
// and lua::Value instead.
class BinderFunction : public ::testing::Test {
  protected:
    BinderFunction() {
        engine::Log::SetConsoleOutput(false);
        lua::Module m(vm);
        m.Func("AddHook", [this](lua::Function<void(float)> f) {
            // Registration relies on delegate equality: passing the same Lua function again finds
            // the stored entry and adds nothing.
            if (std::find(hooks.begin(), hooks.end(), f) == hooks.end()) hooks.push_back(f);
        });
        m.Func("RemoveHook", [this](lua::Function<void(float)> f) {
            hooks.erase(std::remove(hooks.begin(), hooks.end(), f), hooks.end());
        });
        m.Func("Keep", [this](lua::Function<void()> f) { kept = std::move(f); });
        m.Func("CallBack", [](const lua::Function<int(int)>& f, int v) { return f(v) + 1; });
        Run(R"(
            function Add(a, b) return a + b end
            function Pair(a) return a, a * 2 end
            function Join(s, b) joined = s .. tostring(b) end
            function Fail() error("delegate failed") end
            function Text() return "text" end
        )");
    }
    void Run(std::string_view code) {
        lua::Result r = vm.DoString(code, "=test");
        // ASSERT_TRUE needs a void function, so the constructor can only use it through this
        // helper. A failure returns from Run, not from the calling test.
        ASSERT_TRUE(r.ok()) << r.Text();
    }
    template <class Sig>
    lua::Function<Sig> Global(const char* name) {
        return vm.GetGlobal<lua::Function<Sig>>(name).value();
    }
    void Collect() { lua_gc(vm.L(), LUA_GCCOLLECT, 0); }

    lua::State vm;
    // Both delegate members are declared after vm, so they are destroyed first, while the VM
    // object still exists.
    std::vector<lua::Function<void(float)>> hooks;
    lua::Function<void()> kept;
};

TEST_F(BinderFunction, DelegatesOfOneLuaFunctionCompareEqual) {
    Run(R"(
        local f = function() end
        AddHook(f)
        AddHook(f)
        AddHook(function() end)
    )");
    // Three AddHook calls leave two entries: f once, plus a separate closure with the same empty
    // body.
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_FALSE(hooks[0] == hooks[1]);
    Run("g = function() end AddHook(g)");
    EXPECT_EQ(hooks.size(), 3u);
    Run("RemoveHook(g)");
    EXPECT_EQ(hooks.size(), 2u);

    auto a = Global<void()>("Add");
    auto b = Global<void()>("Add");
    EXPECT_TRUE(a == b);
    // Hashing must agree with ==, so a and b collapse into one entry and Fail is the second.
    std::unordered_set<lua::Function<void()>> set{a, b, Global<void()>("Fail")};
    EXPECT_EQ(set.size(), 2u);
}

TEST_F(BinderFunction, CallsConvertArgumentsAndResults) {
    EXPECT_EQ(Global<int(int, int)>("Add")(2, 3), 5);
    EXPECT_EQ(Global<double(double, double)>("Add")(0.5, 0.25), 0.75);
    EXPECT_EQ((Global<std::tuple<int, int>(int)>("Pair")(4)), std::make_tuple(4, 8));
    Global<void(const std::string&, bool)>("Join")("on:", true);
    EXPECT_EQ(vm.GetGlobal<std::string>("joined"), "on:true");
    EXPECT_EQ(lua_gettop(vm.L()), 0);
}

TEST_F(BinderFunction, LuaErrorThrowsLuaErrorWithTraceback) {
    try {
        Global<void()>("Fail")();
        FAIL() << "no exception";
    } catch (const lua::Error& e) {
        EXPECT_STREQ(e.what(), "test:5: delegate failed");
        // The leading tab picks out a stack frame line of the traceback, not the message, which
        // has the same position.
        EXPECT_NE(e.traceback().find("\ttest:5:"), std::string::npos) << e.traceback();
    }
    EXPECT_EQ(lua_gettop(vm.L()), 0);
}

TEST_F(BinderFunction, WrongResultTypeThrows) {
    EXPECT_THROW(Global<int()>("Text")(), lua::Error);
    // An empty delegate throws here, while a delegate whose VM was closed returns quietly.
    EXPECT_THROW(lua::Function<void()>()(), lua::Error);
    EXPECT_EQ(lua_gettop(vm.L()), 0);
}

TEST_F(BinderFunction, LuaErrorInsideACallbackReachesTheOuterScript) {
    // In the first call 5 * 2 comes back through C++, which adds 1 to give 11. In the second, the
    // error leaves the inner Lua function, crosses the C++ lambda and reaches pcall with its
    // position added once.
    Run(R"(
        assert(CallBack(function(v) return v * 2 end, 5) == 11)
        local ok, err = pcall(CallBack, function() error("inner failure") end, 1)
        assert(not ok and err == "test:3: inner failure", err)
    )");
}

TEST_F(BinderFunction, DroppedOnAnotherThreadIsReleasedAtTick) {
    // The weak key does not keep f alive, so once this chunk ends the kept delegate is what holds
    // it.
    Run(R"(
        weak = setmetatable({}, { __mode = "k" })
        local f = function() end
        weak[f] = true
        Keep(f)
    )");
    auto alive = [this] {
        Collect();
        return vm.DoString("assert(next(weak) ~= nil)").ok();
    };
    ASSERT_TRUE(alive());
    // The last reference is dropped on the worker thread. The function must survive that and a
    // full collection until Tick runs on the main thread.
    std::thread([f = std::move(kept)]() mutable { f = {}; }).join();
    EXPECT_TRUE(alive()) << "released off the main thread";
    vm.Tick();
    EXPECT_FALSE(alive());
}

TEST_F(BinderFunction, CallOffTheMainThreadThrows) {
    auto add = Global<int(int, int)>("Add");
    bool threw = false;
    std::thread([&] {
        // The exception must be caught inside the thread, since one escaping a std::thread ends
        // the process.
        try {
            add(1, 2);
        } catch (const lua::Error&) {
            threw = true;
        }
    }).join();
    EXPECT_TRUE(threw);
}

TEST_F(BinderFunction, AfterCloseCallsDoNothingAndDropsAreHarmless) {
    auto add = Global<int(int, int)>("Add");
    auto fail = Global<void()>("Fail");
    auto copy = add;
    lua::Table t = vm.GetGlobal<lua::Table>("_G").value();
    engine::LogCapture log;
    vm.Close();
    EXPECT_EQ(add(1, 2), 0);
    EXPECT_NO_THROW(fail());
    // Two calls after Close log a single warning between them, not one each.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
    EXPECT_EQ(t.Get<int>("x"), std::nullopt);
    t.Set("x", 1);
    EXPECT_EQ(t.Length(), 0u);
    std::thread([c = std::move(copy)]() mutable { c = {}; }).join();
    vm.Tick();
}

TEST_F(BinderFunction, CppExceptionBecomesLuaErrorAfterDestructorsRan) {
    struct Flag {
        bool* set;
        ~Flag() { *set = true; }
    };
    bool destroyed = false;
    lua::Module m(vm);
    m.Func("Explode", [&destroyed](int) {
        // Flag stands for a local with a destructor: it must be destroyed by C++ unwinding before
        // the exception is turned into a Lua error.
        Flag f{&destroyed};
        throw std::runtime_error("exploded");
    });
    Run(R"(
        local ok, err = pcall(function() Explode(1) end)
        assert(not ok and err == "test:2: exploded", err)
    )");
    EXPECT_TRUE(destroyed);
}

TEST(BinderValue, TablesAndValues) {
    lua::State vm;
    lua_State* L = vm.L();
    lua::Table t = lua::Table::New(L);
    t.Set(1, "one");
    t.Set(2, "two");
    t.Set("k", 3.5);
    EXPECT_EQ(t.Length(), 2u);
    EXPECT_EQ(t.Get<std::string>(2), "two");
    EXPECT_EQ(t.Get<double>("k"), 3.5);
    EXPECT_EQ(t.Get<int>("missing"), std::nullopt);
    int entries = 0;
    t.ForEach([&entries](const lua::Value&, const lua::Value&) { ++entries; });
    // ForEach visits "k" as well as 1 and 2, while Length above counts just the array part.
    EXPECT_EQ(entries, 3);

    vm.SetGlobal("t", t);
    EXPECT_TRUE(vm.DoString("assert(t[1] == 'one' and t.k == 3.5)").ok());
    EXPECT_TRUE(vm.GetGlobal<lua::Table>("t").value() == t);
    EXPECT_TRUE(lua::Value::Make(L, 5) == lua::Value::Make(L, 5));
    // Equality does not convert between types: the number 5 and the string "5" differ.
    EXPECT_FALSE(lua::Value::Make(L, 5) == lua::Value::Make(L, "5"));
    EXPECT_EQ(lua::Value::Make(L, "s").Type(), LUA_TSTRING);
    EXPECT_TRUE(lua::Value().IsNil());
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
