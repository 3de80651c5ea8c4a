// Frame-stepped routines: waits, nesting, stopping, failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class Host : public Component {};

// Each test gets one object with one component to own its routines. steps lives in the fixture
// because the coroutines hold it by reference across frames, so it has to outlast every
// resumption.
class RoutineTest : public corva::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        go = GameObject::Create("host");
        host = go->AddComponent<Host>();
    }
    GameObject* go = nullptr;
    Host* host = nullptr;
    std::vector<std::string> steps;
};

// A reference parameter stays a reference inside the coroutine frame, so out must live as long as
// the routine does. Each push comes right after a wait ends, which makes steps.back() tell which
// wait the routine is held at.
Routine Waits(std::vector<std::string>& out) {
    out.push_back("begin");
    co_await NextFrame{};
    out.push_back("frame");
    co_await WaitSeconds{0.09f};
    out.push_back("seconds");
    co_await WaitEndOfFrame{};
    out.push_back("end-of-frame");
}

TEST_F(RoutineTest, RunsToFirstWaitAtOnceThenByFrames) {
    host->StartRoutine(Waits(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    Frames(1, 0.02f);
    EXPECT_EQ(steps.back(), "frame");
    Frames(4, 0.02f);  // 0.08 s of scaled time since the wait began
    EXPECT_EQ(steps.back(), "frame");
    // The fifth frame brings the wait to 0.10 s, past 0.09. "seconds" is pushed too, but it is no
    // longer last by the time the frame has finished.
    Frames(1, 0.02f);
    EXPECT_EQ(steps.back(), "end-of-frame");  // end-of-frame wait is met in the same frame
}

TEST_F(RoutineTest, EndOfFrameLoopRunsOncePerFrame) {
    int runs = 0;
    // The lambda captures nothing and takes n as a parameter. Captures live in the closure, which
    // is a temporary gone after this statement, while parameters are kept in the coroutine frame.
    host->StartRoutine([](int& n) -> Routine {
        for (;;) {
            co_await WaitEndOfFrame{};
            ++n;
        }
    }(runs));
    // The wait stands before the increment, so starting the routine counts nothing. One frame
    // gives 1 and three more give 4.
    Frames(1);
    EXPECT_EQ(runs, 1);
    Frames(3);
    EXPECT_EQ(runs, 4);
}

TEST_F(RoutineTest, RealtimeWaitIgnoresTimeScale) {
    Time::timeScale = 0;
    host->StartRoutine([](std::vector<std::string>& out) -> Routine {
        co_await WaitRealtime{0.05f};
        out.push_back("real");
        co_await WaitSeconds{0.01f};
        out.push_back("scaled");
    }(steps));
    // Three frames of 0.02 s make 0.06 s of real time, enough for the 0.05 s wait. The scaled wait
    // that follows then gets no time at all, so even ten more frames do not end it.
    Frames(3, 0.02f);
    EXPECT_EQ(steps, (std::vector<std::string>{"real"}));
    Frames(10, 0.02f);
    EXPECT_EQ(steps, (std::vector<std::string>{"real"}));  // scaled time stands still
}

TEST_F(RoutineTest, NestedRoutineRunsInPlace) {
    auto child = [](std::vector<std::string>& out) -> Routine {
        out.push_back("child");
        co_await NextFrame{};
        out.push_back("child-done");
    };
    // child is passed by value, so the parent's frame holds its own copy of the closure while it
    // waits.
    host->StartRoutine([](std::vector<std::string>& out, auto child) -> Routine {
        out.push_back("parent");
        co_await child(out);
        out.push_back("parent-done");
    }(steps, child));
    // Awaiting the child runs it up to its first wait within the StartRoutine call, without
    // costing a frame. When the child ends, the parent goes on in that same frame.
    EXPECT_EQ(steps, (std::vector<std::string>{"parent", "child"}));
    Frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"parent", "child", "child-done", "parent-done"}));
}

TEST_F(RoutineTest, StopsWhenHostDestroyedOrDeactivated) {
    auto forever = [](int& n) -> Routine {
        for (;;) {
            // The count rises before the wait, so starting gives 1 and two frames give 3.
            ++n;
            co_await NextFrame{};
        }
    };
    int a = 0, b = 0;
    host->StartRoutine(forever(a));
    auto* other = GameObject::Create("other")->AddComponent<Host>();
    other->StartRoutine(forever(b));
    Frames(2);
    EXPECT_EQ(a, 3);
    // The two hosts end in different ways: one object is switched off but kept, the other is freed
    // at once. Both counters must stay at 3.
    go->SetActive(false);
    DestroyImmediate(other->gameObject());
    Frames(2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(a, 3);  // deactivation ended it for good
}

TEST_F(RoutineTest, StopByHandleAndByMethodName) {
    int n = 0;
    // The registered function is not a coroutine itself. It unpacks the argument and calls an
    // inner lambda, so the frame holds the int by value and refers to neither arg nor this
    // closure. any_cast throws if the argument is not exactly an int.
    host->RegisterRoutine("Tick", [&n](const std::any& arg) -> Routine {
        return [](int& count, int step) -> Routine {
            for (;;) {
                count += step;
                co_await NextFrame{};
            }
        }(n, std::any_cast<int>(arg));
    });
    host->StartRoutine("Tick", 10);
    auto h = host->StartRoutine([](int& count) -> Routine {
        for (;;) {
            ++count;
            co_await NextFrame{};
        }
    }(n));
    // Both routines ran to their first wait: 10 from "Tick" and 1 from the other. With the handle
    // stopped, the next frame adds 10 alone, giving 21.
    EXPECT_EQ(n, 11);
    host->StopRoutine(h);
    Frames(1);
    EXPECT_EQ(n, 21);
    host->StopRoutine("Tick");
    Frames(1);
    EXPECT_EQ(n, 21);
    // An unknown name gives an empty handle and a log line, not an exception.
    EXPECT_FALSE(host->StartRoutine("Missing"));
    EXPECT_TRUE(log.Contains("Missing"));
}

TEST_F(RoutineTest, RoutineThatStopsItselfAndOneThatThrows) {
    host->StartRoutine([](Host* self, std::vector<std::string>& out) -> Routine {
        co_await NextFrame{};
        out.push_back("stopping");
        // The stop arrives while this very routine is running. The body still reaches the next
        // wait, but it must not be resumed from there.
        self->StopAllRoutines();
        co_await NextFrame{};
        out.push_back("never");
    }(host, steps));
    auto* other = GameObject::Create("other")->AddComponent<Host>();
    other->StartRoutine([]() -> Routine {
        co_await NextFrame{};
        // The exception must end up in the log and not escape from Frames(), which would abort the
        // test.
        throw std::runtime_error("routine broke");
    }());
    Frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"stopping"}));
    EXPECT_TRUE(log.Contains("routine broke"));
}

TEST_F(RoutineTest, WaitsForAsyncOperation) {
    // A plain local type with nothing but isDone() is enough for the wait; it needs no engine base
    // class.
    struct Op {
        bool done = false;
        bool isDone() const { return done; }
    };
    auto op = std::make_shared<Op>();
    host->StartRoutine([](std::shared_ptr<Op> o, std::vector<std::string>& out) -> Routine {
        co_await o;
        out.push_back("loaded");
    }(op, steps));
    Frames(2);
    EXPECT_TRUE(steps.empty());
    // The flag changes between frames and nobody is notified, so the routine goes on when the next
    // frame looks at isDone().
    op->done = true;
    Frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"loaded"}));
}

}  // namespace
