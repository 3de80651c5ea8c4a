// Singletons: creation on first access, disposal order at quit, the host object, and the
// failure cases (a failing dispose, a failing creation, creation during disposal).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/game_client.h"
#include "client/core/singleton.h"
#include "core_fixture.h"
#include "support/fake_game_client.h"

namespace corva {
namespace {

// One event list shared by every Svc type, so the relative order of their constructors and hooks
// can be compared.
std::vector<std::string> gEvents;

// Each letter yields a separate class, with its own singleton instance and its own copy of the
// static switches.
template <char Id>
class Svc : public Singleton<Svc<Id>> {
  public:
    int constructed = 0;
    Svc() { gEvents.push_back(std::string("new ") + Id); }
    // Static, so a test can set the switches and hooks before any instance exists.
    static inline bool failDispose = false;
    static inline bool failCreate = false;
    static inline std::function<void()> onCreate;
    static inline std::function<void()> onDispose;

  protected:
    // The event is recorded first and the throw comes last, so a failed creation still leaves its
    // "create" entry and has already run its hook.
    void OnCreate() override {
        gEvents.push_back(std::string("create ") + Id);
        if (onCreate) onCreate();
        if (failCreate) throw std::runtime_error("create failed");
    }
    void OnDispose() override {
        gEvents.push_back(std::string("dispose ") + Id);
        if (onDispose) onDispose();
        // Thrown after the event is recorded, so a failing disposal still counts as having been
        // attempted.
        if (failDispose) throw std::runtime_error("dispose failed");
    }
};
using A = Svc<'A'>;
using B = Svc<'B'>;
using C = Svc<'C'>;

class Hosted : public MonoSingleton<Hosted> {
  public:
    // Static counters stay readable after the component itself has been destroyed.
    static inline int creates = 0, disposes = 0;

  protected:
    void OnCreate() override { ++creates; }
    void OnDispose() override { ++disposes; }
};

class SingletonTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        gEvents.clear();
        // Hooks may capture a test's locals by reference, so one left over from an earlier test
        // would refer to variables that no longer exist.
        for (auto* f : {&A::onCreate, &B::onCreate, &C::onCreate, &A::onDispose, &B::onDispose,
                        &C::onDispose})
            *f = nullptr;
        A::failDispose = B::failDispose = C::failDispose = false;
        A::failCreate = B::failCreate = C::failCreate = false;
        Hosted::creates = Hosted::disposes = 0;
    }
};

TEST_F(SingletonTest, CreatedOnceEvenWhenTouchedFromOnCreate) {
    B::onCreate = [] {
        // A is first touched while B's OnCreate is still running, which is why "new A" follows
        // "create B" in the expected list.
        A::Instance();
        EXPECT_EQ(B::Instance(), B::Instance());  // the object under construction
    };
    EXPECT_FALSE(B::IsCreated());
    B::Instance()->MakeSureCreated();
    EXPECT_TRUE(B::IsCreated());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"new B", "create B", "new A", "create A"}));
}

TEST_F(SingletonTest, DisposeAllInCreationOrderThenHostDestroyed) {
    A::Instance();
    B::Instance();
    C::Instance();
    Hosted::Instance();
    // The Ref tests false once the object is destroyed, so it can be checked both during and after
    // disposal.
    engine::Ref<engine::GameObject> host = AllSingleton::Singleton();
    C::onDispose = [&] { EXPECT_TRUE(host) << "host must outlive the plain singletons"; };
    AllSingleton::DisposeAll();
    // Three services log "new" and "create" each, so the first 6 entries are creation and the rest
    // is disposal. Hosted writes nothing to this list.
    EXPECT_EQ(std::vector<std::string>(gEvents.begin() + 6, gEvents.end()),
              (std::vector<std::string>{"dispose A", "dispose B", "dispose C"}));
    EXPECT_FALSE(host);
    EXPECT_EQ(Hosted::disposes, 1);
    EXPECT_FALSE(A::IsCreated());
    EXPECT_FALSE(Hosted::IsCreated());
}

