// Classes bound with lua::Class and used from a fixture script; object identity, lifetime
// and ownership.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "lua/binder.h"

namespace {

enum class DisType { Initiative = 0, Passive = 1 };

struct Counter {
    int value = 0;
    int x = 0;
    // A const member deletes copy assignment for the whole struct, so a Counter can be constructed
    // or copied but not assigned over.
    const int id = 7;
    // One value shared by every VM and every test in the process, so a test that depends on it has
    // to set it first.
    static int sCount;
    static const int sLimit;

    Counter() = default;
    explicit Counter(int v) : value(v) {}
    int Get() const { return value; }
    int Get(int add) const { return value + add; }
    void SetValue(int v) { value = v; }
    int Twice() const { return value * 2; }
    std::string Label(int v) const { return "int " + std::to_string(v); }
    std::string Label(const std::string& s) const { return "text " + s; }
    // `out` is left untouched when `d` is 0, so the caller may read it only after a true return.
    // Division truncates: value 7 with d 2 gives 3.
    bool TryDivide(int d, int& out) const {
        if (d == 0) return false;
        out = value / d;
        return true;
    }
    void Throw() const { throw std::runtime_error("counter broke"); }

    static std::unique_ptr<Counter> Make(int v) { return std::make_unique<Counter>(v); }
    // Bad text leaves as an exception from std::stoi (no digits, or out of int range), not as a
    // false return. The string copy is needed because std::stoi doesn't accept a string_view.
    static bool Parse(std::string_view s, lua::Out<int> out) {
        *out = std::stoi(std::string(s));
        return true;
    }
    // `v` must not be empty: min_element and max_element would then return end(), which can't be
    // dereferenced.
    static void Bounds(const std::vector<int>& v, int* lo, int* hi) {
        *lo = *std::min_element(v.begin(), v.end());
        *hi = *std::max_element(v.begin(), v.end());
    }
    static std::tuple<int, std::string, bool> Split(int v) { return {v, std::to_string(v), true}; }
    static std::vector<int> Doubled(const std::vector<int>& v) {
        std::vector<int> out;
        for (int i : v) out.push_back(i * 2);
        return out;
    }
    // Taken by value so that the in-place reverse works on this function's own copy.
    static std::vector<uint8_t> Reverse(std::vector<uint8_t> b) {
        std::reverse(b.begin(), b.end());
        return b;
    }
    static int OrDefault(std::optional<int> v) { return v.value_or(-1); }
    static std::string Keys(const std::map<std::string, int>& m) {
        std::string out;
        // std::map iterates in key order, so the text doesn't depend on insertion order: {b=2,
        // a=1} gives "a=1,b=2". The comma is left out while `out` is still empty, which is just
        // the first entry.
        for (const auto& [k, v] : m) out += (out.empty() ? "" : ",") + k + "=" + std::to_string(v);
        return out;
    }
    static bool Flag(bool b) { return b; }
    static int Byte(uint8_t b) { return b; }
    static int64_t Big(int64_t v) { return v; }
    static float Float(float f) { return f; }
    // `f` runs synchronously, once per element and in order, so it needn't outlive the call. An
    // empty vector means no calls.
    static void Each(const std::vector<int>& v, const std::function<void(int)>& f) {
        for (int i : v) f(i);
    }
    // `n` is captured by value because the returned function outlives this call: Adder(3) applied
    // to 4 gives 7.
    static std::function<int(int)> Adder(int n) {
        return [n](int v) { return v + n; };
    }
    static lua::Function<int(int)> Echo(lua::Function<int(int)> f) { return f; }
};
int Counter::sCount = 0;
const int Counter::sLimit = 100;

// The virtual destructor is what lets a Square be deleted through the unique_ptr<Shape> that
// MakeSquare returns.
struct Shape {
    virtual ~Shape() = default;
    virtual std::string Kind() const { return "shape"; }
    virtual double Area() const { return 0; }
    std::string tag;
};

struct Square : Shape {
    explicit Square(double s) : side(s) {}
    std::string Kind() const override { return "square"; }
    double Area() const override { return side * side; }
    double side;
};

struct Shapes {
    // Dispatches virtually, so a Square passed as Shape still reports its own kind and area. The
    // cast drops the fraction: side 1.5 has area 2.25 and gives "square 2".
    static std::string Describe(const Shape& s) {
        return s.Kind() + " " + std::to_string(static_cast<int>(s.Area()));
    }
    // Hands back the same pointer with the static type Shape, so the binder sees an object whose
    // declared type is less specific than its real one.
    static Shape* AsShape(Shape* s) { return s; }
    static std::unique_ptr<Shape> MakeSquare(double side) { return std::make_unique<Square>(side); }
    // Every value other than Passive reads as "Initiative", including ones ModeOf can make from
    // integers outside the enum, such as 5.
    static std::string ModeName(DisType t) {
        return t == DisType::Passive ? "Passive" : "Initiative";
    }
    static DisType ModeOf(int v) { return static_cast<DisType>(v); }
};

struct TableView {
    int rows = 0;
    int Rows() const { return rows; }
    void AddRow() { ++rows; }
};

class Probe : public engine::Object {
  public:
    using Object::Object;
    int Ping() const { return 1; }
    // Marks the object destroyed without freeing it, so the C++ pointer stays valid while scripts
    // must see the object as gone.
    void Kill() { MarkDestroyed(); }
    std::string_view TypeName() const override { return "Probe"; }
};

struct Probes {
    // The function-local static is built on the first call and lasts until the program exits, so
    // its pointer outlives any single test's VM. Its state carries over between tests too.
    static Probe* First() {
        static Probe p("first");
        return &p;
    }
    static Probe* Second() {
        static Probe p("second");
        return &p;
    }
    // Lets a script check what C++ receives: a destroyed Probe passed as an argument is expected
    // to arrive as nullptr.
    static bool IsGone(Probe* p) { return p == nullptr; }
};

// Counts live instances, to see who deletes what.
struct Tracked {
    static int live;
    Tracked() { ++live; }
    // Copies must count as well, or their destructors would push `live` below the true number.
    // Declaring this also suppresses the implicit move constructor, so a moved Tracked is copied
    // and counted here.
    Tracked(const Tracked&) { ++live; }
    ~Tracked() { --live; }
    int Id() const { return 42; }
};
int Tracked::live = 0;

// Registers everything the scripts use, in an order that matters: Shape has to come before Square,
// because naming an unregistered class in Base throws.
void BindAll(lua::Module& m) {
    // Get and Label are overloaded, so a static_cast has to pick each member pointer, and both
    // overloads go in under one name. OutArgs gives the 1-based positions of output parameters: 2
    // for TryDivide, 2 and 3 for Bounds. Parse needs none, since its lua::Out parameter already
    // marks itself.
    lua::Class<Counter>(m, "Counter")
        .Ctor<>()
        .Ctor<int>()
        .Method("Get", static_cast<int (Counter::*)() const>(&Counter::Get))
        .Method("Get", static_cast<int (Counter::*)(int) const>(&Counter::Get))
        .Method("SetValue", &Counter::SetValue)
        .Method("Label", static_cast<std::string (Counter::*)(int) const>(&Counter::Label))
        .Method("Label",
                static_cast<std::string (Counter::*)(const std::string&) const>(&Counter::Label))
        .Method("TryDivide", &Counter::TryDivide, lua::OutArgs<2>{})
        .Method("Throw", &Counter::Throw)
        .Property("value", static_cast<int (Counter::*)() const>(&Counter::Get), &Counter::SetValue)
        .Property("twice", &Counter::Twice)
        .Field("x", &Counter::x)
        .Field("id", &Counter::id)
        .Static("count", &Counter::sCount)
        .Static("limit", &Counter::sLimit)
        .Static("CountSeenByCpp", [] { return Counter::sCount; })
        .Static("Make", &Counter::Make)
        .Static("Parse", &Counter::Parse)
        .Static("Bounds", &Counter::Bounds, lua::OutArgs<2, 3>{})
        .Static("Split", &Counter::Split)
        .Static("Doubled", &Counter::Doubled)
        .Static("Reverse", &Counter::Reverse)
        .Static("OrDefault", &Counter::OrDefault)
        .Static("Keys", &Counter::Keys)
        .Static("Flag", &Counter::Flag)
        .Static("Byte", &Counter::Byte)
        .Static("Big", &Counter::Big)
        .Static("Float", &Counter::Float)
        .Static("Each", &Counter::Each)
        .Static("Adder", &Counter::Adder)
        .Static("Echo", &Counter::Echo)
        .Constant("kName", "counter")
        .Enum("Mode", {{"Off", 0}, {"On", 1}});

    lua::Class<Shape>(m, "Shape").Method("Kind", &Shape::Kind).Field("tag", &Shape::tag);
    lua::Class<Square>(m, "Square")
        .Base<Shape>()
        .Ctor<double>()
        .Method("Area", &Square::Area)
        .Field("side", &Square::side);
    lua::Class<Shapes>(m, "Shapes")
        .Static("Describe", &Shapes::Describe)
        .Static("AsShape", &Shapes::AsShape)
        .Static("MakeSquare", &Shapes::MakeSquare)
        .Static("ModeName", &Shapes::ModeName)
        .Static("ModeOf", &Shapes::ModeOf);

    // Set before the class is registered, so that UIExpand.TableView already holds something when
    // the class takes that name. Moving this line below the class would no longer exercise that
    // case.
    m.Set("UIExpand.TableView.Inner", "kept");
    lua::Class<TableView>(m, "UIExpand.TableView")
        .Ctor<>()
        .Method("Rows", &TableView::Rows)
        .Method("AddRow", &TableView::AddRow);
    lua::Enum(m, "DisType", {{"Initiative", DisType::Initiative}, {"Passive", DisType::Passive}});
    lua::Enum(m, "UIExpand.Align", {{"Left", 0}, {"Center", 1}, {"Right", 2}});

    // No Ctor is bound, so scripts get their probes from C++, through globals or the Probes
    // functions.
    lua::Class<Probe>(m, "Probe")
        .Method("Ping", &Probe::Ping)
        .Method("Kill", &Probe::Kill)
        .Property("name", &engine::Object::name);
    lua::Class<Probes>(m, "Probes")
        .Static("First", &Probes::First)
        .Static("Second", &Probes::Second)
        .Static("IsGone", &Probes::IsGone);

    lua::Class<Tracked>(m, "Tracked").Ctor<>().Method("Id", &Tracked::Id);
}

// A file that can't be opened gives an empty string and no error at this point.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(CORVA_FIXTURES) + "/lua/binder/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class BinderTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so each one starts with a fresh VM and a full set
    // of bindings. The Module is a local, so the registrations have to stay in the VM after it is
    // gone.
    BinderTest() {
        engine::Log::SetConsoleOutput(false);
        lua::Module m(vm);
        BindAll(m);
    }
    // The leading "=" makes Lua use the rest of the chunk name as it is, so messages start with
    // "test:1:", which the tests below compare literally.
    lua::Result Run(std::string_view code) { return vm.DoString(code, "=test"); }
    // Runs a full collection cycle, so that unreachable objects are finalized before a test checks
    // its counts.
    void Collect() { lua_gc(vm.L(), LUA_GCCOLLECT, 0); }

