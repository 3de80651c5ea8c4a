// Value classes stored inside their userdata, and overloaded metamethods.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "lua/binder.h"

namespace {

// These tests show what happens when Lua holds C++ values directly in userdata. The fixture binds
// Vec2 and Counted as Inline, and Holder as an ordinary class containing a Vec2, so scripts can
// tell a copied value from a shared one. Checks written as Lua asserts surface through the result
// of Run, while the counter in Counted lets C++ see destruction by the collector and by Close.
struct Vec2 {
    float x = 0;
    float y = 0;
    Vec2 Scaled(float s) const { return {x * s, y * s}; }
};

// Counts live copies, so a test sees that collection destroys values in place.
struct Counted {
    static inline int sLive = 0;
    int v = 0;
    Counted() { ++sLive; }
    explicit Counted(int n) : v(n) { ++sLive; }
    // Declaring the copy constructor suppresses the implicit move, so moves are counted here too
    // and the total stays balanced with the destructor.
    Counted(const Counted& o) : v(o.v) { ++sLive; }
    ~Counted() { --sLive; }
};

// Ref and Ptr both expose the member itself, so a script that changes their result can show
// whether it received a copy.
struct Holder {
    Vec2 at{1, 2};
    const Vec2& Ref() const { return at; }
    Vec2* Ptr() { return &at; }
};

class BinderValueTest : public ::testing::Test {
  protected:
    BinderValueTest() {
        engine::Log::SetConsoleOutput(false);
        lua::Module m(vm);
        // The three __mul entries form one overload set, chosen by operand types. The number needs
        // its own left-hand version because Lua passes operands in written order.
        lua::Class<Vec2>(m, "Vec2")
            .Inline()
            .Ctor([](float x, float y) {
                return Vec2{x, y};
            })
            .Field("x", &Vec2::x)
            .Field("y", &Vec2::y)
            .Method("Scaled", &Vec2::Scaled)
            .Meta("__add",
                  [](const Vec2& a, const Vec2& b) {
                      return Vec2{a.x + b.x, a.y + b.y};
                  })
            .Meta("__mul", [](const Vec2& a, float s) { return a.Scaled(s); })
            .Meta("__mul", [](float s, const Vec2& a) { return a.Scaled(s); })
            .Meta("__mul",
                  [](const Vec2& a, const Vec2& b) {
                      return Vec2{a.x * b.x, a.y * b.y};
                  })
            .Meta("__eq", [](const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; });
        lua::Class<Counted>(m, "Counted").Inline().Ctor([](int n) { return Counted(n); });
        lua::Class<Holder>(m, "Holder")
            .Ctor<>()
            .Method("Ref", &Holder::Ref)
            .Method("Ptr", &Holder::Ptr)
            .Property(
                "at", [](const Holder& h) { return h.at; },
                [](Holder& h, const Vec2& v) { h.at = v; });
        // Each function would return true if it received a pointer, so the errors the scripts
        // expect must come from converting the argument, before the body runs.
        m.Func("TakeOwned", [](std::unique_ptr<Vec2> v) { return v != nullptr; });
        m.Func("TakeShared", [](std::shared_ptr<Vec2> v) { return v != nullptr; });
    }
    lua::Result Run(std::string_view code) { return vm.DoString(code, "=test"); }

    lua::State vm;
};

TEST_F(BinderValueTest, ValuesAreCopiesWithTheirOwnEquality) {
    // b = a shares one userdata, while reading h.at makes a new one. Setting p.x to 9 therefore
    // leaves the holder at 1 until p is assigned back. Writing 5 through the result of Ptr also
    // changes just a copy, so h.at.y stays 2.
    lua::Result r = Run(R"(
        local a = Vec2(1, 2)
        local b = a
        local c = Vec2(1, 2)
        assert(a == c and rawequal(a, c) == false)    -- equal values, two userdata
        local h = Holder()
        local p = h.at
        p.x = 9                                        -- a copy: the holder keeps its value
        assert(h.at.x == 1 and h.at ~= p)
        h.at = p
        assert(h.at.x == 9)
        assert(h:Ref() == h.at and not rawequal(h:Ref(), h:Ref()))  -- references are copied too
        local q = h:Ptr(); q.y = 5
        assert(h.at.y == 2)
        assert(b.x == 1 and a:Scaled(2).y == 4)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

TEST_F(BinderValueTest, OverloadedMetamethodsPickByOperandTypes) {
    // With a = (1, 2), a * 3 gives (3, 6), 2 * a gives (2, 4) and a * Vec2(3, 4) multiplies by
    // component to (3, 8). The string "x" fits no overload and raises an error naming the
    // metamethod.
    lua::Result r = Run(R"(
        local a = Vec2(1, 2)
        local s = a * 3
        local t = 2 * a
        local u = a * Vec2(3, 4)
        assert(s.x == 3 and s.y == 6, "v * n")
        assert(t.x == 2 and t.y == 4, "n * v")
        assert(u.x == 3 and u.y == 8, "v * v")
        assert((a + a).y == 4)
        local ok, err = pcall(function() return a * "x" end)
        assert(not ok and err:find("no overload of 'Vec2.__mul'"), err)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

TEST_F(BinderValueTest, InlineValuesNeverPassToCppOwnership) {
    lua::Result r = Run(R"(
        local ok, err = pcall(TakeOwned, Vec2(1, 1))
        assert(not ok and err:find("not owned by Lua"), err)
        ok, err = pcall(TakeShared, Vec2(1, 1))
        assert(not ok and err:find("not shared"), err)
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

TEST_F(BinderValueTest, CollectedValuesAreDestroyedInPlace) {
    // The counter is static and outlives each fixture, so it is reset before counting starts.
    Counted::sLive = 0;
    ASSERT_TRUE(Run("local t = {} for i = 1, 50 do t[i] = Counted(i) end").ok());
    // The table was local to the chunk, so all 50 values are unreachable by now and one full
    // collection must destroy them.
    lua_gc(vm.L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::sLive, 0);
    // Closing the VM destroys values still held.
    ASSERT_TRUE(Run("kept = Counted(3)").ok());
    // Exactly one live object remains, so temporaries made while passing the value into Lua have
    // already been destroyed.
    EXPECT_EQ(Counted::sLive, 1);
    vm.Close();
    EXPECT_EQ(Counted::sLive, 0);
}

}  // namespace