TEST_F(SingletonTest, DisposeTwiceDisposesOnce) {
    A::Instance()->Dispose();
    // By now there is no current instance, and the call must do nothing instead of creating or
    // disposing one.
    A::DisposeCurrent();
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "dispose A"), 1);
    EXPECT_FALSE(A::IsCreated());
}

TEST_F(SingletonTest, FailingDisposeIsLoggedAndTheRestGoOn) {
    A::Instance();
    B::Instance();
    engine::Ref<engine::GameObject> host = AllSingleton::Singleton();
    // A was created first and so is disposed first; its exception comes before B's turn, which
    // makes B's entry proof that the loop went on.
    A::failDispose = true;
    AllSingleton::DisposeAll();
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "dispose B"), 1);
    EXPECT_FALSE(A::IsCreated());
    EXPECT_FALSE(host);
    EXPECT_TRUE(log.Contains("dispose failed"));
}

TEST_F(SingletonTest, FailedCreationIsNotKeptAndIsRetried) {
    A::failCreate = true;
    // The exception from OnCreate reaches the caller of Instance().
    EXPECT_THROW(A::Instance(), std::runtime_error);
    EXPECT_FALSE(A::IsCreated());
    A::failCreate = false;
    EXPECT_NE(A::Instance(), nullptr);
    AllSingleton::DisposeAll();
    // Two objects were constructed but only one disposal is logged: the failed one must not have
    // stayed registered.
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "dispose A"), 1);
}

TEST_F(SingletonTest, SingletonCreatedDuringDisposalIsDisposedBeforeTheEnd) {
    A::Instance();
    // C joins while disposal is already under way, so DisposeAll has to pick up singletons added
    // after it started.
    A::onDispose = [] { C::Instance(); };  // e.g. a quit script starting a timer
    AllSingleton::DisposeAll();
    EXPECT_EQ(gEvents.back(), "dispose C");
    EXPECT_FALSE(C::IsCreated());
}

TEST_F(SingletonTest, ComponentSingletonComesBackOnANewHost) {
    Hosted* first = Hosted::Instance();
    EXPECT_EQ(first->gameObject()->name(), "Singleton");
    EXPECT_EQ(Hosted::Instance(), first);
    // Destroys the host directly, without DisposeAll. The component goes with it and still gets
    // its OnDispose, so first must not be used from here on.
    engine::DestroyImmediate(AllSingleton::Singleton());
    EXPECT_FALSE(Hosted::IsCreated());
    Hosted* second = Hosted::Instance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject()->name(), "Singleton");
    EXPECT_EQ(Hosted::creates, 2);
    EXPECT_EQ(Hosted::disposes, 1);
}

TEST_F(SingletonTest, StrayDuplicateNeitherInitialisesNorTearsDown) {
    Hosted* live = Hosted::Instance();
    // AddComponent bypasses Instance(), giving a second Hosted while the first is live. Its hooks
    // must not run, so creates stays at 1 and disposes at 0.
    auto* stray = engine::GameObject::Create("stray")->AddComponent<Hosted>();
    EXPECT_EQ(Hosted::creates, 1);
    engine::DestroyImmediate(stray->gameObject());
    EXPECT_EQ(Hosted::disposes, 0);
    EXPECT_EQ(Hosted::Instance(), live);
}

using FakeClient = testing::FakeClientComponent;

TEST_F(SingletonTest, ClientFacadeNeverDangles) {
    EXPECT_EQ(GameClient::Get(), nullptr);
    auto* client = engine::GameObject::Create("GameMain")->AddComponent<FakeClient>();
    GameClient::Set(client);
    EXPECT_EQ(GameClient::Get(), client);
    EXPECT_EQ(GameClient::Get()->clientObject()->name(), "GameMain");
    EXPECT_EQ(GameClient::Setting(), nullptr);  // this one has no settings
    // Nothing calls Set(nullptr) here; Get must return null just because the registered
    // component's object is gone.
    engine::DestroyImmediate(client->gameObject());
    EXPECT_EQ(GameClient::Get(), nullptr);
}

}  // namespace
}  // namespace corva
