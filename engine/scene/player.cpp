/*
 * Drives the game one frame at a time. Step reads the system clock, derives the Time values from
 * it, then runs component passes through RunPass, with registered systems, routines and queued
 * destroys in between. RunPass, Quit and SendApplicationFocus walk the World's component list by
 * index and raise its passes counter meanwhile, so the list is not compacted under them. Run
 * repeats Step until a limit or a quit request and finishes with Quit.
 */
#include "engine/scene/player.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine_runner.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

struct Systems {
    std::vector<Player::System> frameStart, afterFixed, afterUpdate, afterLate;
    std::vector<Player::System>& of(Player::Phase p) {
        switch (p) {
            case Player::Phase::FrameStart:
                return frameStart;
            case Player::Phase::AfterFixedUpdate:
                return afterFixed;
            case Player::Phase::AfterUpdate:
                return afterUpdate;
            case Player::Phase::AfterLateUpdate:
                return afterLate;
        }
        return frameStart;
    }
};

// A function-local static is built on first use, so a module can call AddSystem during static
// initialisation, whatever order the files are initialised in.
Systems& AllSystems() {
    static Systems s;
    return s;
}

void RunSystems(Player::Phase phase) {
    for (auto& fn : AllSystems().of(phase)) {
        Guarded(LogType::Exception, "engine system: ", fn);
    }
}

void Call(Component* c, void (Component::*step)()) {
    // The type name goes in front only when the step throws: this runs for every component in
    // every pass, and making the prefix each time allocates for the longer names.
    Guarded(
        LogType::Exception, {}, [&] { (c->*step)(); },
        [c](const std::exception_ptr& e) {
            return std::string(c->TypeName()) + ": " + ExceptionText(e);
        });
}

}  // namespace

void Player::AddSystem(Phase phase, System system) {
    AllSystems().of(phase).push_back(std::move(system));
}

Player::Player(std::shared_ptr<Clock> clock) {
    // With no clock given, clock_ and manual_ stay null and the installed system clock is left
    // alone. manual_ is a non-owning view of clock_, null when that is some other kind of clock.
    if (clock) {
        clock_ = std::move(clock);
        manual_ = dynamic_cast<ManualClock*>(clock_.get());
        SetSystemClock(clock_);
    }
    MainThread::Set();
}

Player::~Player() {
    // Only undo our own clock: a newer player may have installed its own.
    if (clock_ && &SystemClock() == clock_.get()) SetSystemClock(nullptr);
}

void Player::RunPass(void (Component::*step)(), bool startPass) {
    auto& w = detail::World::Get();
    ++w.passes;
    // Components added during the pass wait for the next frame.
    const size_t n = w.components.size();
    for (size_t i = 0; i < n; ++i) {
        // Read the slot afresh each turn: a step may add components, which can reallocate the
        // vector, or destroy some, which nulls their slots.
        Component* c = w.components[i];
        if (!c || !c->alive() || c->destroying_ || !c->isActiveAndEnabled()) continue;
        if (startPass) {
            if (c->started_) continue;
            // Set before the call, so a Start that throws is not repeated and the component still
            // gets its updates. One enabled after the start pass is skipped by the later passes
            // until the next frame has run its Start.
            c->started_ = true;
        } else if (!c->started_) {
            continue;
        }
        Call(c, step);
    }
    --w.passes;
    w.Compact();
}

