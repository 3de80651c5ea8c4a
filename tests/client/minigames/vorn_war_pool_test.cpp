// The pack battle's worker pool: round robin, threaded steps against a sequential replay,
// and the lifetimes of workers, groups and queued steps (stop, clear, destroy, a new line).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "client/core/singleton.h"
#include "engine/core/time.h"
#include "minigames_fixture.h"

namespace corva::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Drives march groups and bare actions through the war pool and checks what its threads leave
// behind. Each frame an enabled group queues a step on the worker held in curTaskThread, and that
// worker advances the group's state on its own thread, so the tests drain the pool wherever a step
// could still be writing. HoldAll and ReleaseAll freeze the workers, which lets a test change a
// group while its steps are known to be waiting. The pool is reached through Pool(), and stopping,
// clearing or disposing it affects every group that holds one of its workers.
class VornWarPoolTest : public MinigamesTest {
  protected:
    // Counts exact matches of the empty-pool message, so other log entries do not disturb the
    // totals of 0, 1 and 3 expected below.
    int Warnings() const {
        int n = 0;
        for (const auto& e : log.entries())
            if (e.message == VornWarThreadPool::kEmptyPoolWarning) ++n;
        return n;
    }
};

TEST_F(VornWarPoolTest, RoundRobinFromTheFirstWorker) {
    VornWarThreadPool* pool = Pool();
    EXPECT_FALSE(pool->IsInit());
    // Asking an empty pool gives null and logs one warning. It must not move the round-robin
    // position either, since the first call after InitThreadCount still expects worker 0.
    EXPECT_EQ(pool->GetOneTaskThread(), nullptr);
    EXPECT_EQ(Warnings(), 1);
    pool->InitThreadCount(8);
    ASSERT_EQ(pool->threadList().size(), 8u);
    for (const auto& w : pool->threadList()) EXPECT_TRUE(w->isStart());
    // Every call advances the position, so this loop uses up workers 0 to 7 and the next call
    // comes back to 0.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pool->GetOneTaskThread(), pool->threadList()[i]);
    EXPECT_EQ(pool->GetOneTaskThread(), pool->threadList()[0]) << "the ninth wraps round";
}

TEST_F(VornWarPoolTest, TheFirstGroupStartsEightWorkersAndTheNinthSharesWorkerZero) {
    std::vector<VornWarTroopGroup*> groups;
    for (int i = 0; i < 9; ++i)
        groups.push_back(Group("g" + std::to_string(i), Line({{0, 0, 0}, {0, 0, 5}}, {{1, 0, 0}})));
    // No InitThreadCount comes before this: the groups' first step has to start the pool itself.
    // Nine groups on eight workers put group 8 on worker 8 % 8 = 0.
    Frames(1);
    ASSERT_TRUE(Pool()->IsInit());
    ASSERT_EQ(Pool()->threadList().size(), 8u);
    EXPECT_EQ(groups[0]->curTaskThread, Pool()->threadList()[0]);
    EXPECT_EQ(groups[8]->curTaskThread, Pool()->threadList()[0]);
    EXPECT_EQ(groups[7]->curTaskThread, Pool()->threadList()[7]);
}

TEST_F(VornWarPoolTest, InitThreadCountZeroAndTheCap) {
    // Zero is a valid count: the pool becomes initialised with an empty list, so IsInit alone does
    // not mean that a worker can be had.
    Pool()->InitThreadCount(0);
    EXPECT_TRUE(Pool()->IsInit());
    EXPECT_TRUE(Pool()->threadList().empty());
    VornWarThreadPool::sMaxWorkers = 3;
    // The request is cut to sMaxWorkers, here from 1000 to 3, and logged. The negative count that
    // follows leaves those three workers in place.
    Pool()->InitThreadCount(1000);
    EXPECT_EQ(Pool()->threadList().size(), 3u);
    EXPECT_TRUE(log.Contains("the pool holds at most 3 workers"));
    Pool()->InitThreadCount(-2);
    EXPECT_EQ(Pool()->threadList().size(), 3u);
}

