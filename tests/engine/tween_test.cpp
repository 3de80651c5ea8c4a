// The tween engine, stepped by hand.

#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/object.h"

namespace engine::tween {
namespace {

// Each test gets a manager of its own and moves time by calling Update with a scaled and an
// unscaled delta, so no real clock is involved. Errors the manager reports are collected as text
// for the tests to read.
class TweenTest : public ::testing::Test {
  protected:
    TweenTest() {
        // The message arrives as a view, so it is copied into a string that outlasts the call.
        tweens.SetErrorHandler([this](std::string_view e) { errors.emplace_back(e); });
    }

    // Getter and setter hold a reference to the caller's float, which must stay alive for as long
    // as the tween can still be stepped.
    Tween FloatTo(float& value, float end, float duration) {
        return tweens.To<float>([&value] { return value; }, [&value](float v) { value = v; }, end,
                                duration);
    }
    // Frames of the same scaled and unscaled length.
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) tweens.Update(dt, dt);
    }

    TweenManager tweens;
    std::vector<std::string> errors;
};

TEST_F(TweenTest, LinearByDefaultAndTheLastStepLandsExactlyOnTheEnd) {
    float v = 0.3f;
    auto t = FloatTo(v, 0.7f, 1.0f);
    tweens.Update(0.25f, 0.25f);
    // A quarter of the way from 0.3 to 0.7 is 0.4. The seven frames after it bring the time to
    // 0.95, and the one after those passes the end.
    EXPECT_FLOAT_EQ(v, 0.4f);
    // Frames whose sum only approximates the duration still end on the exact value.
    for (int i = 0; i < 7; ++i) tweens.Update(0.1f, 0.1f);
    // A handle reads as true while its tween is alive and as false once it has ended.
    EXPECT_TRUE(t);
    tweens.Update(0.1f, 0.1f);
    // Compared exactly, because start + (end - start) * 1 can be a rounding error away from 0.7.
    EXPECT_EQ(v, 0.7f);
    EXPECT_FALSE(t);
    EXPECT_EQ(tweens.ActiveCount(), 0);

    // A fade to zero must read exactly zero at the end, whatever the ease.
    float alpha = 1.0f;
    // This ease overshoots, so alpha dips below zero on the way. The fourth frame reaches 0.4 s,
    // past the 0.3 s duration.
    FloatTo(alpha, 0.0f, 0.3f).SetEase(Ease::OutBack);
    Frames(4, 0.1f);
    EXPECT_EQ(alpha, 0.0f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    float v = 0.0f;
    auto t = FloatTo(v, 10.0f, 1.0f).SetDelay(0.5f);
    tweens.Update(0.4f, 0.4f);
    EXPECT_EQ(v, 0.0f);
    v = 5.0f;                   // changed during the delay
    tweens.Update(0.2f, 0.2f);  // 0.1 s into the tween itself
    // From 5 to 10, a tenth of the way: 5.5. A start value read at creation would have given 1.
    EXPECT_FLOAT_EQ(v, 5.5f);
}

TEST_F(TweenTest, KillStopsWithoutCompletingAndCompleteJumpsToTheEnd) {
    int target = 0;
    struct Case {
        bool complete;
        float value;
        int completions;
    };
    // A plain kill leaves the value at 2.5 and skips OnComplete; a completing one writes 10 and
    // calls it once. OnKill runs in both cases.
    for (Case c : {Case{false, 2.5f, 0}, Case{true, 10.0f, 1}}) {
        SCOPED_TRACE(c.complete ? "complete" : "kill");
        float v = 0.0f;
        int completions = 0;
        int kills = 0;
        auto t = FloatTo(v, 10.0f, 1.0f)
                     .SetTarget(&target)
                     .OnComplete([&] { ++completions; })
                     .OnKill([&] { ++kills; });
        float other = 0.0f;
        FloatTo(other, 1.0f, 1.0f);  // no target: untouched
        tweens.Update(0.25f, 0.25f);
        // Returns the number of tweens it ended for that target, so the repeat at the bottom of
        // the loop finds none.
        EXPECT_EQ(tweens.Kill(&target, c.complete), 1);
        EXPECT_FALSE(t);
        EXPECT_FLOAT_EQ(v, c.value);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(kills, 1);
        // Shows that the dead tween writes no more. It also finishes the other tween, which refers
        // to a float that ends with this pass of the loop.
        tweens.Update(1.0f, 1.0f);
        EXPECT_FLOAT_EQ(v, c.value);
        EXPECT_EQ(other, 1.0f);
        EXPECT_EQ(tweens.Kill(&target), 0);
    }
}

TEST_F(TweenTest, CompleteBeforeTheFirstStepStillReadsTheStartValue) {
    float v = 4.0f;
    std::vector<float> seen;
    auto t = tweens
                 .To<float>([&] { return v; },
                            [&](float x) {
                                v = x;
                                seen.push_back(x);
                            },
                            8.0f, 2.0f)
                 .SetDelay(1.0f)
                 .SetLoops(3, LoopType::Yoyo);
    // Nothing has been stepped and the delay is still to run, yet one write of the final value is
    // all the setter sees. Three yoyo loops go forward, back, forward and end on 8; an even number
    // would end on 4.
    t.Complete();
    EXPECT_EQ(v, 8.0f);  // odd yoyo count ends forward
    EXPECT_EQ(seen, std::vector<float>{8.0f});
    EXPECT_FALSE(t);
}

TEST_F(TweenTest, RealTimeDelayedCallIgnoresTimeScaleZero) {
    int fired = 0;
    int scaledFired = 0;
    // Delayed calls count unscaled time unless the last argument is false, as in the second one.
    auto call = tweens.DelayedCall(0.3f, [&] { ++fired; });
    tweens.DelayedCall(
        0.3f, [&] { ++scaledFired; }, false);
    // Paused game: the scaled delta is 0, real time goes on.
    tweens.Update(0.0f, 0.2f);
    EXPECT_EQ(fired, 0);
    // Real time is now 0.4 s, past the 0.3 s delay. The long step after this shows that the call
    // fires once and is then gone.
    tweens.Update(0.0f, 0.2f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(call);
    tweens.Update(0.0f, 5.0f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(scaledFired, 0);
    // The scaled call has seen no time until now, and a delay that is met exactly counts as over.
    tweens.Update(0.3f, 0.3f);
    EXPECT_EQ(scaledFired, 1);
}

TEST_F(TweenTest, SetUpdateMakesAValueTweenIgnoreTimeScale) {
    float scaled = 0.0f;
    float real = 0.0f;
    FloatTo(scaled, 1.0f, 1.0f);
    FloatTo(real, 1.0f, 1.0f).SetUpdate(true);
    // Of the two deltas the first is scaled and the second is not, so only the tween with
    // SetUpdate(true) moves.
    tweens.Update(0.0f, 0.5f);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(real, 0.5f);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    struct Case {
        LoopType type;
        int loops;
        std::vector<float> values;  // after each 0.5 s step
        int stepCompletes;
    };
    // After 1.0 s a restart loop already shows the start of its next round, 0, while a yoyo loop
    // shows its turning point, 1. The last round stays on its final value. Steps of a half are
    // exact in binary, so the lists can be compared with ==.
    const Case cases[] = {
        {LoopType::Restart, 2, {0.5f, 0.0f, 0.5f, 1.0f}, 2},
        {LoopType::Yoyo, 2, {0.5f, 1.0f, 0.5f, 0.0f}, 2},
        {LoopType::Yoyo, 3, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "loops " << c.loops);
        float v = 0.0f;
        int steps = 0;
        int completions = 0;
        auto t = FloatTo(v, 1.0f, 1.0f)
                     .SetLoops(c.loops, c.type)
                     .OnStepComplete([&] { ++steps; })
                     .OnComplete([&] { ++completions; });
        std::vector<float> got;
        for (size_t i = 0; i < c.values.size(); ++i) {
            tweens.Update(0.5f, 0.5f);
            got.push_back(v);
        }
        EXPECT_EQ(got, c.values);
        // The last round counts as a step too, so there are as many step calls as loops, while
        // OnComplete runs once.
        EXPECT_EQ(steps, c.stepCompletes);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(t);
    }
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilled) {
    float v = 0.0f;
    int completions = 0;
    auto t = FloatTo(v, 1.0f, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    // 101 frames of 0.25 s are 25.25 s, or 50.5 rounds of 0.5 s. Fifty are complete, and the next
    // one, a forward round, is halfway.
    Frames(101, 0.25f);
    EXPECT_TRUE(t);
    EXPECT_EQ(t.CompletedLoops(), 50);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // An endless tween has no end of its own, so the completing kill supplies it: the value lands
    // on 1 and OnComplete runs.
    t.Kill(true);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, EasesFollowTheirEquations) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Two worked rows: InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and at 0.75 it is 1 - 0.125.
    // InBack at 0.3 mirrors OutBack at 0.7: 1 - 1.0802 = -0.0802.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::InSine, 1.0f, 1.0f},
        // Overshoots past 1 before settling.
        {Ease::OutBack, 0.7f, 1.0802f},
        {Ease::InBack, 0.3f, -0.0802f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutCubic, 0.5f, 0.875f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.ease)));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f);
        // Each listed ease has to start at 0 and finish at 1, even those that leave that range in
        // between.
        EXPECT_NEAR(Evaluate(c.ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(Evaluate(c.ease, 1.0f), 1.0f, 1e-6f);
    }
    // The numbers behind the names are fixed as well, so adding or moving an entry among them
    // fails here.
    EXPECT_EQ(static_cast<int>(Ease::Linear), 1);
    EXPECT_EQ(static_cast<int>(Ease::InSine), 2);
    EXPECT_EQ(static_cast<int>(Ease::OutSine), 3);
    EXPECT_EQ(static_cast<int>(Ease::InOutBounce), 31);
}

TEST_F(TweenTest, DefaultEaseAppliesToNewValueTweens) {
    // Set before the tween is made. OutQuad at the halfway point is 1 - 0.5 * 0.5 = 0.75.
    tweens.SetDefaultEase(Ease::OutQuad);
    float v = 0.0f;
    FloatTo(v, 1.0f, 1.0f);
    tweens.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.75f);
}

