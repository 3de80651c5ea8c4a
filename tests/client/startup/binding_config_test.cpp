// The scripting interface as data: the start-up binder against the list of own classes
// (each one reached and touched from Lua by its name), the classes kept out of reach, every
// callback type given a Lua function that is then called with its signature, and the value
// types that cross as copies with their listed members.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/net/network_manager.h"
#include "client/platform/app_tracking_auth.h"
#include "client/platform/ios_sign_in.h"
#include "client/platform/sign_in_helpers.h"
#include "client/scripting/game_helper.h"
#include "client/startup/component_types.h"
#include "client/startup/script_bindings.h"
#include "client/startup/vexa_gen_cfg.h"
#include "client/ui/infinity_grid.h"
#include "client/ui/table_view.h"
#include "client/ui/table_view_cell.h"
#include "client/units/physics_relays.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_object.h"
#include "engine/ui/event_system.h"
#include "lua/binder.h"
#include "lua/state.h"
#include "startup_fixture.h"

namespace corva::startup {
namespace {

// Works on a bare Lua state filled by BindClientClasses, without the client's main VM or its
// scripts. Values cross from C++ into Lua functions, which leave their arguments as text in the
// global `got`, and the tests compare that text.
class BindingConfigTest : public testing::StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        RegisterComponentTypes();
        vm = std::make_unique<lua::State>();
        lua::Module m(*vm);
        BindClientClasses(m);
        // rec joins its arguments with commas. It counts them with select('#'), so nil arguments
        // are kept: two nils give "nil,nil". The extra parentheses cut select down to one value.
        // reach walks a dotted name from the globals and gives nil as soon as a step is not a
        // table, so a missing parent does not raise.
        Lua(R"(
            function rec(...)
              local t = {}
              for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end
              got = table.concat(t, ",")
            end
            function reach(name)
              local t = _G
              for part in name:gmatch("[^.]+") do
                if type(t) ~= "table" then return nil end
                t = t[part]
              end
              return t
            end)");
    }
    // The VM is closed before the base fixture tears down, so anything its closing releases still
    // finds the engine in place.
    void TearDown() override {
        vm.reset();
        StartupTest::TearDown();
    }
    // A failed ASSERT here leaves only this helper and not the calling test, which goes on with
    // whatever the globals held before.
    void Lua(const std::string& code) {
        const lua::Result r = vm->DoString(code, "chunk");
        ASSERT_TRUE(r.ok()) << r.Text();
    }
    // "<nothing>" means that rec did not run or `got` was cleared. This differs from an empty
    // string, which is what rec leaves when it is called without arguments.
    std::string Got() { return vm->GetGlobal<std::string>("got").value_or("<nothing>"); }
    // The body must be a Lua expression, because it is placed after "cb = ". Each call overwrites
    // the global `cb`. A value that does not convert to the signature gives an empty function.
    template <class Sig>
    lua::Function<Sig> Make(const std::string& body) {
        Lua("cb = " + body);
        return vm->GetGlobal<lua::Function<Sig>>("cb").value_or(lua::Function<Sig>{});
    }
    std::unique_ptr<lua::State> vm;
};

TEST_F(BindingConfigTest, TheBinderHoldsToTheListOfOwnClasses) {
    // Cleared so that the lines gathered below come from the check alone. They are printed with
    // the failure, because the count by itself does not tell which class is wrong.
    log.Clear();
    const int problems = VexaGenCfg::CheckBindings(*vm);
    std::string lines;
    for (const auto& e : log.entries()) lines += e.message + "\n";
    EXPECT_EQ(problems, 0) << lines;
    // How many of the interface's own classes each subsystem has.
    std::map<int, int> bySubsystem;
    for (const auto& c : VexaGenCfg::OwnClasses()) ++bySubsystem[c.subsystem];
    // Maps are compared as a whole, so a class added, removed or moved to another subsystem needs
    // its count changed here, and a new subsystem number needs its own entry. The counts add up to
    // 220.
    EXPECT_EQ(bySubsystem,
              (std::map<int, int>{
                  {1, 9}, {2, 4}, {3, 9}, {4, 22}, {5, 56}, {6, 21}, {7, 33}, {8, 27}, {9, 39}}));
}