// Threaded runs give, bit for bit, what the same steps give one after another.
TEST_F(VornWarPoolTest, ThreadedStepsMatchASequentialReplay) {
    constexpr int kGroups = 50, kMembers = 30, kFrames = 200;
    // The fixed seed gives the same lines, speeds and frame times on every run, so a mismatch can
    // be reproduced.
    std::mt19937 rng(20261227);
    std::uniform_real_distribution<float> coord(-50, 50), speed(0.5f, 8), dtOf(0.01f, 0.03f);
    struct Replay {
        VornWarTroopGroup* group;
        std::unique_ptr<VornWarGroupState> state;
    };
    std::vector<Replay> runs;
    runs.reserve(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        VornWarBuildMarchLine line;
        line.key = std::to_string(g);
        // Gives 1 to 6 control points: group 5 has six and group 6 has one again, which covers
        // lines with no segment to walk.
        const int points = 1 + g % 6;
        for (int j = 0; j < points; ++j) {
            VornWarBuildMarchLinePoint pt{{coord(rng), 0, coord(rng)}, {}};
            for (int i = 0; i < kMembers; ++i)
                pt.subPoss.push_back({coord(rng) / 25, 0, coord(rng) / 25});
            line.ctrlPoints.push_back(pt);
        }
        VornWarTroopGroup* group = Group("g" + std::to_string(g), line, true, speed(rng));
        // The replay state has to be filled before the first frame, while the group still stands
        // at its start. Copied later, it would already contain steps that the replay is about to
        // apply again.
        Replay r{group, std::make_unique<VornWarGroupState>()};
        r.state->marchLine = line;
        r.state->memberCount = kMembers;
        r.state->curIndex = 0;
        r.state->moveSpeed = group->moveSpeed();
        r.state->curLocalPosition = group->curLocalPosition();
        r.state->curSubTrfList = group->curSubTrfList();
        runs.push_back(std::move(r));
    }
    std::vector<float> dts;
    for (int f = 0; f < kFrames; ++f) {
        player->StepFrame(dtOf(rng));
        // Records the delta the engine reports after the frame rather than the random value passed
        // in, because the replay needs the same number the steps saw, down to the last bit.
        dts.push_back(engine::Time::deltaTime);
    }
    // Workers may still be behind the last frame; comparing before they finish would read
    // half-done states.
    Pool()->DrainAll();
    for (Replay& r : runs) {
        for (float dt : dts) vorn_war::WorkerStep(*r.state, dt);
        const VornWarTroopGroup& g = *r.group;
        SCOPED_TRACE(g.gameObject()->name());
        EXPECT_EQ(g.curIndex(), r.state->curIndex);
        EXPECT_EQ(g.IsArrived(), r.state->IsArrived);
        EXPECT_TRUE(g.curLocalPosition().Equals(r.state->curLocalPosition));
        // Comparing bytes is stricter than float equality: 0.0 and -0.0 compare equal as floats
        // but differ here.
        EXPECT_EQ(std::memcmp(&g.state()->curRotation, &r.state->curRotation, sizeof(Quaternion)),
                  0);
        const auto members = g.curSubTrfList();
        ASSERT_EQ(members.size(), r.state->curSubTrfList.size());
        for (size_t i = 0; i < members.size(); ++i) {
            EXPECT_TRUE(members[i].Pos.Equals(r.state->curSubTrfList[i].Pos)) << i;
            EXPECT_EQ(
                std::memcmp(&members[i].Rot, &r.state->curSubTrfList[i].Rot, sizeof(Quaternion)), 0)
                << i;
        }
    }
}

TEST_F(VornWarPoolTest, ANewLineDropsTheStepsQueuedForTheOldOne) {
    VornWarTroopGroup* g = Group("g", Line({{0, 0, 0}, {0, 0, 100}}, {{1, 0, 0}}), true, 10);
    Pool()->InitThreadCount(8);
    // With the workers held, the five frames pile up as five queued steps. At speed 10 and 0.1 s
    // each, they would move the group 5 units along the old line if they ran.
    Pool()->HoldAll();
    Frames(5, 0.1f);
    const auto old = g->curTaskThread;
    ASSERT_TRUE(old);
    EXPECT_EQ(old->QueuedCount(), 5u);
    g->SetMarchLine(Line({{50, 0, 50}, {50, 0, 0}}, {{2, 0, 0}, {0, 0, 2}}));
    EXPECT_EQ(g->curTaskThread, nullptr) << "the worker is released";
    Pool()->ReleaseAll();
    Pool()->DrainAll();
    // The group stands at the first point of the new line, and each member at that point plus its
    // own offset: 50 + 2 = 52 on x for the first, 50 + 2 = 52 on z for the second.
    EXPECT_TRUE(g->curLocalPosition().Equals({50, 0, 50}));
    EXPECT_EQ(g->curIndex(), 0);
    const auto members = g->curSubTrfList();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(members[0].Pos.Equals({52, 0, 50}));
    EXPECT_TRUE(members[1].Pos.Equals({50, 0, 52}));
}