TEST_F(TweenTest, PathsEndOnTheLastPointAndOrient) {
    for (PathType type : {PathType::Linear, PathType::CatmullRom}) {
        SCOPED_TRACE(type == PathType::Linear ? "linear" : "catmull-rom");
        Vector3 pos{0, 0, 0};
        std::vector<Vector3> directions;
        // The path begins at the position the getter returns, so two given points make two legs of
        // 10 units each.
        tweens.Path<Vector3>([&] { return pos; }, [&](const Vector3& p) { pos = p; },
                             {{10, 0, 0}, {10, 0, 10}}, 2.0f, type,
                             [&](const Vector3& d) { directions.push_back(d.normalized()); });
        tweens.Update(0.5f, 0.5f);
        if (type == PathType::Linear) {
            // Constant speed: a quarter of the 20-unit path.
            EXPECT_NEAR(pos.x, 5.0f, 1e-4f);
            EXPECT_NEAR(pos.z, 0.0f, 1e-4f);
            EXPECT_NEAR(directions.back().x, 1.0f, 1e-4f);
        }
        Frames(3, 0.5f);
        // The end is compared exactly for both path types: the last point is hit, not just
        // approached.
        EXPECT_EQ(pos.x, 10.0f);
        EXPECT_EQ(pos.y, 0.0f);
        EXPECT_EQ(pos.z, 10.0f);
        EXPECT_NEAR(directions.back().z, 1.0f, 1e-2f);
    }
}