TEST_F(BindingConfigTest, EveryBuiltOwnClassIsReachedAndTouchedFromLuaByItsName) {
    const auto notBuilt = VexaGenCfg::NotBuiltYet();
    int reached = 0;
    for (const auto& c : VexaGenCfg::OwnClasses()) {
        // Classes still listed as not built are skipped. Taking a name off that list is what makes
        // this test demand the class.
        if (std::find(notBuilt.begin(), notBuilt.end(), c.name) != notBuilt.end()) continue;
        // Some classes are exposed under a global name that differs from their listed one. An
        // empty answer means there is no such name and the listed one is used.
        const std::string_view bare = VexaGenCfg::GlobalNameOf(c.name);
        const std::string name(bare.empty() ? c.name : bare);
        // Reached by its dotted name, and its class table answers an index.
        Lua("local t = reach('" + name + "') ok = type(t) == 'table' and (t.__no_member == nil)");
        // Asking for a member that does not exist must give nil. A class table that raises on
        // unknown members would already fail inside Lua().
        EXPECT_TRUE(vm->GetGlobal<bool>("ok").value_or(false)) << name;
        ++reached;
    }
    // Keeps the test from passing without checking anything, as it would if the list were empty or
    // every class were marked as not built.
    EXPECT_GT(reached, 0);
    // The reverse check: walking to a hidden class must end in nil, whether the class itself or
    // one of its parents is absent.
    for (std::string_view hidden : VexaGenCfg::Hidden()) {
        Lua("ok = reach('" + std::string(hidden) + "') == nil");
        EXPECT_TRUE(vm->GetGlobal<bool>("ok").value_or(false)) << hidden;
    }
}

// One check per callback type, by its name in the list: the Lua function is called with
// the signature's arguments and its result read back.
using CallbackCheck = std::function<void(BindingConfigTest&)>;