TEST_F(VornWarPoolTest, DestroyingAGroupWithStepsQueuedTouchesNothingFreed) {
    VornWarTroopGroup* g = Group("g", Line({{0, 0, 0}, {0, 0, 100}}, {{1, 0, 0}}));
    Pool()->InitThreadCount(2);
    Pool()->HoldAll();
    Frames(4, 0.1f);
    // This shared pointer keeps the state alive past the group, so the test can still read it
    // after the four queued steps have been taken off the queue.
    std::shared_ptr<VornWarGroupState> state = g->state();
    engine::DestroyImmediate(g->gameObject());
    Pool()->ReleaseAll();
    Pool()->DrainAll();
    EXPECT_TRUE(state->destroyed);
    EXPECT_TRUE(state->curLocalPosition.Equals({0, 0, 0})) << "no step ran after the destroy";
    // Steps that are skipped must still be counted down, or pending would stay at 4.
    EXPECT_EQ(state->pending.load(), 0);
}

TEST_F(VornWarPoolTest, AfterClearGroupsWithoutAWorkerWarnEachStepAndStay) {
    VornWarTroopGroup* holding = Group("holding", Line({{0, 0, 0}, {0, 0, 100}}, {{1, 0, 0}}));
    Frames(1, 0.1f);
    Pool()->DrainAll();
    ASSERT_TRUE(holding->curTaskThread);
    // The group keeps its pointer to the stopped worker, so it does not ask the pool for another
    // one, and its pushes are dropped without a warning.
    Pool()->Clear();
    EXPECT_TRUE(Pool()->IsInit()) << "Clear keeps the pool initialised";
    EXPECT_TRUE(holding->curTaskThread->isStop());
    const Vector3 held = holding->curLocalPosition();
    log.Clear();
    Frames(3, 0.1f);
    EXPECT_EQ(Warnings(), 0) << "a group on a cleared worker logs nothing";
    EXPECT_TRUE(holding->curLocalPosition().Equals(held));

    VornWarTroopGroup* fresh = Group("fresh", Line({{5, 0, 0}, {5, 0, 100}}, {{1, 0, 0}}));
    // This group has no worker yet and asks again on every frame, so three frames give three
    // warnings. The older group adds none, or the total would be higher.
    Frames(3, 0.1f);
    EXPECT_EQ(Warnings(), 3) << "once per dropped step";
    EXPECT_TRUE(fresh->curLocalPosition().Equals({5, 0, 0}));
    Pool()->InitThreadCount(1);
    Frames(1, 0.1f);
    Pool()->DrainAll();
    EXPECT_GT(fresh->curLocalPosition().z, 0.0f) << "moves again once workers exist";
}

