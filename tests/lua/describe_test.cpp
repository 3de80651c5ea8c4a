// Classes bound from their Describe: every script member passes to the binder, stored-only
// members stay out, and a base that is not bound yet is an error.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "lua/describe.h"

namespace {

// The script name has a dot, so scripts reach the class through the global Kit, as in
// Kit.Part.New().
struct Part {
    int weight = 1;
    template <class D>
    static void Describe(D& d) {
        d.ScriptName("Kit.Part");
        d.template Ctor<>();
        d.Field("weight", &Part::weight);
    }
};

struct Widget : Part {
    static constexpr std::string_view kTypeName = "Widget";
    enum class Size { Small = 1, Large = 3 };

    int count = 2;
    int hidden = 5;
    std::string label = "w";
    // One counter for the whole process, never reset here. The script's check Made() == 1 holds
    // because a single Widget.New call runs before it; a further call would change that number.
    static inline int made = 0;

    int twice() const { return count * 2; }
    const std::string& name() const { return label; }
    void SetName(std::string n) { label = std::move(n); }
    int Add(int n) const { return count + n; }
    static int Made() { return made; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Part>();
        // The argument of Widget.New lands in count, so New(4) gives count 4, twice 8 and a length
        // of 4, while label keeps its initial "w".
        d.Ctor([](int count) {
            Widget w;
            w.count = count;
            ++made;
            return w;
        });
        d.Field("count", &Widget::count);
        d.Property("twice", &Widget::twice);
        d.Property("name", &Widget::name, &Widget::SetName);
        d.ScriptProperty("shout", [](const Widget& w) { return w.label + "!"; });
        // The script must read nil for this name; a binder that passed it on would show 5.
        d.Stored("hidden", &Widget::hidden);
        d.Read([](Widget&, const int&, const int&) {});
        d.Method("Add", &Widget::Add);
        d.Static("Made", &Widget::Made);
        d.Constant("kind", "widget");
        // With Large at 3, binding an entry's position instead of its value would fail the
        // script's check.
        d.Enum("Size", {{"Small", Size::Small}, {"Large", Size::Large}});
        d.Meta("__len", [](const Widget& w) { return w.count; });
    }
};

struct Orphan : Part {
    static constexpr std::string_view kTypeName = "Orphan";
    template <class D>
    static void Describe(D& d) {
        d.template Base<Part>();
    }
};

class DescribeTest : public ::testing::Test {
  protected:
    DescribeTest() { engine::Log::SetConsoleOutput(false); }
    lua::Result Run(std::string_view code) { return vm.DoString(code, "=test"); }
    lua::State vm;
};

TEST_F(DescribeTest, ScriptMembersOfTheDescriptionAreBound) {
    lua::Module m(vm);
    // Part goes first because Widget names it as its base. BindType throws when the base is still
    // unbound, as the Orphan test shows.
    lua::BindType<Part>(m);
    lua::BindType<Widget>(m);
    const lua::Result r = Run(R"(
        local w = Widget.New(4)
        assert(w.count == 4 and w.twice == 8 and w.name == "w" and w.shout == "w!")
        w.name = "x"
        assert(w.name == "x" and w:Add(1) == 5 and #w == 4)
        assert(w.weight == 1, "members of the base reach the derived class")
        assert(Widget.Made() == 1 and Widget.kind == "widget" and Widget.Size.Large == 3)
        assert(w.hidden == nil, "a stored-only field is not bound")
        assert(Kit.Part.New().weight == 1, "the script name replaces the type name")
    )");
    EXPECT_TRUE(r.ok()) << r.Text();
}

TEST_F(DescribeTest, UnboundBaseIsAnError) {
    lua::Module m(vm);
    // The exception is caught by hand because its text matters too: it has to name the class being
    // bound. FAIL covers the case where nothing is thrown.
    try {
        lua::BindType<Orphan>(m);
        FAIL() << "bound without its base";
    } catch (const lua::Error& e) {
        EXPECT_NE(std::string(e.what()).find("base class of Orphan is not registered yet"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