    lua::State vm;
};

// The parameter is the name of a function in the script's Tests table.
class BinderScriptTest : public BinderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BinderScriptTest, FixturePasses) {
    lua::Result loaded = vm.DoString(ReadFixture("classes.lua"), "@classes.lua");
    ASSERT_TRUE(loaded.ok()) << loaded.Text();
    lua::CallResult<void> r = vm.Call(std::string("Tests.") + GetParam());
    EXPECT_EQ(r.status, lua::CallStatus::Ok) << r.Text();
}

// Each name becomes its own test with its own VM. A function added to the script runs only once
// its name is listed here.
INSTANTIATE_TEST_SUITE_P(Classes, BinderScriptTest,
                         ::testing::Values("constructors", "overloads", "properties_and_fields",
                                           "statics", "enums", "namespaces", "inheritance",
                                           "out_params", "multiple_returns", "containers",
                                           "numbers", "identity", "tostring", "errors",
                                           "callbacks"));

TEST_F(BinderTest, StaticVariableWrittenByScriptIsSeenByCpp) {
    Counter::sCount = 0;
    ASSERT_TRUE(Run("Counter.count = 12").ok());
    EXPECT_EQ(Counter::sCount, 12);
}

// Both ways an engine object goes: deleted, or marked destroyed with its memory still there.
class BinderDestroyTest : public BinderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BinderDestroyTest, DestroyedEngineObjectReadsAsNullAndFailsCleanly) {
    const bool deleteIt = GetParam();
    auto probe = std::make_unique<Probe>("p");
    // Passing the raw pointer lends the object to Lua, while `probe` remains the owner and decides
    // when it dies.
    vm.SetGlobal("p", probe.get());
    // Shows that the object works while alive, so that the failures below can be put down to its
    // destruction.
    ASSERT_TRUE(Run("assert(not IsNull(p) and p:Ping() == 1 and p.name == 'p')").ok());

