// The update lists, the main-thread queue under the frame budget, and the hub component
// driving them, including the quit order.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "client/core/hub_events.h"
#include "client/core/profiler_tools.h"
#include "core_fixture.h"

namespace corva {
namespace {

// Binding the same object and member twice gives equal actions, which is what the duplicate check
// and the removal by value are tested with.
struct Counter {
    std::vector<std::string>* out;
    std::string name;
    void Run() { out->push_back(name); }
};

class FrameDriverTest : public testing::CoreTest {
  protected:
    std::vector<std::string> ran;
    // Wraps a new lambda on each call, so an action that is to be removed later has to be kept in
    // a variable.
    Action Named(const std::string& n) {
        return Action([this, n] { ran.push_back(n); });
    }
};

TEST_F(FrameDriverTest, ListKeepsOrderAndOneEntryPerAction) {
    Counter a{&ran, "a"}, b{&ran, "b"};
    SchedulerService::AddUpdate(Action::Bind<&Counter::Run>(&a));
    SchedulerService::AddUpdate(Action::Bind<&Counter::Run>(&b));
    SchedulerService::AddUpdate(Action::Bind<&Counter::Run>(&a));  // fresh but equal
    SchedulerService::OnUpdate();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    SchedulerService::RemoveUpdate(Action::Bind<&Counter::Run>(&b));
    // Removing an action that is not in the list does nothing.
    SchedulerService::RemoveUpdate(Named("never added"));
    ran.clear();
    SchedulerService::OnUpdate();
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
}

TEST_F(FrameDriverTest, ChangesDuringAPass) {
    // self-remove; remove a later one; add one; remove and re-add
    Action self, later, added, readded;
    later = Named("later");
    added = Named("added");
    readded = Named("readded");
    // Captures by reference, since self is assigned only after the lambda is made and removes
    // itself by that variable while it runs.
    self = Action([&] {
        ran.push_back("self");
        SchedulerService::RemoveUpdate(self);
        SchedulerService::AddUpdate(added);
        SchedulerService::RemoveUpdate(readded);
        // Adding it again puts it at the end as a new entry. Its old place was still ahead in this
        // pass, yet it waits for the next one, as added does.
        SchedulerService::AddUpdate(readded);
    });
    Action next = Named("next");
    SchedulerService::AddUpdate(self);
    SchedulerService::AddUpdate(next);
    SchedulerService::AddUpdate(readded);
    SchedulerService::AddUpdate(later);
    Action remover = Action([&] { SchedulerService::RemoveUpdate(later); });
    SchedulerService::AddUpdate(remover);
    // Order is self, next, readded, later, remover; `remover` runs after `later`.
    SchedulerService::OnUpdate();
    // The removal of later comes after its turn, so it runs once and is missing from the second
    // pass.
    EXPECT_EQ(ran, (std::vector<std::string>{"self", "next", "later"}));
    ran.clear();
    SchedulerService::OnUpdate();
    EXPECT_EQ(ran, (std::vector<std::string>{"next", "added", "readded"}));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FrameDriverTest, FailureEndsThePassAndTheNextFrameRunsInFull) {
    // The hub has to exist, because it is what drives the lists when Frames runs.
    CorvaMain::Instance();
    SchedulerService::AddUpdate(Named("first"));
    SchedulerService::AddUpdate(Action([] { throw std::runtime_error("update broke"); }));
    SchedulerService::AddUpdate(Named("after"));
    Frames(2);
    // The exception leaves the pass before "after" is reached, in both frames. The failing action
    // stays in the list, so it is logged twice.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "first"}));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 2u);
}

TEST_F(FrameDriverTest, FailingLateActionSkipsThatFramesDrain) {
    CorvaMain::Instance();
    bool fail = true;
    SchedulerService::AddLateUpdate(Action([&] {
        if (fail) throw std::runtime_error("late broke");
    }));
    // The hub drains the queue after the late list. When a late action throws, the drain is not
    // reached and this entry waits instead of being lost.
    MainThreadActionQueue::Add([&] { ran.push_back("queued"); });
    Frames(1);
    EXPECT_TRUE(ran.empty());
    fail = false;
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"queued"}));
}

