// The event hub: typed matching, the mismatch lines, handler identity, failures,
// requests, and a handler changing its own list mid-publication.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/corva_main.h"
#include "client/core/hub_events.h"
#include "core_fixture.h"

namespace corva {
namespace {

// The tests publish events and make requests by name through one CorvaMain instance, then compare
// what the handlers recorded with the lines the log captured. A publication walks the handlers
// listed under its name; a handler whose declared parameter types match runs, and one that does
// not match leaves a log line instead. So an empty log is as much a result here as the recorded
// calls. Requests follow the same matching but have one provider per name and return a value. The
// last test covers a separate map reached through CorvaMainEditor.
enum class DisType { Initiative = 0, ConnTimeout = 1 };

// Every method appends to the same vector, so one comparison checks the arguments, the number of
// calls and their order across handlers. Delegates bound to a Listener are identified by object
// and method, which the unsubscribe tests rely on.
struct Listener {
    std::vector<std::string> got;
    void OnText(const std::string& s) { got.push_back("text:" + s); }
    void OnPair(std::string ip, int port) { got.push_back(ip + ":" + std::to_string(port)); }
    void OnNone() { got.push_back("none"); }
};

class HubTest : public testing::CoreTest {
  protected:
    CorvaMain* hub() { return CorvaMain::Instance(); }
    Listener l;
};

TEST_F(HubTest, DeliversToExactTypesInSubscriptionOrder) {
    hub()->Subscribe("E", Delegate<void(const std::string&)>::Bind<&Listener::OnText>(&l));
    // The lambda writes to the same vector as the bound method, so the expected list also fixes
    // the order of the two subscriptions.
    hub()->Subscribe("E", Delegate<void(const std::string&)>(
                              [this](const std::string& s) { l.got.push_back("lambda:" + s); }));
    // The argument is a string literal while both handlers take a string reference, so the literal
    // has to be carried as a string before the types are compared.
    hub()->Notify("E", "hello");
    EXPECT_EQ(l.got, (std::vector<std::string>{"text:hello", "lambda:hello"}));
    EXPECT_TRUE(log.entries().empty());
}

// The typed table and the string form are one hub: a typed publication reaches a handler
// subscribed by the name the scripts know, and the other way round; the literal that
// converts is carried as the event's declared type.
TEST_F(HubTest, TypedEventsMeetTheirNames) {
    std::vector<std::string> got;
    hub()->Subscribe("Network_OnConnected",
                     Delegate<void(const std::string&, const int&, const bool&)>(
                         [&](const std::string& ip, const int& port, const bool& server) {
                             got.push_back(ip + ":" + std::to_string(port) + (server ? "+" : "-"));
                         }));
    hub()->Notify(HubEvents::Network_OnConnected, "10.0.0.2", 7001, true);
    hub()->Subscribe(HubEvents::Debug_ShowDebug, Delegate<void(bool)>([&](bool on) {
                         got.push_back(on ? "debug on" : "debug off");
                     }));
    hub()->Notify("Debug_ShowDebug", false);
    EXPECT_EQ(got, (std::vector<std::string>{"10.0.0.2:7001+", "debug off"}));
    // Only errors and warnings are counted, so a log line of another kind would not fail this
    // test.
    EXPECT_EQ(log.Count(engine::LogType::Error) + log.Count(engine::LogType::Warning), 0u);
}

TEST_F(HubTest, UnknownNameOrEmptyListIsSilent) {
    hub()->Notify("Never");
    auto d = Delegate<void()>::Bind<&Listener::OnNone>(&l);
    hub()->Subscribe("Gone", d);
    // After this the name has been used but has no handlers left, a different state from a name
    // that was never subscribed; both must publish without a log line.
    hub()->UnSubscribe("Gone", d);
    hub()->Notify("Gone");
    EXPECT_TRUE(l.got.empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(HubTest, TwiceSubscribedRunsTwiceAndFreshDelegateUnsubscribesFirst) {
    hub()->Subscribe("E", Delegate<void()>::Bind<&Listener::OnNone>(&l));
    hub()->Subscribe("E", Delegate<void()>::Bind<&Listener::OnNone>(&l));
    hub()->Notify("E");
    // The hub does not merge equal delegates: two subscriptions give two calls per publication.
    EXPECT_EQ(l.got.size(), 2u);
    // Removal takes out one matching entry, not all of them, so of the two subscriptions one
    // remains.
    hub()->UnSubscribe("E", Delegate<void()>::Bind<&Listener::OnNone>(&l));  // made afresh
    l.got.clear();
    hub()->Notify("E");
    EXPECT_EQ(l.got.size(), 1u);
    Listener other;
    // Same method but another object, so nothing equals this delegate and the remaining
    // subscription must survive.
    hub()->UnSubscribe("E", Delegate<void()>::Bind<&Listener::OnNone>(&other));  // other target
    l.got.clear();
    hub()->Notify("E");
    EXPECT_EQ(l.got.size(), 1u);
}

TEST_F(HubTest, MismatchLinesByArity) {
    struct Case {
        // Held as a closure so that the loop can clear the log immediately before each
        // publication.
        std::function<void()> publish;
        engine::LogType level;
        std::string text;
    };
    // Every name has one handler taking (float) that no case matches.
    auto sink = Delegate<void(float)>([](float) {});
    // One name per case keeps each publication to a single handler, and so to a single log line.
    for (const char* n : {"M0", "M1", "M1s", "M2", "M3", "M4", "M5", "M6"})
        hub()->Subscribe(n, sink);
    // A null pointer still has a declared type, so a two-argument line can say both: a String
    // first, then nil for this pointer.
    std::string* nullText = nullptr;
    // The level and wording depend on the number of arguments. With none, the line is just the
    // event name. A single argument gives a warning with its type and length: {"token":"secret"}
    // has 18 characters, hence "String, length 18". Longer lists are errors that name the types,
    // with uneven commas and spaces that are part of the expected text.
    std::vector<Case> cases = {
        {[&] { hub()->Notify("M0"); }, engine::LogType::Error, "M0"},
        {[&] { hub()->Notify<std::any>("M1", "text"); }, engine::LogType::Warning,
         "String, length 4"},
        {[&] { hub()->Notify("M1s", std::string("{\"token\":\"secret\"}")); },
         engine::LogType::Warning, "String, length 18"},
        {[&] { hub()->Notify("M2", std::string("a"), nullText); }, engine::LogType::Error,
         "String nil"},
        {[&] { hub()->Notify("M3", 1, true, std::string("x")); }, engine::LogType::Error,
         "Int32, Boolean, String"},
        {[&] { hub()->Notify("M4", 1, 2.0, DisType::ConnTimeout, ObjectArray{}); },
         engine::LogType::Error, "Int32, Double, DisType,Object[]"},
        {[&] { hub()->Notify("M5", 1, 2, 3, 4, 5); }, engine::LogType::Error,
         "Int32, Int32, Int32,Int32 ,Int32"},
        {[&] { hub()->Notify("M6", 1, 2, 3, 4, 5, std::string("s")); }, engine::LogType::Error,
         "Int32, Int32, Int32,Int32 ,Int32,String"},
    };
    for (auto& c : cases) {
        log.Clear();
        c.publish();
        auto entries = log.entries();
        // An assertion rather than an expectation, because the next lines read the first entry.
        ASSERT_EQ(entries.size(), 1u) << c.text;
        EXPECT_EQ(entries[0].type, c.level) << c.text;
        // The whole message is compared, so a line that also printed the argument's content would
        // fail.
        EXPECT_EQ(entries[0].message, c.text);
    }
    EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(HubTest, DeclaredTypesDecideNotRuntimeValues) {
    hub()->Subscribe("E", Delegate<void(std::string, int)>::Bind<&Listener::OnPair>(&l));
    hub()->Notify("E", std::string("10.0.0.1"), 8080);
    // The value 8080 would fit an int, but no conversion is tried, so the handler is skipped and
    // only the first publication is recorded.
    hub()->Notify("E", std::string("10.0.0.1"), int64_t{8080});  // Int64 is another type
    EXPECT_EQ(l.got, (std::vector<std::string>{"10.0.0.1:8080"}));
    EXPECT_EQ(log.Messages(engine::LogType::Error), (std::vector<std::string>{"String Int64"}));
}

TEST_F(HubTest, FailingHandlerIsLoggedByArityAndTheNextRuns) {
    auto fail0 = Delegate<void()>([] { throw std::runtime_error("zero broke"); });
    auto fail2 = Delegate<void(int, int)>([](int, int) { throw std::runtime_error("two broke"); });
    hub()->Subscribe("Z", fail0);
    hub()->Subscribe("Z", Delegate<void()>::Bind<&Listener::OnNone>(&l));
    hub()->Subscribe("T", fail2);
    hub()->Notify("Z");
    hub()->Notify("T", 1, 2);
    EXPECT_EQ(l.got, (std::vector<std::string>{"none"}));
    // An exception from a handler without arguments is logged as Exception, one from a
    // two-argument handler as Error. In both cases the publisher sees no throw.
    EXPECT_EQ(log.Messages(engine::LogType::Exception), (std::vector<std::string>{"zero broke"}));
    EXPECT_EQ(log.Messages(engine::LogType::Error), (std::vector<std::string>{"two broke"}));
}

TEST_F(HubTest, ChangingTheSameListDuringPublicationStopsSafely) {
    Delegate<void()> self;
    int later = 0;
    // The lambda captures the variable by reference because it must pass the very delegate that is
    // subscribed; the variable therefore has to outlive the publication.
    self = Delegate<void()>([&] { hub()->UnSubscribe("S", self); });
    hub()->Subscribe("S", self);
    hub()->Subscribe("S", Delegate<void()>([&] { ++later; }));
    // The changed list is reported to the publisher by a throw, unlike a handler's own exception,
    // which is logged and passed over.
    EXPECT_THROW(hub()->Notify("S"), std::logic_error);
    EXPECT_EQ(later, 0);  // the walk stopped where the change was seen
    hub()->Notify("S");   // the list is intact for the next publication
    // The first handler did remove itself before the walk stopped, so this pass runs only the
    // counter, from 0 to 1.
    EXPECT_EQ(later, 1);
    // Other names may change freely.
    hub()->Subscribe("O",
                     Delegate<void()>([&] { hub()->Subscribe("P", Delegate<void()>([] {})); }));
    // The handler subscribes under P while O is being walked, so the check for changes applies to
    // each name separately.
    EXPECT_NO_THROW(hub()->Notify("O"));
}

TEST_F(HubTest, Requests) {
    // With no provider set, a request returns the empty value of its result type, here an empty
    // array, then 0 and null below, and logs nothing.
    EXPECT_EQ((hub()->Call<ObjectArray>("Core_CallLua", std::string("f"), ObjectArray{})).size(),
              0u);
    EXPECT_EQ(hub()->Call<int>("Nothing", 5), 0);
    EXPECT_EQ(hub()->Call<std::string*>("Nothing", 5), nullptr);
    EXPECT_TRUE(log.entries().empty());

    hub()->SetCall("Twice", Delegate<int(int)>([](int x) { return x; }));
    // A second SetCall under a name replaces the first: 21 gives 42, where the first provider
    // would have given 21.
    hub()->SetCall("Twice", Delegate<int(int)>([](int x) { return 2 * x; }));
    EXPECT_EQ(hub()->Call<int>("Twice", 21), 42);

    // The result type takes part in the match. Asking an int provider for a float yields zero and
    // an error listing the argument type, then the result type.
    EXPECT_EQ(hub()->Call<float>("Twice", 21), 0.0f);
    EXPECT_EQ(log.Messages(engine::LogType::Error), (std::vector<std::string>{"Int32 Single"}));

    hub()->SetCall(
        HubEvents::Core_CallLua.name,
        Delegate<ObjectArray(const std::string&, const ObjectArray&)>(
            [](const std::string& fn, const ObjectArray& args) {
                return ObjectArray{std::any(fn), std::any(static_cast<int>(args.size()))};
            }));
    auto r = hub()->Call<ObjectArray>(HubEvents::Core_CallLua.name, std::string("Lua.F"),
                                      ObjectArray{1, 2});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(r[0]), "Lua.F");
    // The lambda passed here is not the one installed, yet the request falls back to 0 afterwards,
    // so removal does not depend on passing the same delegate.
    hub()->UnSetCall<int, int>("Twice", Delegate<int(int)>([](int) { return 0; }));
    EXPECT_EQ(hub()->Call<int>("Twice", 21), 0);
}

TEST_F(HubTest, EditorRequestMap) {
    int ran = 0;
    CorvaMainEditor::SetCall("Act", Action([&] { ++ran; }));
    CorvaMainEditor::Call("Act");
    CorvaMainEditor::Call("Missing");
    EXPECT_EQ(ran, 1);
    CorvaMainEditor::SetCall("Pair", Delegate<int(int, int)>([](int a, int b) { return a + b; }));
    CorvaMainEditor::Call("Pair");
    // The list holds one error only: calling the absent "Missing" logged none, while "Pair" exists
    // but cannot be run as an action without arguments.
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{"no such action:Pair"}));
    // The typed call reaches the same entry that the plain call refused.
    EXPECT_EQ((CorvaMainEditor::Call<int>("Pair", 2, 3)), 5);
    // The map is reached without an instance, so the test removes its own entries rather than
    // leave them for later tests.
    CorvaMainEditor::UnSetCall("Act");
    CorvaMainEditor::UnSetCall("Pair");
}

}  // namespace
}  // namespace corva