TEST_F(BindingConfigTest, EveryCallbackTypeTakesALuaFunctionAndCallsIt) {
    // One object serves all the checks that need something from a scene. The collider and the
    // connector both sit on it, so every path through gameObject.name ends in "target".
    auto* go = engine::GameObject::Create("target");
    auto* collider = go->AddComponent<engine::BoxCollider>();
    auto* connector = go->AddComponent<PhysicEventConnector>();
    // Gives Lua its own handle on the object, so a callback can test whether the object it
    // receives is the same one.
    vm->SetGlobal("target", go);
    using std::string;
    // Passes on whatever it is given, for signatures whose arguments all have a readable text
    // form. The others get a function of their own that picks out fields.
    const std::string r = "function(...) rec(...) end";
    // Each entry makes a Lua function, calls it from C++ and returns text: either what rec wrote
    // or the returned value turned into a string. The lambdas run later, in the loop below, and
    // hold references to the locals above.
    std::map<std::string_view, std::function<std::string()>> checks = {
        {"no arguments",
         [&] {
             // With no arguments rec joins an empty table, so the expected text is empty and not
             // "<nothing>", which shows that the function did run.
             Make<void()>(r)();
             return Got();
         }},
        {"the engine's parameterless UI action",
         [&] {
             Make<void()>("function() rec('ui') end")();
             return Got();
         }},
        {"predicate on an int",
         [&] { return std::to_string(Make<bool(int)>("function(i) return i > 2 end")(3)); }},
        {"(int)",
         [&] {
             Make<void(int)>(r)(7);
             return Got();
         }},
        {"(bool)",
         [&] {
             Make<void(bool)>(r)(true);
             return Got();
         }},
        {"(int, bool)",
         [&] {
             Make<void(int, bool)>(r)(1, false);
             return Got();
         }},
        {"(int, int)",
         [&] {
             Make<void(int, int)>(r)(1, 2);
             return Got();
         }},
        {"(int, int, bool)",
         [&] {
             Make<void(int, int, bool)>(r)(1, 2, true);
             return Got();
         }},
        {"(int, string, bool)",
         [&] {
             Make<void(int, string, bool)>(r)(1, "a", true);
             return Got();
         }},
        {"(string, int, char)",
         [&] {
             // A char reaches Lua as its number. 'x' arrives as 120 and string.char turns it back
             // into "x" for the comparison.
             Make<void(string, int, char)>("function(s, i, c) rec(s, i, string.char(c)) end")(
                 "s", 2, 'x');
             return Got();
         }},
        {"(string)",
         [&] {
             Make<void(string)>(r)("hi");
             return Got();
         }},
        {"(2D vector)",
         [&] {
             // The vector arrives with named fields, so the function reads x and y instead of
             // printing the value itself.
             Make<void(engine::Vector2)>("function(v) rec(v.x, v.y) end")({1, 2});
             return Got();
         }},
        {"(3D vector)",
         [&] {
             Make<void(engine::Vector3)>("function(v) rec(v.x, v.z) end")({1, 2, 3});
             return Got();
         }},
        {"(int, byte array, bool)",
         [&] {
             // Byte arrays cross as Lua strings. The length 2 is given explicitly because the data
             // starts with a zero byte, at which a plain literal would end. #b being 2 shows that
             // the zero got through.
             Make<void(int, string, bool)>("function(i, b, f) rec(i, #b, f) end")(
                 5, string("\0\1", 2), true);
             return Got();
         }},
        {"(int, byte array, bool, 64-bit int)",
         [&] {
             // 1 shifted left by 40 is 1099511627776, too large for 32 bits but exact in a double.
             // A cut to 32 bits on the way would give 0.
             Make<void(int, string, bool, int64_t)>(r)(1, "ab", false, int64_t{1} << 40);
             return Got();
         }},
        {"(string, int)",
         [&] {
             Make<void(string, int)>(r)("a", 1);
             return Got();
         }},
        {"(int, string)",
         [&] {
             Make<void(int, string)>(r)(1, "a");
             return Got();
         }},
        {"comparison of two ints",
         [&] {
             // The result comes back as an int and not as a bool: 5 - 3 gives 2, so the sign and
             // size of a comparison survive.
             return std::to_string(Make<int(int, int)>("function(a, b) return a - b end")(5, 3));
         }},
        {"(int, string, string)",
         [&] {
             Make<void(int, string, string)>(r)(1, "a", "b");
             return Got();
         }},
        {"(float)",
         [&] {
             // 0.5 has an exact binary form, so its text is the same as a float and as Lua's
             // double. A value such as 0.1 would print extra digits.
             Make<void(float)>(r)(0.5f);
             return Got();
         }},
        {"(bool, string)",
         [&] {
             Make<void(bool, string)>(r)(true, "t");
             return Got();
         }},
        {"(float, float)",
         [&] {
             Make<void(float, float)>(r)(0.5f, 1.5f);
             return Got();
         }},
        {"(float, float, float)",
         [&] {
             Make<void(float, float, float)>(r)(1, 2, 3);
             return Got();
         }},
        {"(string, int, DisType, string)",
         [&] {
             // The enum crosses as its number, 4 for RecvError, with no Lua-side type for it.
             Make<void(string, int, DisType, string)>(r)("ip", 80, DisType::RecvError, "e");
             return Got();
         }},
        {"function from int to int",
         [&] { return std::to_string(Make<int(int)>("function(i) return i * 2 end")(21)); }},
        {"the tween engine's completion callback",
         [&] {
             Make<void()>("function() rec('done') end")();
             return Got();
         }},
        {"the skeletal-animation runtime's track-entry callback",
         [&] {
             // The object is passed through its base type, while the global was set from a
             // GameObject pointer. The two must still compare equal in Lua.
             Make<void(engine::Object*)>("function(e) rec(e == target) end")(go);
             return Got();
         }},
        {"the customer-service SDK's unread-message-count callback",
         [&] {
             Make<void(int)>(r)(4);
             return Got();
         }},
        {"the enumerator interface",
         [&] {
             // n does not exist at first, so the first call makes it 1 and returns true, and the
             // second makes it 2 and returns false. The joined text is therefore "10".
             auto f = Make<bool()>("function() n = (n or 0) + 1 return n < 2 end");
             // The first result is stored because C++ does not fix the order in which the two
             // sides of + are evaluated. Two calls in one expression could swap the digits.
             const bool first = f();  // one call after the other
             return std::to_string(first) + std::to_string(f());
         }},
        {"(int, int, int, int, native pointer)",
         [&] {
             // A null native pointer arrives as nil, so type(p) gives "nil" and not "userdata".
             Make<void(int, int, int, int, void*)>(
                 "function(a, b, c, d, p) rec(a, b, c, d, type(p)) end")(1, 2, 3, 4, nullptr);
             return Got();
         }},
        {"InfinityGridLayoutGroup.UpdateChildrenCallbackDelegate",
         [&] {
             // Calls with an index and a transform. From the transform Lua has to get to the
             // owning object and its name, giving "3,target".
             Make<void(int, engine::Transform*)>("function(i, t) rec(i, t.gameObject.name) end")(
                 3, go->transform());
             return Got();
         }},
        {"InfinityGridLayoutGroup.UpdateOverCallbackDelegate",
         [&] {
             Make<void(engine::Transform*)>("function(t) rec(t.gameObject.name) end")(
                 go->transform());
             return Got();
         }},
        {"DragButtonEx.dragEvent over the engine's pointer-event data",
         [&] {
             // The event data is a local passed by pointer, so it is valid in Lua only during this
             // call. The function reads a nested field and returns a bool, which prints as 1.
             engine::PointerEventData data;
             data.position = {4, 5};
             return std::to_string(Make<bool(engine::PointerEventData*)>(
                 "function(d) return d.position.x == 4 end")(&data));
         }},
        {"UIExpand.TableView.CellCall",
         [&] {
             // Null view and cell pointers must arrive as two nils, and not shorten the argument
             // list.
             Make<void(ui::TableView*, ui::TableViewCell*)>("function(v, c) rec(v, c) end")(
                 nullptr, nullptr);
             return Got();
         }},
        {"UIExpand.TableView.SizeCall",
         [&] {
             // Lua builds the vector itself: for index 3 it returns (3, 6). Reading y shows that
             // the second field comes back too, and the cast to int drops the decimals that
             // to_string would add.
             const auto v = Make<engine::Vector2(int, ui::TableViewCell*)>(
                 "function(i) return Vector2(i, 2 * i) end")(3, nullptr);
             return std::to_string(static_cast<int>(v.y));
         }},
        {"the engine video player's event handler",
         [&] {
             Make<void(engine::Object*)>("function(p) rec(p == target) end")(go);
             return Got();
         }},
        {"its time event handler",
         [&] {
             // Two kinds of argument in one call: the object is compared by identity, and the time
             // 1.25 is exact in binary, so it prints without rounding.
             Make<void(engine::Object*, double)>("function(p, t) rec(p == target, t) end")(go,
                                                                                           1.25);
             return Got();
         }},
        {"(scene object)",
         [&] {
             Make<void(engine::GameObject*)>("function(g) rec(g.name) end")(go);
             return Got();
         }},
        {"(int, scene object)",
         [&] {
             Make<void(int, engine::GameObject*)>("function(i, g) rec(i, g.name) end")(2, go);
             return Got();
         }},
        {"(GameCenterSignature)",
         [&] {
             // The signature structs are passed by value. One field is filled in and read back by
             // its name in Lua.
             GameCenterSignature s;
             s.id = "p";
             Make<void(GameCenterSignature)>("function(s) rec(s.id) end")(s);
             return Got();
         }},
        {"(AppleIdSignature)",
         [&] {
             AppleIdSignature s;
             s.payloadString = "u";
             Make<void(AppleIdSignature)>("function(s) rec(s.payloadString) end")(s);
             return Got();
         }},
        {"(GoogleSignature)",
         [&] {
             GoogleSignature s;
             s.payloadString = "t";
             Make<void(GoogleSignature)>("function(s) rec(s.payloadString) end")(s);
             return Got();
         }},
        {"(AppTrackingAuth)",
         [&] {
             // The status is text and not a number, and rec prints both alike, so the expected
             // value is simply "3".
             Make<void(AppTrackingAuth)>("function(a) rec(a.status) end")(AppTrackingAuth{"3"});
             return Got();
         }},
        {"(PhysicEventConnector, collider)",
         [&] {
             // Both components belong to the same object, and each must lead Lua to it through
             // gameObject.
             Make<void(PhysicEventConnector*, engine::Collider*)>(
                 "function(p, c) rec(p.gameObject.name, c.gameObject.name) end")(connector,
                                                                                 collider);
             return Got();
         }},
        {"(collider)",
         [&] {
             Make<void(engine::Collider*)>("function(c) rec(c.gameObject.name) end")(collider);
             return Got();
         }},
        {"(collision)",
         [&] {
             // The collision is handed over by value with only its object set, which is the one
             // field the function reads.
             engine::Collision c;
             c.gameObject = go;
             Make<void(engine::Collision)>("function(c) rec(c.gameObject.name) end")(c);
             return Got();
         }},
        {"(colour)",
         [&] {
             // Red has a red channel of 1, and Lua prints a whole number without decimals, so the
             // text is "1".
             Make<void(engine::Color)>("function(c) rec(c.r) end")(engine::Color::red());
             return Got();
         }},
        {"(BarrageShotExp)",
         [&] {
             // The collider is passed as a plain component here. The function uses only
             // gameObject, which it has through that base type.
             Make<void(engine::Component*)>("function(c) rec(c.gameObject.name) end")(collider);
             return Got();
         }},
        {"(character-controller hit)",
         [&] {
             Make<void(engine::Collider*)>("function(c) rec(c.gameObject.name) end")(collider);
             return Got();
         }},
        {"the tween engine's float getter",
         [&] { return std::to_string(Make<float()>("function() return 0.5 end")()); }},
        {"its 3D-vector getter",
         [&] {
             // A vector made in Lua is returned as a native value. Its z is 3, which to_string
             // writes as "3.000000".
             return std::to_string(
                 Make<engine::Vector3()>("function() return Vector3(1, 2, 3) end")().z);
         }},
        {"the recycling list view's item getter (list view, index) returning an item",
         [&] {
             // The callback returns an object instead of taking one: it ignores the null list view
             // and hands back the global, whose native name is then read.
             return Make<engine::GameObject*(engine::Object*, int)>(
                        "function(v, i) return target end")(nullptr, 1)
                 ->name();
         }},
        {"the video-playback package's event callback (player, event type, error code)",
         [&] {
             Make<void(engine::Object*, int, int)>("function(p, e, c) rec(p == target, e, c) end")(
                 go, 2, 0);
             return Got();
         }},
        {"the engine's on-screen-keyboard status callback",
         [&] {
             Make<void(int)>(r)(1);
             return Got();
         }},
        {"the engine input field's character-validation callback",
         [&] {
             // The returned character also crosses as a number: string.byte('A') is 65, which
             // becomes the char 'A', and the string constructor repeats it once.
             return std::string(
                 1, Make<char(string, int, char)>("function(t, i, c) return string.byte('A') end")(
                        "t", 0, 'a'));
         }},
        {"a callback taking the Google Sign-In SDK's task of a signed-in user",
         [&] {
             // The task is held by a shared pointer. The check is only that Lua gets a value for
             // it and not nil.
             Make<void(std::shared_ptr<GameHelper::SignInTask>)>("function(t) rec(t ~= nil) end")(
                 GameHelper::SignInTask::Make());
             return Got();
         }},
        {"default: no arguments",
         [&] {
             Make<void()>("function() rec('d') end")();
             return Got();
         }},
        {"default: (double)",
         [&] {
             Make<void(double)>(r)(2.5);
             return Got();
         }},
        {"default: (int, int, int, native pointer)",
         [&] {
             // The pointer is the fourth argument and is left out of the record, so the text holds
             // just the three ints.
             Make<void(int, int, int, void*)>("function(a, b, c, p) rec(a, b, c) end")(1, 2, 3,
                                                                                       nullptr);
             return Got();
         }},
        {"default: a function of two doubles returning a double",
         [&] {
             // 1.5 times 2 is 3, and to_string writes a double with six decimals, hence
             // "3.000000".
             return std::to_string(
                 Make<double(double, double)>("function(a, b) return a * b end")(1.5, 2));
         }},
        {"default: the engine's parameterless UI action",
         [&] {
             Make<void()>("function() rec('a') end")();
             return Got();
         }},
        {"default: the enumerator interface",
         [&] { return std::to_string(Make<bool()>("function() return false end")()); }},
    };
    // The texts follow two styles. Values written by rec use Lua's tostring, such as "true" or
    // "0.5". Results returned to C++ go through std::to_string, where a bool is "1" or "0" and a
    // float has six decimals, such as "0.500000".
    const std::map<std::string_view, std::string> expected = {
        {"no arguments", ""},
        {"the engine's parameterless UI action", "ui"},
        {"predicate on an int", "1"},
        {"(int)", "7"},
        {"(bool)", "true"},
        {"(int, bool)", "1,false"},
        {"(int, int)", "1,2"},
        {"(int, int, bool)", "1,2,true"},
        {"(int, string, bool)", "1,a,true"},
        {"(string, int, char)", "s,2,x"},
        {"(string)", "hi"},
        {"(2D vector)", "1,2"},
        {"(3D vector)", "1,3"},
        {"(int, byte array, bool)", "5,2,true"},
        {"(int, byte array, bool, 64-bit int)", "1,ab,false,1099511627776"},
        {"(string, int)", "a,1"},
        {"(int, string)", "1,a"},
        {"comparison of two ints", "2"},
        {"(int, string, string)", "1,a,b"},
        {"(float)", "0.5"},
        {"(bool, string)", "true,t"},
        {"(float, float)", "0.5,1.5"},
        {"(float, float, float)", "1,2,3"},
        {"(string, int, DisType, string)", "ip,80,4,e"},
        {"function from int to int", "42"},
        {"the tween engine's completion callback", "done"},
        {"the skeletal-animation runtime's track-entry callback", "true"},
        {"the customer-service SDK's unread-message-count callback", "4"},
        {"the enumerator interface", "10"},
        {"(int, int, int, int, native pointer)", "1,2,3,4,nil"},
        {"InfinityGridLayoutGroup.UpdateChildrenCallbackDelegate", "3,target"},
        {"InfinityGridLayoutGroup.UpdateOverCallbackDelegate", "target"},
        {"DragButtonEx.dragEvent over the engine's pointer-event data", "1"},
        {"UIExpand.TableView.CellCall", "nil,nil"},
        {"UIExpand.TableView.SizeCall", "6"},
        {"the engine video player's event handler", "true"},
        {"its time event handler", "true,1.25"},
        {"(scene object)", "target"},
        {"(int, scene object)", "2,target"},
        {"(GameCenterSignature)", "p"},
        {"(AppleIdSignature)", "u"},
        {"(GoogleSignature)", "t"},
        {"(AppTrackingAuth)", "3"},
        {"(PhysicEventConnector, collider)", "target,target"},
        {"(collider)", "target"},
        {"(collision)", "target"},
        {"(colour)", "1"},
        {"(BarrageShotExp)", "target"},
        {"(character-controller hit)", "target"},
        {"the tween engine's float getter", "0.500000"},
        {"its 3D-vector getter", "3.000000"},
        {"the recycling list view's item getter (list view, index) returning an item", "target"},
        {"the video-playback package's event callback (player, event type, error code)",
         "true,2,0"},
        {"the engine's on-screen-keyboard status callback", "1"},
        {"the engine input field's character-validation callback", "A"},
        {"a callback taking the Google Sign-In SDK's task of a signed-in user", "true"},
        {"default: no arguments", "d"},
        {"default: (double)", "2.5"},
        {"default: (int, int, int, native pointer)", "1,2,3"},
        {"default: a function of two doubles returning a double", "3.000000"},
        {"default: the engine's parameterless UI action", "a"},
        {"default: the enumerator interface", "0"},
    };
    // Pins the size of the list. A new callback type needs this number raised and an entry with
    // the same name in both maps above.
    ASSERT_EQ(VexaGenCfg::CallbackTypes().size(), 62u);
    for (const auto& type : VexaGenCfg::CallbackTypes()) {
        auto check = checks.find(type.name);
        // The loop follows the list and not the map, so a listed type without a check stops the
        // test here and is named.
        ASSERT_NE(check, checks.end()) << "no check for " << type.name;
        // Cleared before each check. Otherwise a callback that was not called could pass on the
        // text left by the previous one.
        Lua("got = nil");
        std::string result;
        // An exception becomes the result text, so one broken conversion is reported under its own
        // name and the remaining types are still checked.
        try {
            result = check->second();
        } catch (const std::exception& e) {
            result = std::string("threw: ") + e.what();
        }
        // The names must match those in the list exactly: at() throws for a name missing from the
        // expected map.
        EXPECT_EQ(result, expected.at(type.name)) << type.name << " as " << type.signature;
    }
    // Two conversions of one Lua function are one callback: removable by a fresh one.
    Lua("same = function() end");
    // The same global is converted twice into separate C++ objects. They have to compare equal by
    // the Lua function behind them, or a callback added through one conversion could not be
    // removed through another.
    const auto a = vm->GetGlobal<lua::Function<void()>>("same").value();
    const auto b = vm->GetGlobal<lua::Function<void()>>("same").value();
    EXPECT_TRUE(a == b);
}

