/*
 * Runs coroutines as entries in one list, each holding a stack of coroutine handles. A co_await
 * passes through await_transform, which builds a wait record; the awaiter stores it in the
 * promise, where Advance reads it to decide whether to resume. Start runs a routine to its first
 * wait, and Step later offers each live entry a chance to go on. Stopping goes through Destroy,
 * which frees the coroutine frames, while the entries themselves stay until the outermost Step
 * erases them.
 */
#include "engine/scene/routine.h"

#include <exception>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine_runner.h"

namespace engine {

using Promise = Routine::promise_type;

namespace {
// Set while the end-of-frame step runs: a routine that waits for the end of the frame from
// inside that step means the end of the next frame.
bool sInEndOfFrameStep = false;

RoutineWait MakeWait(RoutineWait::Kind kind) {
    RoutineWait w;
    w.kind = kind;
    // Except for the end-of-frame and child kinds, a wait made in frame 10 is not due before frame
    // 11, even if its time or condition is already met.
    w.frame = Time::frameCount;
    return w;
}
}  // namespace

Promise::Awaiter Promise::await_transform(NextFrame) {
    return {this, MakeWait(RoutineWait::Kind::NextFrame)};
}

Promise::Awaiter Promise::await_transform(WaitSeconds w) {
    auto wait = MakeWait(RoutineWait::Kind::ScaledTime);
    // Scaled time: the wait stands still while Time::timeScale is 0, unlike WaitRealtime, which
    // reads the clock.
    wait.until = Time::time + w.seconds;
    return {this, std::move(wait)};
}

Promise::Awaiter Promise::await_transform(WaitRealtime w) {
    auto wait = MakeWait(RoutineWait::Kind::RealTime);
    wait.until = SystemClock().Now() + w.seconds;
    return {this, std::move(wait)};
}

Promise::Awaiter Promise::await_transform(WaitEndOfFrame) {
    auto wait = MakeWait(RoutineWait::Kind::EndOfFrame);
    wait.nextEndOfFrame = sInEndOfFrameStep;
    return {this, std::move(wait)};
}

Promise::Awaiter Promise::await_transform(WaitUntil w) {
    auto wait = MakeWait(RoutineWait::Kind::Condition);
    wait.condition = std::move(w.condition);
    return {this, std::move(wait)};
}

Promise::Awaiter Promise::await_transform(WaitWhile w) {
    auto wait = MakeWait(RoutineWait::Kind::Condition);
    wait.condition = [c = std::move(w.condition)] { return !c(); };
    return {this, std::move(wait)};
}

Promise::Awaiter Promise::await_transform(Routine&& child) {
    auto wait = MakeWait(RoutineWait::Kind::Child);
    // Release empties the Routine object, so its destructor cannot destroy a frame that the runner
    // now owns.
    wait.child = child.Release();
    return {this, std::move(wait)};
}

Routine::Routine(Handle h) : handle_(h) {
    static uint64_t sNextSerial = 0;
    // Counting starts at 1 because 0 marks an empty routine, which StopSerial ignores.
    if (h) serial_ = ++sNextSerial;
}

namespace detail {

Routines& Routines::Get() {
    static Routines r;
    return r;
}

RoutineHandle Routines::Start(Component* owner, Routine routine, std::string method) {
    // When a start is refused, the routine parameter still owns its frame and destroys it on
    // return.
    if (!routine.valid() || !owner || !owner->alive()) return {};
    if (!owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (owner->gameObject() ? owner->gameObject()->name() : std::string()) +
                   "' is inactive!");
        return {};
    }
    auto e = std::make_unique<Entry>();
    e->id = nextId_++;
    e->owner = owner;
    e->method = std::move(method);
    e->serial = routine.serial();
    e->stack.push_back(routine.Release());
    // The entry lives on the heap, so this pointer stays good if the routine starts others and
    // entries_ reallocates.
    Entry* raw = e.get();
    entries_.push_back(std::move(e));
    RoutineHandle h{raw->id};
    // A routine runs to its first wait at once.
    raw->running = true;
    raw->stack.back().resume();
    raw->running = false;
    // Advance is needed here because the first wait may be for a child, which must also run to its
    // first wait at once. A routine that ends straight away still returns its handle.
    if (raw->stopped || !Advance(*raw, false)) Destroy(*raw);
    return h;
}

// Works on the innermost routine, the top of the stack. Each turn frees it if finished, starts a
// child it asked for, or resumes it if its wait is due; the first wait that is not due ends the
// call.
bool Routines::Advance(Entry& e, bool endOfFrame) {
    e.running = true;
    struct Done {
        Entry& e;
        ~Done() { e.running = false; }
    } done{e};
    while (!e.stack.empty() && !e.stopped) {
        auto top = e.stack.back();
        if (top.done()) {
            // final_suspend keeps a finished frame in existence, so the error can be read here,
            // but it must be copied out before destroy() frees the promise.
            std::exception_ptr err = top.promise().error;
            top.destroy();
            e.stack.pop_back();
            if (err) {
                Log::Exception("Routine failed: " + ExceptionText(err));
                // A failure ends the whole routine, as it would unwind its callers.
                for (auto h : e.stack) h.destroy();
                e.stack.clear();
                return false;
            }
            if (e.stack.empty()) return false;
            // The parent waited for this child: it goes on at once.
            e.stack.back().resume();
            continue;
        }
        RoutineWait& w = top.promise().wait;
        if (w.kind == RoutineWait::Kind::Child) {
            if (w.child) {
                // The wait holds an untyped handle; rebuilding the typed one gives access to the
                // child's promise. From here the stack owns the child, so the wait's copy is
                // cleared.
                auto child = Routine::Handle::from_address(w.child.address());
                w.child = {};
                e.stack.push_back(child);
                child.resume();
                continue;
            }
            return true;  // the child is on the stack above; never here
        }
        bool due = false;
        const bool laterFrame = Time::frameCount > w.frame;
        switch (w.kind) {
            case RoutineWait::Kind::EndOfFrame:
                // A wait made during Update of frame 10 is due at the end of frame 10; one made
                // inside that end step is due at the end of frame 11. Without the flag, a routine
                // looping on WaitEndOfFrame would be due again immediately and this loop would
                // never finish.
                due = endOfFrame && (!w.nextEndOfFrame || laterFrame);
                break;
            case RoutineWait::Kind::NextFrame:
                due = !endOfFrame && laterFrame;
                break;
            case RoutineWait::Kind::ScaledTime:
                // WaitSeconds{0.5f} made at time 2.0 is due in the first routine step of a later
                // frame where the time is at least 2.5.
                due = !endOfFrame && laterFrame && Time::time >= w.until;
                break;
            case RoutineWait::Kind::RealTime:
                due = !endOfFrame && laterFrame && SystemClock().Now() >= w.until;
                break;
            case RoutineWait::Kind::Condition:
                due = !endOfFrame && laterFrame && (!w.condition || w.condition());
                break;
            case RoutineWait::Kind::Child:
                break;
        }
        if (!due) return true;
        top.resume();
    }
    return !e.stack.empty() && !e.stopped;
}

void Routines::Destroy(Entry& e) {
    // The mark makes Advance leave its loop after the current resume. Destroying a coroutine that
    // is executing is undefined behaviour, so a running entry is freed later, by Start or Step.
    e.stopped = true;
    if (e.running) return;  // the frame is on the stack; the step destroys it after
    // Innermost first, since a child may hold references to locals of the routine that awaits it.
    for (auto it = e.stack.rbegin(); it != e.stack.rend(); ++it) it->destroy();
    e.stack.clear();
}

void Routines::Step(bool endOfFrame) {
    ++depth_;
    const bool outerEndOfFrame = sInEndOfFrameStep;
    sInEndOfFrameStep = endOfFrame;
    // Entries started during the step are appended; index access survives that.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.stopped) continue;
        Component* owner = e.owner.get();
        // An inactive object ends its routines rather than pausing them. The component's own
        // enabled state is not looked at here.
        if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
            Destroy(e);
            continue;
        }
        if (!Advance(e, endOfFrame) || e.stopped) Destroy(e);
    }
    sInEndOfFrameStep = outerEndOfFrame;
    --depth_;
    // A nested Step must not erase, because the outer one is still walking the list by index.
    if (depth_ == 0)
        std::erase_if(entries_,
                      [](auto& e) { return e->stopped && !e->running && e->stack.empty(); });
}

void Routines::Stop(Component* owner, RoutineHandle handle) {
    for (auto& e : entries_)
        if (e->id == handle.id && e->owner.get() == owner) Destroy(*e);
}

void Routines::StopSerial(Component* owner, uint64_t serial) {
    if (serial == 0) return;
    for (auto& e : entries_)
        if (e->serial == serial && e->owner.get() == owner) Destroy(*e);
}

void Routines::Stop(Component* owner, std::string_view method) {
    for (auto& e : entries_)
        if (!e->method.empty() && e->method == method && e->owner.get() == owner) Destroy(*e);
}

void Routines::StopAll(Component* owner) {
    // Entries whose owner is already gone are swept up too, whichever component asked.
    for (auto& e : entries_)
        if (e->owner.get() == owner || !e->owner) Destroy(*e);
}

size_t Routines::running() const {
    size_t n = 0;
    for (auto& e : entries_) n += e->stopped ? 0 : 1;
    return n;
}

void Routines::Clear() {
    for (auto& e : entries_) Destroy(*e);
    entries_.clear();
}

}  // namespace detail
}  // namespace engine
