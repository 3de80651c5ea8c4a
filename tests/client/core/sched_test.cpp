// The scheduler: tick counting on the single-precision pile, firing ticks under frame
// lengths from 1 ms to 500 ms, changes to the wheel from inside timer actions, very long
// frames and delays, the worker and the call queue back to the main thread, and disposal.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/core/sched.h"
#include "client/core/sched_wheel.h"
#include "core_fixture.h"

namespace corva {
namespace {

using TimeWheel = Sched::TimeWheel;

// Ticks the wheel by whole ticks of exactly jiffies_sec, leaving the pile empty.
void AdvanceTicks(TimeWheel& w, int n) {
    for (int i = 0; i < n; ++i) w.tick(TimeWheel::jiffies_sec);
}

TEST(TimeWheelTest, TicksAreCountedOnTheSinglePrecisionPile) {
    struct Case {
        float frame;
        int frames;
        uint64_t ticks;
    };
    const Case cases[] = {
        {0.001f, 20, 1}, {0.001f, 1000, 50},  {0.02f, 1, 0},    {0.02f, 2, 1},
        {0.1f, 1, 4},    {1.0f / 60, 60, 49}, {0.033f, 30, 49}, {0.05f, 20, 49},
        {0.25f, 4, 50},  {0.5f, 1, 24},       {0.5f, 10, 249},  {0.021f, 1, 1},
    };
    for (const Case& c : cases) {
        TimeWheel w;
        for (int i = 0; i < c.frames; ++i) w.tick(c.frame);
        EXPECT_EQ(w.ticks(), c.ticks) << c.frame << " s x " << c.frames;
        EXPECT_LT(w.pile(), TimeWheel::jiffies_sec);
    }
    TimeWheel w;
    w.tick(0.1f);
    EXPECT_EQ(w.pile(), 0.0199999902f);  // just under 0.02 carried
}

TEST(TimeWheelTest, LevelZeroTimersFireAtTheirTickUnderAnyFrameLength) {
    // Placed with delay d, a timer falls due at tick floor(d / 20) + 1 after placement and
    // runs after the frame that completes that tick.
    const float frames[] = {0.001f, 1.0f / 60, 0.02f, 0.033f, 0.1f, 0.5f};
    const int64_t delays[] = {0, 1, 19, 20, 50, 999, 1000, 5119};
    const int phases[] = {0, 100, 250, 255};
    for (float frame : frames) {
        for (int64_t delay : delays) {
            for (int phase : phases) {
                TimeWheel w;
                AdvanceTicks(w, phase);
                const uint64_t target = w.ticks() + static_cast<uint64_t>(delay / 20) + 1;
                uint64_t firedAt = 0;
                w.add(delay, Action([&] { firedAt = w.ticks(); }));
                uint64_t before = w.ticks();
                for (int i = 0; i < 100000 && firedAt == 0; ++i) {
                    before = w.ticks();
                    w.tick(frame);
                }
                SCOPED_TRACE(::testing::Message()
                             << "frame " << frame << " delay " << delay << " phase " << phase);
                ASSERT_NE(firedAt, 0u);
                EXPECT_LT(before, target);
                EXPECT_GE(firedAt, target);
                EXPECT_EQ(w.count(), 0u);
            }
        }
    }
}

TEST(TimeWheelTest, CoarserLevelTimersFireCloseToTheirDeadline) {
    struct Case {
        int64_t delay;
        double earlyS;  // how far before the deadline it may run
        double lateS;   // how far after, beyond the frame it falls due in
    };
    // 6 s waits on level 1 and moves down when level 0 wraps; a delay just under a level-1
    // slot boundary can be moved down after its deadline and then runs at the next tick.
    const Case cases[] = {{6000, 0.020, 0.020},
                          {5120, 0.020, 0.020},
                          {10220, 0.020, 0.040},
                          {60000, 0.020, 0.040},
                          {1400000, 0.020, 0.040}};
    const float frame = 1.0f / 60;
    for (const Case& c : cases) {
        for (int phase = 0; phase < 300; phase += 7) {
            TimeWheel w;
            for (int i = 0; i < phase; ++i) w.tick(frame);
            const double deadline = w.clock() + c.delay / 1000.0;
            double firedAt = -1;
            w.add(c.delay, Action([&] { firedAt = w.clock(); }));
            while (firedAt < 0 && w.clock() < deadline + 1) w.tick(frame);
            SCOPED_TRACE(::testing::Message() << "delay " << c.delay << " phase " << phase);
            ASSERT_GE(firedAt, 0);
            EXPECT_GE(firedAt, deadline - c.earlyS);
            EXPECT_LE(firedAt, deadline + c.lateS + frame);
        }
    }
}

TEST(TimeWheelTest, BatchHazards) {
    TimeWheel w;
    std::vector<std::string> ran;
    int b = 0, c = 0;
    // A and B fall due in the same tick, A first. A removes B and adds C with delay 0, which
    // takes B's freed record: C must wait for the next tick, and B must not run.
    w.add(0, Action([&] {
              ran.push_back("A");
              w.del(b);
              c = w.add(0, Action([&] { ran.push_back("C"); }));
          }));
    b = w.add(0, Action([&] { ran.push_back("B"); }));
    w.tick(0.021f);
    EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
    EXPECT_FALSE(w.Contains(b));
    EXPECT_TRUE(w.Contains(c));
    w.tick(0.021f);
    EXPECT_EQ(ran, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(w.count(), 0u);
}

TEST(TimeWheelTest, RemovingItselfHandsTheRecordBackOnce) {
    TimeWheel w;
    // Warm the pool so taking a record pops it.
    for (int i = 0; i < 4; ++i) w.add(0, Action([] {}));
    w.tick(0.021f);
    const size_t pooled = TimeWheel::PoolSize();

    int runs = 0, oneShot = 0, repeat = 0;
    oneShot = w.add(0, Action([&] {
                        ++runs;
                        w.del(oneShot);
                    }));
    repeat = w.addRepeat(20, TimeWheel::RepeatAction([&](int id) {
                             ++runs;
                             w.del(id);
                         }));
    EXPECT_NE(repeat, 0);
    EXPECT_EQ(TimeWheel::PoolSize(), pooled - 2);
    for (int i = 0; i < 5; ++i) w.tick(0.021f);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(TimeWheel::PoolSize(), pooled);

    // Records shared by two timers would show up as lost or doubled runs.
    std::set<int> ids;
    std::vector<int> fired;
    for (int i = 0; i < 2000; ++i)
        ids.insert(w.add(i % 300, Action([&fired, i] { fired.push_back(i); })));
    for (int i = 0; i < 40; ++i) w.tick(0.021f);
    EXPECT_EQ(ids.size(), 2000u);
    ASSERT_EQ(fired.size(), 2000u);
    std::set<int> once(fired.begin(), fired.end());
    EXPECT_EQ(once.size(), 2000u);
}

TEST(TimeWheelTest, RepeatingTimersAndHandlers) {
    TimeWheel w;
    std::vector<uint64_t> at;
    int id = w.addRepeat(50, TimeWheel::RepeatAction([&](int) { at.push_back(w.ticks()); }));
    AdvanceTicks(w, 9);
    EXPECT_EQ(at, (std::vector<uint64_t>{3, 6, 9}));
    w.del(id);
    AdvanceTicks(w, 9);
    EXPECT_EQ(at.size(), 3u);

    // A cycle shorter than the frame runs once a frame, not once a cycle.
    int perFrame = 0;
    w.addRepeat(1, TimeWheel::RepeatAction([&](int) { ++perFrame; }));
    for (int i = 0; i < 5; ++i) w.tick(0.1f);
    EXPECT_EQ(perFrame, 5);
    w.clear();

    // A cycle of 0 or less runs once; a handler goes on while it answers true.
    int once = 0, handled = 0;
    w.addRepeat(-5, TimeWheel::RepeatAction([&](int) { ++once; }));
    w.add(0, 20, TimeWheel::Handler([&](int) { return ++handled < 3; }));
    AdvanceTicks(w, 10);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(w.count(), 0u);
}

TEST(TimeWheelTest, IdsCountUpFromOneAndBadIdsAreIgnored) {
    TimeWheel w;
    int runs = 0;
    EXPECT_EQ(w.add(0, Action([&] { ++runs; })), 1);
    EXPECT_EQ(w.add(0, Action([&] { ++runs; })), 2);
    const int third = w.add(100, Action([&] { ++runs; }));
    EXPECT_EQ(third, 3);
    w.tick(0.021f);
    w.del(0);
    w.del(1);  // already fired
    w.del(-7);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(w.Contains(third));
    AdvanceTicks(w, 5);
    EXPECT_EQ(runs, 3);
}

TEST(TimeWheelTest, HugeFramesTakeTheirTicksWithoutSpinning) {
    TimeWheel w;
    std::vector<std::string> ran;
    auto note = [&](const char* n) { return Action([&ran, n] { ran.push_back(n); }); };
    w.add(int64_t{30} * 24 * 3600 * 1000, note("30 days"));
    w.add(600 * 1000, note("10 min"));
    w.add(36000 * 1000, note("10 h"));
    w.add(1000, note("1 s"));
    w.add(TimeWheel::ToMs(std::numeric_limits<float>::infinity()), note("never"));
    w.add(TimeWheel::ToMs(1e30f), note("never"));

    w.tick(600000.0f);  // a week in one frame: past the float pile's 2^19 s limit
    EXPECT_EQ(ran, (std::vector<std::string>{"1 s", "10 min", "10 h"}));
    EXPECT_GE(w.ticks(), 29999990u);
    EXPECT_LT(w.pile(), TimeWheel::jiffies_sec);
    w.tick(1e9f);
    EXPECT_EQ(ran, (std::vector<std::string>{"1 s", "10 min", "10 h", "30 days"}));
    EXPECT_EQ(w.count(), 2u);  // the two unbounded delays stay, removable
    w.clear();
    EXPECT_EQ(w.count(), 0u);
}

TEST(TimeWheelTest, ClockKeepsRunningAfterLongUptime) {
    // Past 2^31 ms (24.8 days) and 2^19 s a float clock and 32-bit deadlines would stall or
    // wrap; timers on every level still fire on time.
    TimeWheel w;
    w.tick(2.2e6f);
    ASSERT_GT(w.now(), int64_t{std::numeric_limits<int32_t>::max()});
    const double start = w.clock();
    for (int i = 0; i < 60; ++i) w.tick(1.0f / 60);
    EXPECT_NEAR(w.clock() - start, 1.0, 1e-6);

    const uint64_t placed = w.ticks();
    uint64_t shortAt = 0;
    double longAt = -1;
    w.add(1000, Action([&] { shortAt = w.ticks(); }));
    const double deadline = w.clock() + 6;
    w.add(6000, Action([&] { longAt = w.clock(); }));
    while (longAt < 0 && w.clock() < deadline + 1) w.tick(1.0f / 60);
    EXPECT_GE(shortAt, placed + 51);
    EXPECT_LE(shortAt, placed + 52);
    EXPECT_NEAR(longAt, deadline, 0.04);
}

TEST(TimeWheelTest, OddDelaysAndFrameTimes) {
    EXPECT_EQ(TimeWheel::ToMs(0.05f), 50);
    EXPECT_EQ(TimeWheel::ToMs(-0.5f), -500);
    EXPECT_EQ(TimeWheel::ToMs(std::nanf("")), 0);
    EXPECT_EQ(TimeWheel::ToMs(std::numeric_limits<float>::infinity()), TimeWheel::kMaxDelayMs);
    EXPECT_EQ(TimeWheel::ToMs(-std::numeric_limits<float>::infinity()), -TimeWheel::kMaxDelayMs);

    TimeWheel w;
    int runs = 0;
    w.add(TimeWheel::ToMs(-3.0f), Action([&] { ++runs; }));  // counts as 0
    w.add(TimeWheel::ToMs(std::nanf("")), Action([&] { ++runs; }));
    for (float bad : {-1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) w.tick(bad);
    EXPECT_EQ(w.clock(), 0);
    EXPECT_EQ(runs, 0);
    w.tick(0.021f);
    EXPECT_EQ(runs, 2);
}

TEST(TimeWheelTest, RandomWorkMatchesADeadlineReference) {
    // Random adds (most short, some on the coarser levels), cancels of live and long-gone
    // ids, and random frame lengths, checked against the deadlines: every timer not
    // cancelled fires once, near its deadline; a cancelled one never does. Few live timers
    // and many ids make ids meet older live ones in the id map.
    struct Expect {
        double deadline = 0;
        bool cancelled = false;
        int fired = 0;
        double firedAt = 0;
    };
    TimeWheel w;
    std::mt19937 rng(1234);
    std::vector<Expect> timers(1);  // by id
    std::vector<int> live;
    auto addOne = [&] {
        const int kind = static_cast<int>(rng() % 100);
        int64_t delay = static_cast<int64_t>(rng() % 2000);
        if (kind >= 90) delay = 5120 + static_cast<int64_t>(rng() % 60000);
        if (kind == 99) delay = 1310720 + static_cast<int64_t>(rng() % 100000);
        const int id = static_cast<int>(timers.size());
        timers.push_back({w.clock() + static_cast<double>(delay) / 1000.0});
        const int got = w.add(delay, Action([&timers, &w, id] {
                                  timers[id].fired++;
                                  timers[id].firedAt = w.clock();
                              }));
        ASSERT_EQ(got, id);
        live.push_back(id);
    };
    for (int frame = 0; frame < 15000; ++frame) {
        for (int k = static_cast<int>(rng() % 3); k > 0; --k) addOne();
        if (rng() % 4 == 0 && !live.empty()) {
            const size_t pick = rng() % live.size();
            const int id = live[pick];
            if (timers[id].fired == 0) timers[id].cancelled = true;
            w.del(id);
            live[pick] = live.back();
            live.pop_back();
        }
        // Cancel-and-add again of one long timer, as a script re-arming a timeout would.
        if (frame % 10 == 0) {
            addOne();
            w.del(static_cast<int>(timers.size()) - 1);
            timers.back().cancelled = true;
            live.pop_back();
        }
        const float frameS =
            (rng() % 10 == 0) ? 0.25f : 0.001f * static_cast<float>(1 + rng() % 40);
        w.tick(frameS);
        std::erase_if(live, [&](int id) { return timers[id].fired > 0; });
    }
    w.tick(4000.0f);  // everything left falls due
    for (size_t id = 1; id < timers.size(); ++id) {
        const Expect& e = timers[id];
        SCOPED_TRACE(::testing::Message() << "timer " << id);
        if (e.cancelled) {
            EXPECT_EQ(e.fired, 0);
            continue;
        }
        ASSERT_EQ(e.fired, 1);
        // A long frame moves coarse timers down by the clock at its end, so they may run up
        // to one frame early.
        if (e.firedAt < 2000) {  // not swept up by the last huge frame
            EXPECT_GE(e.firedAt, e.deadline - 0.021 - 0.25);
            EXPECT_LE(e.firedAt, e.deadline + 0.041 + 0.25);
        }
    }
    EXPECT_EQ(w.count(), 0u);
}

TEST(TimeWheelTest, CancelledTimersLeaveNoTraceInTheirSlot) {
    // A timeout armed and cancelled over and over lands in the same coarse slot each time;
    // the timers kept there still run once each, in the order they were placed.
    TimeWheel w;
    std::vector<int> ran;
    for (int round = 0; round < 3; ++round) {
        w.add(60000, Action([&ran, round] { ran.push_back(round); }));
        for (int i = 0; i < 5000; ++i) w.del(w.add(60000, Action([&ran] { ran.push_back(-1); })));
    }
    EXPECT_EQ(w.count(), 3u);
    for (int i = 0; i < 3100; ++i) w.tick(TimeWheel::jiffies_sec);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(w.count(), 0u);
}

// ---- through the frame loop ----

class SchedTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        CorvaMain::Instance();
    }
    // Frames until pred holds, with a pause each, for work done on the worker.
    template <class P>
    bool FramesUntil(P pred) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred() && std::chrono::steady_clock::now() < giveUp) {
            Frames(1, 0.021f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    static std::string GuardLine(const char* prefix, const std::type_info& callable,
                                 const std::string& text) {
        return prefix + sched_detail::CallableName(callable) + " " + text + " \n" + text;
    }
};

TEST_F(SchedTest, RegistersItsStepOnceAtFirstUse) {
    const size_t before = SchedulerService::UpdateActions.size();
    Sched::Instance();
    Sched::Instance()->DelayedCall(1, Action([] {}));
    EXPECT_EQ(SchedulerService::UpdateActions.size(), before + 1);
    EXPECT_TRUE(Sched::IsMainThread());
}

TEST_F(SchedTest, DelayedCallsRunInTheFrameThatCompletesTheirTick) {
    auto* s = Sched::Instance();
    std::vector<int64_t> at;
    auto record = [&] { return Action([&] { at.push_back(engine::Time::frameCount); }); };
    const int64_t first = engine::Time::frameCount + 1;
    s->DelayedCall(0, record());
    s->DelayedCall(0.05f, record());  // third tick
    Frames(1, 0.015f);                // no tick yet
    EXPECT_TRUE(at.empty());
    Frames(1, 0.015f);  // 0.03 s: the first tick
    Frames(2, 0.021f);  // ticks two and three
    EXPECT_EQ(at, (std::vector<int64_t>{first + 1, first + 3}));
}

TEST_F(SchedTest, RepeatAndRemoveFromInsideAnAction) {
    auto* s = Sched::Instance();
    int runs = 0;
    s->Schedule(0.05f, Delegate<void(int)>([&](int id) {
                    if (++runs == 3) Sched::Instance()->RemoveTimer(id);
                }));
    Frames(30, 0.021f);
    EXPECT_EQ(runs, 3);

    int delayedRuns = 0;
    int self = 0;
    self = s->DelayedCall(0, Action([&] {
                              ++delayedRuns;
                              Sched::Instance()->RemoveTimer(self);
                          }));
    s->RemoveTimer(Sched::INVALID_TIMERID);
    Frames(5, 0.021f);
    EXPECT_EQ(delayedRuns, 1);
    EXPECT_EQ(s->timerWheel()->count(), 0u);
}

TEST_F(SchedTest, AFailingActionIsLoggedAndTheOthersRun) {
    auto* s = Sched::Instance();
    std::vector<std::string> ran;
    s->DelayedCall(0, Action([&] { ran.push_back("first"); }));
    s->DelayedCall(0, Action([] { throw std::runtime_error("action broke"); }));
    s->DelayedCall(0, Action([&] { ran.push_back("third"); }));
    int repeats = 0;
    s->Schedule(0.02f, Delegate<void(int)>([&](int) {
                    ++repeats;
                    throw std::logic_error("again");
                }));
    Frames(6, 0.021f);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
    ASSERT_EQ(log.Count(engine::LogType::Exception), 1u + repeats);
    EXPECT_TRUE(log.Contains("std::runtime_error: action broke"));
    // A 20 ms cycle placed again from the frame's clock falls due every second tick, so a
    // failing repeat that keeps its cycle runs on frames 2, 4 and 6.
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(s->timerWheel()->count(), 1u);
}

TEST_F(SchedTest, AsyncResultsReachTheMainThread) {
    auto* s = Sched::Instance();
    std::atomic<bool> jobOnMain{true};
    bool cbOnMain = false;
    int got = 0;
    s->AsyncCall<int>(
        [&] {
            jobOnMain = Sched::IsMainThread();
            return 42;
        },
        [&](int v) {
            cbOnMain = Sched::IsMainThread();
            got = v;
        });
    ASSERT_TRUE(FramesUntil([&] { return got != 0; }));
    EXPECT_EQ(got, 42);
    EXPECT_FALSE(jobOnMain);
    EXPECT_TRUE(cbOnMain);

    // Without a callback the function still runs; without a function nothing does.
    std::atomic<int> bare{0};
    s->AsyncCall<int>([&] { return ++bare; }, nullptr);
    bool called = false;
    s->AsyncCall<int>(nullptr, [&](int) { called = true; });
    ASSERT_TRUE(FramesUntil([&] { return bare == 1; }));
    Frames(2, 0.021f);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(SchedTest, FailuresOnEitherSideAreLoggedAndTheLoopGoesOn) {
    auto* s = Sched::Instance();
    int got = -1;
    s->AsyncCall<int>([]() -> int { throw std::runtime_error("worker broke"); },
                      [&](int v) { got = v; });
    std::atomic<bool> afterJob{false};
    s->AsyncCall(Action([] { throw std::out_of_range("job broke"); }));
    s->AsyncCall(Action([&] { afterJob = true; }));
    bool afterCb = false;
    s->AsyncCall<int>([] { return 1; }, [](int) { throw std::logic_error("callback broke"); });
    s->AsyncCall<int>([] { return 2; }, [&](int) { afterCb = true; });
    ASSERT_TRUE(FramesUntil([&] { return afterCb; }));

    EXPECT_EQ(got, 0);  // the default reaches the callback
    EXPECT_TRUE(afterJob);
    const auto errors = log.Messages(engine::LogType::Error);
    using IntFn = Delegate<int()>;
    using IntCb = Delegate<void(int)>;
    const std::vector<std::string> expected = {
        GuardLine("Exception Call :", typeid(IntFn), "std::runtime_error: worker broke"),
        GuardLine("Exception Async Call :", typeid(Action), "std::out_of_range: job broke"),
        GuardLine("Exception Call :", typeid(IntCb), "std::logic_error: callback broke"),
    };
    EXPECT_EQ(errors, expected);
}

TEST_F(SchedTest, TheMainThreadNeverWaitsBehindALongJob) {
    auto* s = Sched::Instance();
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    s->AsyncCall(Action([&started, released] {
        started.set_value();
        released.wait();
    }));
    started.get_future().wait();
    // Pushed from another thread so that a blocking push fails the test instead of hanging it.
    std::atomic<bool> second{false};
    auto push =
        std::async(std::launch::async, [&] { s->AsyncCall(Action([&] { second = true; })); });
    const bool pushed = push.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(pushed);
    push.wait();
    ASSERT_TRUE(FramesUntil([&] { return second.load(); }));
}

TEST_F(SchedTest, DisposalRunsQueuedJobsDeliversResultsAndStopsEverything) {
    auto* s = Sched::Instance();
    std::vector<int> delivered;
    std::atomic<int> jobs{0};
    for (int i = 1; i <= 3; ++i) {
        s->AsyncCall(Action([&] { ++jobs; }));
        s->AsyncCall<int>([i] { return i; }, [&](int v) { delivered.push_back(v); });
    }
    bool timerRan = false;
    s->DelayedCall(0, Action([&] { timerRan = true; }));
    const size_t lists = SchedulerService::UpdateActions.size();

    AllSingleton::DisposeAll();
    EXPECT_FALSE(Sched::IsCreated());
    EXPECT_EQ(jobs, 3);
    EXPECT_EQ(delivered, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(timerRan);
    EXPECT_LE(SchedulerService::UpdateActions.size(), lists - 1);

    // A later use makes a fresh scheduler with a fresh wheel and worker.
    CorvaMain::Instance();
    int id = Sched::Instance()->DelayedCall(0, Action([&] { timerRan = true; }));
    EXPECT_EQ(id, 1);
    Frames(2, 0.021f);
    EXPECT_TRUE(timerRan);
}

TEST_F(SchedTest, DisposalWhileTheWorkerWaits) {
    Sched::Instance();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let it reach its wait
    AllSingleton::DisposeAll();
    EXPECT_FALSE(Sched::IsCreated());
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace corva