TEST_F(BindingConfigTest, RectanglesAndNavigationHitsCrossAsValuesWithTheirMembers) {
    for (const auto& value : VexaGenCfg::AdditionalProperties()) {
        // The value is set again for every member, so each look-up starts from a fresh copy.
        for (std::string_view member : value.members) {
            const std::string name(value.name);
            // Every name other than "Rect" is treated as a navigation hit, so a further value type
            // in the list needs a branch of its own here.
            if (name == "Rect") {
                vm->SetGlobal("v", engine::Rect{1, 2, 3, 4});
            } else {
                engine::NavMeshHit hit;
                hit.position = {1, 2, 3};
                hit.hit = true;
                vm->SetGlobal("v", hit);
            }
            // Only a missing member gives nil. A member that holds 0 or false still counts as
            // present.
            Lua("ok = v." + std::string(member) + " ~= nil");
            EXPECT_TRUE(vm->GetGlobal<bool>("ok").value_or(false)) << name << "." << member;
        }
    }
    // Copies: a change in Lua does not reach the native value.
    engine::Rect rect{1, 2, 3, 4};
    // The rectangle is copied into Lua. Writing 9 to v.x changes only that copy, so the native x
    // stays 1, while the third value, 3, is read back as the width.
    vm->SetGlobal("v", rect);
    Lua("v.x = 9 got = tostring(v.width)");
    EXPECT_EQ(rect.x, 1);
    EXPECT_EQ(Got(), "3");
    const auto gc = VexaGenCfg::GCOptimize();
    // Pins the number of types in this list, so adding or removing one has to be repeated here.
    EXPECT_EQ(gc.size(), 4u);
}

}  // namespace
}  // namespace corva::startup