    if (deleteIt) {
        probe.reset();
    } else {
        probe->Kill();
    }

    // IsNull is true for nil and for destroyed objects, but not for false, so it isn't a plain
    // truthiness check.
    lua::Result r = Run("assert(IsNull(p) and IsNull(nil) and not IsNull(false))");
    EXPECT_TRUE(r.ok()) << r.Text();
    r = Run("p:Ping()");
    EXPECT_EQ(r.error, "test:1: attempt to access 'Ping' of a destroyed Probe");
    r = Run("local n = p.name");
    EXPECT_EQ(r.error, "test:1: attempt to access 'name' of a destroyed Probe");
    r = Run("assert(Probes.IsGone(p)) assert(tostring(p) == 'destroyed Probe')");
    EXPECT_TRUE(r.ok()) << r.Text();
}

INSTANTIATE_TEST_SUITE_P(Destroy, BinderDestroyTest, ::testing::Bool());

// Here the object is destroyed before its first push and arrives as plain nil. In the test above
// it was pushed while alive, so the script keeps a value that reads as null.
TEST_F(BinderTest, DestroyedObjectIsNotPushedAgain) {
    auto probe = std::make_unique<Probe>("gone");
    probe->Kill();
    vm.SetGlobal("q", probe.get());
    EXPECT_TRUE(Run("assert(q == nil)").ok());
}