TEST_F(VornWarPoolTest, StopWaitsForTheRunningStepAndDiscardsTheRest) {
    Pool()->InitThreadCount(1);
    auto w = Pool()->threadList()[0];
    std::atomic<bool> began{false}, finished{false}, ranLater{false};
    // The actions capture locals by reference. Waiting for began makes sure the first one is
    // running when the stop comes; otherwise it could be discarded as merely queued and finished
    // would stay false.
    w->PushAction([&] {
        began = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    w->PushAction([&] { ranLater = true; });
    while (!began) std::this_thread::yield();
    Pool()->StopAllThread();
    EXPECT_TRUE(finished) << "StopAllThread returns after the running step";
    EXPECT_FALSE(ranLater) << "queued steps are discarded";
    w->PushAction([&] { ranLater = true; });
    EXPECT_EQ(w->QueuedCount(), 0u) << "a push to a stopped worker is dropped";
    w->Start();
    w->PushAction([&] { ranLater = true; });
    w->Drain();
    EXPECT_FALSE(ranLater) << "a stopped worker never runs again";
}

// A push wakes a sleeping worker; what is pushed while it runs a step, or after a push woke it
// and before it looked at its queue, runs without a wake-up of its own. A lost wake-up would
// leave steps queued: each round must finish well within the deadline.
TEST_F(VornWarPoolTest, EveryPushRunsWhetherTheWorkerSleepsOrIsAwake) {
    Pool()->InitThreadCount(1);
    auto w = Pool()->threadList()[0];
    std::atomic<int> ran{0};
    int pushed = 0;
    // Polls until the counts meet or ten seconds pass. The final equality also fails if an action
    // has run twice.
    auto ranAll = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ran.load() < pushed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        return ran.load() == pushed;
    };
    for (int round = 0; round < 300; ++round) {
        // Odd rounds give the worker time to fall asleep; even ones push as it settles.
        if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::atomic<bool> gate{false};
        // The gate keeps the worker inside this action while up to three more are pushed, so those
        // arrive at a worker that is awake. Each round waits for all its actions before gate goes
        // out of scope.
        w->PushAction([&] {
            while (!gate.load()) std::this_thread::yield();
            ++ran;
        });
        ++pushed;
        for (int k = 0; k < round % 4; ++k, ++pushed) w->PushAction([&] { ++ran; });
        gate = true;
        if (!ranAll()) {
            Pool()->StopAllThread();  // nothing queued may outlive the counters
            FAIL() << "round " << round << ": " << ran.load() << " of " << pushed;
        }
    }
}

TEST_F(VornWarPoolTest, AFailingStepIsLoggedAndTheWorkerGoesOn) {
    Pool()->InitThreadCount(1);
    auto w = Pool()->threadList()[0];
    std::atomic<bool> after{false};
    // An exception that left the thread function would end the process, so the worker has to catch
    // it. The null action after it must not stop the queue either, as the third action shows.
    w->PushAction([] { throw std::runtime_error("bad step"); });
    w->PushAction(nullptr);
    w->PushAction([&] { after = true; });
    w->Drain();
    EXPECT_TRUE(after);
    engine::Log::DeliverPending();
    EXPECT_TRUE(log.Contains("VornWarThreadBody: a step failed: bad step"));
}

TEST_F(VornWarPoolTest, StopAllThreadFromAWorkerDoesNotJoinItself) {
    Pool()->InitThreadCount(2);
    VornWarThreadPool* pool = Pool();
    std::atomic<bool> done{false};
    pool->threadList()[0]->PushAction([&] {
        // A thread cannot join itself, so the call made inside a step has to leave its own worker
        // unjoined. The second call, from the test thread, comes after that step has set done.
        pool->StopAllThread();
        done = true;
    });
    while (!done) std::this_thread::yield();
    pool->StopAllThread();
    for (const auto& w : pool->threadList()) EXPECT_TRUE(w->isStop());
    engine::Log::DeliverPending();
    EXPECT_TRUE(log.Contains("called on a worker"));
}

TEST_F(VornWarPoolTest, DisposeAtQuitStopsAndJoinsEveryWorker) {
    Group("g", Line({{0, 0, 0}, {0, 0, 100}}, {{1, 0, 0}}));
    Frames(2, 0.1f);
    // Takes a copy of the list, because the pool no longer exists when the workers are checked.
    auto workers = Pool()->threadList();
    ASSERT_EQ(workers.size(), 8u);
    // What the quit does; the scripts never called StopAllThread.
    AllSingleton::DisposeAll();
    EXPECT_FALSE(VornWarThreadPool::IsCreated());
    for (const auto& w : workers) EXPECT_TRUE(w->isStop());
}

TEST_F(VornWarPoolTest, DisableWaitsForQueuedStepsBeforeSwappingWorkers) {
    VornWarTroopGroup* g = Group("g", Line({{0, 0, 0}, {0, 0, 100}}, {{1, 0, 0}}));
    Pool()->InitThreadCount(4);
    Pool()->HoldAll();
    Frames(2, 0.1f);
    const auto first = g->curTaskThread;
    // Two steps are still waiting here. If the group took another of the four workers when enabled
    // again, its third step could run beside or before them.
    g->SetEnabled(false);
    EXPECT_EQ(g->curTaskThread, first) << "steps are still queued on it";
    g->SetEnabled(true);
    Frames(1, 0.1f);
    EXPECT_EQ(g->curTaskThread, first) << "the group's steps stay in order on one worker";
    Pool()->ReleaseAll();
    Pool()->DrainAll();
    // Three steps of 0.1 s add up to 0.3, so neither the disable nor the enable lost a queued
    // step.
    EXPECT_FLOAT_EQ(g->curLocalPosition().z, 0.3f);
    g->SetEnabled(false);
    EXPECT_EQ(g->curTaskThread, nullptr) << "nothing queued: released at once";
}

}  // namespace
}  // namespace corva::testing