TEST_F(FrameDriverTest, FixedListRunsInFixedSteps) {
    CorvaMain::Instance();
    SchedulerService::AddFixedUpdate(Named("fixed"));
    Frames(1, 0.02f);  // first frame has no elapsed time
    Frames(5, 0.02f);  // 0.1 s: two fixed steps
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(FrameDriverTest, DrainStopsAfterTheActionThatCrossesTheBudget) {
    struct Case {
        double frameAtStartMs;
        int queued;
        double eachMs;
        int runsFirst;
    };
    // In the first case the actions end 4, 8 and 12 ms into the drain, and the third is the last.
    // A frame already 40 ms old still runs one. Three of 1 ms all fit, and a single one of 12 ms
    // ends the drain.
    for (Case c : {Case{5, 5, 4, 3}, Case{40, 5, 4, 1}, Case{0, 3, 1, 3}, Case{0, 4, 12, 1}}) {
        // Drops what the previous case left queued; those actions refer to that case's runs
        // variable, which no longer exists.
        MainThreadActionQueue::Clear();
        // The frame start is taken from the fake clock, so advancing it afterwards makes the frame
        // look that old when the drain begins.
        ProfilerTools::FrameBegin();
        clock->Advance(c.frameAtStartMs / 1000.0);
        int runs = 0;
        for (int i = 0; i < c.queued; ++i)
            MainThreadActionQueue::Add([&, c] {
                ++runs;
                clock->Advance(c.eachMs / 1000.0);
            });
        MainThreadActionQueue::Process();
        EXPECT_EQ(runs, c.runsFirst) << "start " << c.frameAtStartMs << " ms";
        ProfilerTools::FrameBegin();
        MainThreadActionQueue::Process();
        EXPECT_LE(runs, c.queued);
    }
}

TEST_F(FrameDriverTest, ActionsAddedDuringADrainWaitAndFailuresAreNotRerun) {
    int failures = 0;
    MainThreadActionQueue::Add([&] {
        ran.push_back("one");
        MainThreadActionQueue::Add([&] { ran.push_back("added"); });
    });
    MainThreadActionQueue::Add([&] {
        ++failures;
        throw std::runtime_error("queued broke");
    });
    MainThreadActionQueue::Add([&] { ran.push_back("behind"); });
    ProfilerTools::FrameBegin();
    // The failing action has already left the queue when its exception comes out of Process.
    // "behind" is still queued, ahead of "added", which joined later.
    EXPECT_THROW(MainThreadActionQueue::Process(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<std::string>{"one"}));
    MainThreadActionQueue::Process();
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "behind", "added"}));
    EXPECT_EQ(failures, 1);
}

TEST_F(FrameDriverTest, ProducersOnOtherThreadsAreNeverLostOrReordered) {
    constexpr int kThreads = 4, kEach = 2000;
    // The queued actions fill these vectors from the draining thread alone, so no lock is needed
    // although four threads produce them.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                MainThreadActionQueue::Add([&, t, i] { seen[t].push_back(i); });
        });
    size_t total = 0;
    while (total < size_t(kThreads * kEach)) {
        // Starts a new frame for each round, so one drain's budget does not limit the next.
        ProfilerTools::FrameBegin();
        MainThreadActionQueue::Process();
        total = 0;
        for (auto& s : seen) total += s.size();
        if (total < size_t(kThreads * kEach)) std::this_thread::yield();
    }
    for (auto& p : producers) p.join();
    for (auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kEach));
        // Sorted means that each thread's own order was kept; how the threads mix is left open.
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
}

// The singleton is created without arguments, so the output goes through a static pointer, which
// must be set before the service is disposed.
struct QuitSvc : Singleton<QuitSvc> {
    static inline std::vector<std::string>* out = nullptr;
    void OnDispose() override { out->push_back("dispose"); }
};

TEST_F(FrameDriverTest, QuitPublishesBeforeAnyDisposeThenClearsTheLists) {
    using Svc = QuitSvc;
    Svc::out = &ran;
    CorvaMain::Instance()->Subscribe(HubEvents::SYS_OnApplicationQuit,
                                     Delegate<void()>([this] { ran.push_back("quit event"); }));
    Svc::Instance();
    SchedulerService::AddUpdate(Named("update"));
    player->Quit();
    // Both entries go to the same vector, which proves the order: subscribers hear of the quit
    // while the services still exist.
    EXPECT_EQ(ran, (std::vector<std::string>{"quit event", "dispose"}));
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 0u);
    EXPECT_FALSE(CorvaMain::IsCreated());
}

TEST_F(FrameDriverTest, DestroyingAStrayHubKeepsTheLiveLists) {
    CorvaMain::Instance();
    SchedulerService::AddUpdate(Named("kept"));
    // A second hub component that is not the live instance. The lists are static and shared, so
    // its destruction must leave them alone.
    auto* stray = engine::GameObject::Create("leftover")->AddComponent<CorvaMain>();
    engine::DestroyImmediate(stray->gameObject());
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 1u);
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
}

}  // namespace
}  // namespace corva