TEST_F(BinderTest, SameNativeObjectIsOneLuaValue) {
    Probe probe("one");
    vm.SetGlobal("a", &probe);
    vm.SetGlobal("b", &probe);
    vm.SetGlobal("c", engine::Ref<Probe>(&probe));
    // rawequal bypasses any __eq metamethod, so this proves a single Lua value behind the pointers
    // and the Ref, not just equal ones.
    EXPECT_TRUE(Run("assert(rawequal(a, b) and rawequal(a, c))").ok());
}

TEST_F(BinderTest, ObjectMadeByLuaIsDeletedWhenCollected) {
    Tracked::live = 0;
    ASSERT_TRUE(Run("local t = Tracked.New() assert(t:Id() == 42)").ok());
    // The local is unreachable once the chunk ends, but the object stays alive until a collection
    // runs.
    EXPECT_EQ(Tracked::live, 1);
    Collect();
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(BinderTest, LentObjectIsNotDeletedByLua) {
    Tracked::live = 0;
    {
        Tracked t;
        vm.SetGlobal("t", &t);
        ASSERT_TRUE(Run("assert(t:Id() == 42) t = nil").ok());
        Collect();
        // Lua has dropped its last reference and collected, yet the count stays at 1. It falls to
        // 0 when the C++ scope ends.
        EXPECT_EQ(Tracked::live, 1);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(BinderTest, CopyPushedByValueBelongsToLua) {
    Tracked::live = 0;
    {
        Tracked t;
        vm.SetGlobal("t", t);  // copy
        EXPECT_EQ(Tracked::live, 2);
    }
    // The C++ original is gone and Lua's copy remains, taking the count from 2 to 1. Clearing the
    // global and collecting brings it to 0.
    EXPECT_EQ(Tracked::live, 1);
    ASSERT_TRUE(Run("t = nil").ok());
    Collect();
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(BinderTest, SharedObjectLivesWhileLuaHoldsIt) {
    auto shared = std::make_shared<Tracked>();
    std::weak_ptr<Tracked> weak = shared;
    // Moving leaves `shared` empty, so the VM holds the remaining reference. `weak` watches the
    // object without keeping it alive.
    vm.SetGlobal("s", std::move(shared));
    Collect();
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(Run("s = nil").ok());
    Collect();
    EXPECT_TRUE(weak.expired());
}

TEST_F(BinderTest, UniquePtrArgumentTakesOwnershipFromLua) {
    Tracked::live = 0;
    std::unique_ptr<Tracked> taken;
    lua::Module m(vm);
    m.Func("Take", [&taken](std::unique_ptr<Tracked> t) { taken = std::move(t); });
    // After the call the object belongs to `taken` and the script's `t` must read as null. The
    // collection that follows must not delete it, so `live` stays at 1.
    lua::Result r = Run("local t = Tracked.New() Take(t) assert(IsNull(t))");
    EXPECT_TRUE(r.ok()) << r.Text();
    Collect();
    ASSERT_TRUE(taken);
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_NE(Run("Take(Probes.First())").error.find("Tracked expected, got Probe"),
              std::string::npos);
    // Declared after the count checks because it would raise `live` to 2. Being lent by pointer,
    // it can't be handed to a unique_ptr.
    Tracked lent;
    vm.SetGlobal("lent", &lent);
    EXPECT_NE(Run("Take(lent)").error.find("object not owned by Lua"), std::string::npos);
}

// Covers four mistakes: a second name for a bound type, a name already taken by another type, a
// base that isn't registered, and setting __index through Meta.
TEST_F(BinderTest, RegistrationMistakesAreErrors) {
    lua::Module m(vm);
    EXPECT_THROW(lua::Class<Tracked>(m, "Other"), lua::Error);
    struct Fresh {};
    EXPECT_THROW(lua::Class<Fresh>(m, "Counter"), lua::Error);
    struct Child : Fresh {};
    EXPECT_THROW(lua::Class<Child>(m, "Child").Base<Fresh>(), lua::Error);
    EXPECT_THROW(lua::Class<Tracked>(m, "Tracked").Meta("__index", [] { return 1; }), lua::Error);
}

TEST_F(BinderTest, UnregisteredClassIsALuaErrorNotACrash) {
    struct Unbound {};
    lua::Module m(vm);
    // Static, so that the lambda can return its address without a capture and the pointer stays
    // valid.
    static Unbound u;
    m.Func("GetUnbound", [] { return &u; });
    lua::Result r = Run("GetUnbound()");
    EXPECT_NE(r.error.find("class not registered with the Lua VM"), std::string::npos) << r.error;
}

TEST_F(BinderTest, ClassNamesListsNamespacedNames) {
    std::vector<std::string> names = vm.ClassNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "UIExpand.TableView"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Counter"), names.end());
}

TEST_F(BinderTest, MetamethodsCanBeAdded) {
    struct Vec {
        double x = 0;
    };
    lua::Module m(vm);
    // The constructor is a lambda returning a Vec by value, and __add likewise yields a new
    // object, so both operands keep their values. The int cast in __tostring gives "Vec(3)" where
    // to_string on the double would print "3.000000".
    lua::Class<Vec>(m, "Vec")
        .Ctor([](double x) { return Vec{x}; })
        .Field("x", &Vec::x)
        .Meta("__add", [](const Vec& a, const Vec& b) { return Vec{a.x + b.x}; })
        .Meta("__tostring", [](const Vec& v) { return "Vec(" + std::to_string(int(v.x)) + ")"; });
    lua::Result r = Run("local v = Vec(1) + Vec(2) assert(v.x == 3 and tostring(v) == 'Vec(3)')");
    EXPECT_TRUE(r.ok()) << r.Text();
}

}  // namespace