TEST_F(TweenTest, TypedTweensOfRotationsColoursAndFades) {
    Quaternion rot = Quaternion::identity();
    Rotate([&] { return rot; }, [&](const Quaternion& q) { rot = q; }, Vector3{0, 90, 0}, 1.0f,
           tweens);
    Color color{1, 0.5f, 0.25f, 1};
    Fade([&] { return color; }, [&](const Color& c) { color = c; }, 0.0f, 1.0f, tweens);
    tweens.Update(0.5f, 0.5f);
    EXPECT_NEAR(rot.eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ(color.a, 0.5f);
    // The fade writes its alpha into the colour the getter returns at that step. Working from a
    // copy taken at the start would put green back to 0.5.
    color.g = 0.9f;  // kept by the fade
    tweens.Update(0.5f, 0.5f);
    EXPECT_TRUE(rot.Equals(Quaternion::Euler(0, 90, 0)));
    EXPECT_EQ(color.a, 0.0f);
    EXPECT_EQ(color.g, 0.9f);
}

TEST_F(TweenTest, CallbacksMayAddAndKillTweensDuringAStep) {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    int lateCalls = 0;
    Tween tb;
    auto ta = FloatTo(a, 1.0f, 1.0f).OnUpdate([&] {
        // tb is still empty when this callback is made, which works because it is captured by
        // reference and assigned before the first Update. In the second step the same call meets a
        // tween that is already dead and has to do nothing.
        tb.Kill();  // a later tween in the same pass
        // Created during the pass: first moves in the next Update.
        if (lateCalls++ == 0) FloatTo(c, 1.0f, 1.0f);
    });
    tb = FloatTo(b, 1.0f, 1.0f);
    tweens.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // tb comes after ta in the pass, so it was killed before it could move.
    EXPECT_EQ(b, 0.0f);
    EXPECT_FALSE(tb);
    EXPECT_EQ(c, 0.0f);
    tweens.Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(c, 0.25f);

    // A tween that kills everything, itself included, from its own callback.
    float d = 0.0f;
    // The manager is in the middle of its pass here, and a and c are still running; all three must
    // be gone when Update returns.
    FloatTo(d, 1.0f, 1.0f).OnUpdate([&] { tweens.KillAll(); });
    tweens.Update(0.1f, 0.1f);
    EXPECT_EQ(tweens.ActiveCount(), 0);
    EXPECT_FALSE(ta);
}

TEST_F(TweenTest, CompletingItselfFromItsOwnCallbackIsDeferredSafely) {
    float v = 0.0f;
    int completions = 0;
    Tween self;
    // The callback refers to self before it is assigned, and is first run by Update. Completing
    // from inside the tween's own step must write the end value and count one completion, not two.
    self = FloatTo(v, 1.0f, 1.0f).OnUpdate([&] { self.Complete(); }).OnComplete([&] {
        ++completions;
    });
    tweens.Update(0.1f, 0.1f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(self);
}

TEST_F(TweenTest, AThrowingCallbackKillsOnlyItsTweenAndIsReported) {
    float v = 0.0f;
    float w = 0.0f;
    int completions = 0;
    auto bad = FloatTo(v, 1.0f, 1.0f)
                   .OnUpdate([] { throw std::runtime_error("broken setter"); })
                   .OnComplete([&] { ++completions; });
    auto good = FloatTo(w, 1.0f, 1.0f);
    // The exception does not leave Update. It reaches the error handler as text, the tween that
    // threw dies without OnComplete, and the next one still gets its step.
    tweens.Update(0.5f, 0.5f);
    EXPECT_FALSE(bad);
    EXPECT_TRUE(good);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("broken setter"), std::string::npos);
    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, DestroyedObjectTargetsAreKilledSilently) {
    struct Probe : Object {
        // Sets the destroyed state only. The probe's memory stays valid until the test ends, so
        // the manager can still ask about it.
        void Destroy() { MarkDestroyed(); }
    } probe;
    float v = 0.0f;
    int completions = 0;
    auto t = FloatTo(v, 1.0f, 1.0f).SetTarget(&probe).OnComplete([&] { ++completions; });
    tweens.Update(0.5f, 0.5f);
    EXPECT_TRUE(tweens.IsTweening(&probe));
    probe.Destroy();
    // The target is checked before the value is written, so v stays at 0.5, and OnComplete is
    // skipped although the full second has passed.
    tweens.Update(0.5f, 0.5f);
    EXPECT_FALSE(t);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, SequencesPlaceTweensOnOneTimeline) {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    std::vector<std::string> order;
    auto seq = tweens.NewSequence();
    // The sequence now drives its members. On its timeline a runs from 0 to 1, b joins it from 0
    // to 0.5, the interval lasts until 1.5, the callback sits at 1.5, and c runs from there to
    // 2.5.
    seq.Append(FloatTo(a, 1.0f, 1.0f).OnComplete([&] { order.push_back("a"); }))
        .Join(FloatTo(b, 2.0f, 0.5f))
        .AppendInterval(0.5f)
        .AppendCallback([&] { order.push_back("callback"); })
        .Append(FloatTo(c, 3.0f, 1.0f));
    seq.OnComplete([&] { order.push_back("sequence"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);

    tweens.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(b, 2.0f);
    tweens.Update(0.75f, 0.75f);  // 1.25: a done, in the interval
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(c, 0.0f);
    tweens.Update(0.75f, 0.75f);  // 2.0: callback passed, c halfway
    // c is 0.5 s into its second, so it shows half of 3. The step jumped over 1.5, and the
    // callback there still ran.
    EXPECT_FLOAT_EQ(c, 1.5f);
    tweens.Update(1.0f, 1.0f);
    EXPECT_EQ(c, 3.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "callback", "sequence"}));
    EXPECT_FALSE(seq);
}

TEST_F(TweenTest, YoyoSequenceReturnsToTheStartValues) {
    float a = 1.0f;
    auto seq = tweens.NewSequence();
    seq.Append(FloatTo(a, 5.0f, 1.0f));
    seq.SetLoops(2, LoopType::Yoyo);
    // The second round runs backwards and is halfway: 5 - 4 * 0.5 = 3.
    tweens.Update(1.5f, 1.5f);
    EXPECT_FLOAT_EQ(a, 3.0f);
    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(a, 1.0f);
    EXPECT_FALSE(seq);
}

TEST_F(TweenTest, SequenceMembersAreRefusedOnceStarted) {
    float a = 0.0f;
    auto started = FloatTo(a, 1.0f, 1.0f);
    tweens.Update(0.1f, 0.1f);
    auto seq = tweens.NewSequence();
    // The tween has already moved, so it cannot be given a new place on a timeline. The sequence
    // reports one error and stays empty, with a duration of 0.
    seq.Append(started);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FLOAT_EQ(seq.Duration(), 0.0f);
}

TEST_F(TweenTest, CapacityIsRecordedAndGrowsAsNeeded) {
    tweens.SetCapacity(2, 1);
    EXPECT_EQ(tweens.tweenCapacity(), 2);
    EXPECT_EQ(tweens.sequenceCapacity(), 1);
    float v[4] = {};
    // Capacity is no upper limit. Four tweens raise 2 to 4, and the second sequence raises 1 to 2;
    // the two are counted apart.
    for (float& x : v) FloatTo(x, 1.0f, 1.0f);
    tweens.NewSequence();
    tweens.NewSequence();
    EXPECT_EQ(tweens.tweenCapacity(), 4);
    EXPECT_EQ(tweens.sequenceCapacity(), 2);
}

TEST_F(TweenTest, ClearDropsEverythingWithoutCallbacks) {
    float v = 0.0f;
    int calls = 0;
    auto t = FloatTo(v, 1.0f, 1.0f).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
    tweens.DelayedCall(0.1f, [&] { ++calls; });
    // Goes further than a kill: not even OnKill runs, and the waiting delayed call is dropped too.
    tweens.Clear();
    EXPECT_FALSE(t);
    EXPECT_EQ(tweens.ActiveCount(), 0);
    tweens.Update(1.0f, 1.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(v, 0.0f);
}

TEST_F(TweenTest, TheSharedManagerIsSteppedThroughTheFacade) {
    float v = 0.0f;
    // The start value is passed in, so there is no getter. Halfway from 0 to 2 is 1.
    Tweens::Float(0.0f, 2.0f, 1.0f, [&](float x) { v = x; });
    Tweens::Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    // The shared manager outlives this test, and its tween refers to the local v, so it has to be
    // emptied before the test returns.
    Tweens::Clear();
    EXPECT_EQ(Tweens::Get().ActiveCount(), 0);
}

}  // namespace
}  // namespace engine::tween