void Player::Step() {
    // Counted first, so a routine suspended outside any frame resumes in the next one.
    ++Time::frameCount;
    Clock& clock = SystemClock();
    double now = clock.Now();
    // lastNow_ is -1 until the first frame, which therefore gets a delta of zero. A clock that
    // went backwards also counts as zero, below.
    float unscaled = lastNow_ < 0 ? 0.0f : static_cast<float>(now - lastNow_);
    lastNow_ = now;
    if (unscaled < 0) unscaled = 0;

    Time::unscaledDeltaTime = unscaled;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 2, a frame of 0.5 s
    // gives 0.2. The unscaled values keep the full 0.5.
    Time::deltaTime = std::min(unscaled, Time::maximumDeltaTime) * Time::timeScale;
    Time::smoothDeltaTime = Time::smoothDeltaTime * 0.8f + Time::deltaTime * 0.2f;
    Time::unscaledTime += unscaled;
    Time::time += Time::deltaTime;
    Time::realtimeSinceStartup = now;

    Log::DeliverPending();
    RunSystems(Phase::FrameStart);
    RunPass(&Component::Start, true);

    // Fixed steps from the accumulator: several in a long frame, none in a short one.
    fixedAccumulator_ += Time::deltaTime;
    const double fixedStep = Time::fixedDeltaTime;
    // A step of zero or less would never drain the accumulator, and the loop would not end.
    if (fixedStep > 0) {
        // The small tolerance keeps rounding from delaying a step that is due. With a step of 0.02
        // and a delta of 0.05, two steps run and about 0.01 carries over to the next frame.
        while (fixedAccumulator_ + 1e-7 >= fixedStep) {
            fixedAccumulator_ -= fixedStep;
            Time::fixedTime += Time::fixedDeltaTime;
            Time::inFixedTimeStep = true;
            RunPass(&Component::FixedUpdate);
            RunSystems(Phase::AfterFixedUpdate);
            Time::inFixedTimeStep = false;
        }
    }

    RunPass(&Component::Update);
    RunSystems(Phase::AfterUpdate);
    detail::Routines::Get().Step(false);
    RunPass(&Component::LateUpdate);
    RunSystems(Phase::AfterLateUpdate);
    detail::Routines::Get().Step(true);
    detail::World::Get().RunPendingDestroys();
}

void Player::StepFrame(float seconds) {
    MainThread::Assert();
    if (manual_) {
        if (lastNow_ < 0) {
            // Taking the time before the advance gives the first stepped frame its full delta;
            // otherwise Step would treat it as the first reading and use zero.
            lastNow_ = manual_->Now();
        }
        manual_->Advance(seconds);
    }
    Step();
}

void Player::Quit() {
    if (quitDone_) return;
    // Set before the callbacks, so a Quit called from inside OnApplicationQuit returns at once.
    quitDone_ = true;
    auto& w = detail::World::Get();
    ++w.passes;
    const size_t n = w.components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = w.components[i];
        // Only the object's active state is tested, so disabled components and those not yet
        // started are told as well.
        if (c && c->alive() && c->gameObject() && c->gameObject()->activeInHierarchy())
            Call(c, &Component::OnApplicationQuit);
    }
    --w.passes;
    w.Compact();
}

void Player::SendApplicationFocus(bool focused) {
    auto& w = detail::World::Get();
    ++w.passes;
    const size_t n = w.components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = w.components[i];
        if (c && c->alive() && c->gameObject() && c->gameObject()->activeInHierarchy()) {
            Guarded(LogType::Exception, std::string(c->TypeName()) + ": ",
                    [&] { c->OnApplicationFocus(focused); });
        }
    }
    --w.passes;
    w.Compact();
}

int64_t Player::Run(int64_t maxFrames, double maxSeconds) {
    Clock& clock = SystemClock();
    const double start = clock.Now();
    int64_t frames = 0;
    while (!Application::quitRequested) {
        if (maxFrames > 0 && frames >= maxFrames) break;
        // Limits are checked between frames, so a frame that has begun always completes.
        if (maxSeconds > 0 && clock.Now() - start >= maxSeconds) break;
        const double frameStart = clock.Now();
        Step();
        ++frames;
        // Headless: pace frames to the target rate (60 when unset) rather than spin.
        int rate = Application::targetFrameRate > 0 ? Application::targetFrameRate : 60;
        // At a rate of 60 a frame has about 16.7 ms; if the step took 5 ms, the sleep is about
        // 11.7 ms. A manual clock advances by the full 1/60 s instead, with no sleep.
        double wait = 1.0 / rate - (clock.Now() - frameStart);
        if (!manual_ && wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        if (manual_) manual_->Advance(1.0 / rate);
    }
    Quit();
    return frames;
}

}  // namespace engine
