/*
 * Advances tweens and sequences and manages their lifetime. TweenManager::Update gives each live
 * root core to Step, which adds the frame time to its position and calls Goto; Goto turns the
 * position into a loop index and a progress from 0 to 1, applies it and fires callbacks. A
 * sequence's ApplyAt drives its members through that same Goto, so the manager skips them. A kill
 * sets a flag, and Compact drops the core later, outside the pass. Handles hold weak pointers, so
 * setters on a freed tween do nothing.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"

namespace engine::tween {

namespace detail {

namespace {

// Marks a core as inside Goto for the scope, so a callback asking to complete it is
// deferred instead of re-entering.
struct SteppingScope {
    // The old value is kept so that a nested scope on the same core, such as a Rewind from inside
    // Goto, does not clear the mark early.
    explicit SteppingScope(TweenCore& c) : core(c), outer(c.stepping) { core.stepping = true; }
    ~SteppingScope() { core.stepping = outer; }
    TweenCore& core;
    bool outer;
};

}  // namespace

// The delay counts once and the duration once per loop: delay 0.5, duration 2 and 3 loops make
// 6.5. An endless tween counts as one loop inside a sequence, which needs a finite length.
double TweenCore::FullDuration(bool insideSequence) const {
    if (loops < 0 && !insideSequence) return std::numeric_limits<double>::infinity();
    int n = loops < 0 ? 1 : loops;
    return static_cast<double>(delay) + static_cast<double>(duration) * n;
}

float TweenCore::EaseValue(float t) const {
    if (customEase) return customEase(t);
    return Evaluate(ease, t, overshoot, period);
}

// Returns false when the core is dead, including when the callback itself killed it. The caller
// must then stop at once and apply nothing more.
bool TweenCore::Fire(const std::function<void()>& callback) {
    if (callback && !killed) callback();
    return !killed;
}

// Goes back to the first value without firing the tween's own callbacks. The started flag stays
// set, so Startup and onStart do not run again on replay.
void TweenCore::Rewind() {
    if (!started) return;
    SteppingScope scope(*this);
    position = 0.0;
    completedLoops = 0;
    complete = false;
    ApplyAt(0.0f);
}

// Moves to an absolute time that includes the delay. With toEnd the tween finishes whatever the
// time says, even within its delay.
void TweenCore::Goto(double time, bool toEnd) {
    if (killed) return;
    SteppingScope scope(*this);
    position = time;
    if (!toEnd && time < delay) {
        // Only a sequence moves a tween back into its delay.
        if (started) {
            completedLoops = 0;
            complete = false;
            ApplyAt(0.0f);
        }
        return;
    }
    // Startup waits for the first step past the delay and runs before onStart, so that callback
    // sees a tween that is already set up.
    if (!started) {
        started = true;
        Startup();
        if (!Fire(onStart)) return;
    }

    // Endless loops play once inside a sequence, and complete at the end of a loop.
    int64_t loopCount = loops < 0 && (toEnd || parent) ? 1 : loops;
    bool finished;
    int64_t loopIndex;
    double local;
    // A tween without length finishes on its first step, which also keeps the divisions by
    // duration below from seeing zero. An endless one is treated as a single loop here.
    if (toEnd || duration <= 0.0f) {
        if (loopCount < 0) loopCount = 1;
        finished = true;
        loopIndex = loopCount - 1;
        local = 1.0;
    } else {
        // With delay 1, duration 2, 3 loops and time 6, elapsed is 5 of 6, so the loop index is 2
        // and the local progress 0.5.
        double elapsed = std::max(0.0, time - delay);
        double full = loopCount < 0 ? std::numeric_limits<double>::infinity()
                                    : static_cast<double>(duration) * loopCount;
        if (elapsed >= full) {
            finished = true;
            loopIndex = loopCount - 1;
            local = 1.0;
        } else {
            finished = false;
            loopIndex = static_cast<int64_t>(std::floor(elapsed / duration));
            local = (elapsed - static_cast<double>(loopIndex) * duration) / duration;
            // Rounding can leave the quotient just under a whole number while the remainder fills
            // the loop; that point is the start of the next loop.
            if (local >= 1.0) {
                ++loopIndex;
                local = 0.0;
            }
        }
    }
    // Under Yoyo the odd loops run backward: in loop 1, progress 0.25 is applied as 0.75.
    auto mirrored = [this](int64_t index, double t) {
        float p = static_cast<float>(t);
        return loopType == LoopType::Yoyo && (index & 1) ? 1.0f - p : p;
    };

    if (loopIndex > completedLoops) {
        // A sequence must see the end of the loop it leaves, so its members finish.
        if (isSequence) {
            ApplyAt(mirrored(loopIndex - 1, 1.0));
            if (killed) return;
            // Yoyo turns round at the end it has just reached, so only Restart has to begin
            // afresh.
            if (loopType == LoopType::Restart) OnLoopRestart();
        }
        int64_t crossed = loopIndex - completedLoops;
        // Stored before the callbacks, so they read the new count. A long step fires once per loop
        // crossed: a jump to the end of 3 loops fires twice here and once more on completion.
        completedLoops = static_cast<int>(loopIndex);
        for (int64_t i = 0; i < crossed; ++i) {
            if (!Fire(onStepComplete)) return;
        }
    } else if (loopIndex < completedLoops) {
        // A sequence running backward lowers the count silently.
        completedLoops = static_cast<int>(loopIndex);
    }
    // Lets a member that was moved back from its end complete again later.
    if (!finished) complete = false;

    ApplyAt(mirrored(loopIndex, local));
    if (!Fire(onUpdate)) return;
    // The test on complete keeps repeated steps at the end from firing the final callbacks again.
    if (finished && !complete) {
        completedLoops = static_cast<int>(loopCount);
        complete = true;
        if (!Fire(onStepComplete)) return;
        Fire(onComplete);
    }
}

// Turns progress into a time on the sequence's timeline and brings every item to it. The two ends
// bypass the ease, so an ease that is slightly off at 1 cannot leave the last item short.
void SequenceCore::ApplyAt(float p) {
    double length = duration;
    double t = p >= 1.0f ? length : p <= 0.0f ? 0.0 : static_cast<double>(EaseValue(p)) * length;
    bool forward = t >= lastTime_;
    auto visit = [&](Item& item) {
        // An item without a tween is a callback. It fires when its start lies after the last time
        // and up to the new one: moving from 1 to 2 fires one at 2 but not one at 1.
        if (!item.tween) {
            // Callbacks run when the timeline passes them going forward.
            if (forward && item.start <= t && item.start > lastTime_ && item.callback) {
                item.callback();
            }
            return;
        }
        TweenCore& member = *item.tween;
        if (member.killed) return;
        double local = t - item.start;
        if (local < 0.0) {
            // A lastLocal below zero means the member has not been entered, so a member is rewound
            // once on leaving and not on each later step.
            if (item.lastLocal >= 0.0) member.Rewind();
            item.lastLocal = -1.0;
            return;
        }
        double full = member.FullDuration(true);
        local = std::min(local, full);
        // Skips a member that has not moved. Since local is capped at full, a finished member is
        // left alone for the rest of the sequence.
        if (local == item.lastLocal) return;
        item.lastLocal = local;
        // Reaching the full length is passed on as toEnd, so rounding cannot leave the member just
        // short of completion.
        member.Goto(local, local >= full);
    };
    if (forward) {
        for (size_t i = 0; i < items.size() && !killed; ++i) visit(items[i]);
    } else {
        // Going backward the items are undone last to first, so when two drive the same value the
        // earlier one writes last.
        for (size_t i = items.size(); i-- > 0 && !killed;) visit(items[i]);
    }
    // Updated after the visits, because they compare against the previous time.
    lastTime_ = t;
}

}  // namespace detail

// --- Tween handle ---

std::shared_ptr<detail::TweenCore> Tween::Lock() const {
    return core_.lock();
}

bool Tween::IsActive() const {
    auto c = Lock();
    return c && !c->killed;
}

bool Tween::IsPlaying() const {
    auto c = Lock();
    return c && !c->killed && c->playing && !c->complete;
}

bool Tween::IsComplete() const {
    auto c = Lock();
    return c && c->complete;
}

// Unset is replaced by the manager's default at this moment, so changing the default later has no
// effect on this tween. The custom curve is cleared because EaseValue would prefer it.
Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
    if (auto c = Lock()) {
        c->ease = ease == Ease::Unset ? c->manager->defaultEase() : ease;
        c->overshoot = overshootOrAmplitude;
        c->period = period;
        c->customEase = nullptr;
    }
    return *this;
}

Tween& Tween::SetEase(std::function<float(float)> curve) {
    if (auto c = Lock()) c->customEase = std::move(curve);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (auto c = Lock(); c && !c->started) c->delay = std::max(0.0f, seconds);
    return *this;
}

// Any negative count becomes -1, meaning endless, and 0 becomes 1.
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto c = Lock()) {
        c->loops = loops < 0 ? -1 : std::max(loops, 1);
        c->loopType = type;
        if (c->parent) c->manager->ReportError("SetLoops on a sequence member has no effect");
    }
    return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    if (auto c = Lock()) c->ignoreTimeScale = ignoreTimeScale;
    return *this;
}

Tween& Tween::SetTarget(const void* target) {
    if (auto c = Lock()) {
        c->target = target;
        c->targetLife.reset();
    }
    return *this;
}

// Keeps the object's life record, which lets Step drop the tween in safe mode once the object is
// gone. The untyped overload clears that record.
Tween& Tween::SetTarget(const Object* target) {
    if (auto c = Lock()) {
        c->target = target;
        c->targetLife = target ? target->life() : nullptr;
    }
    return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
    if (auto c = Lock()) c->onStart = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto c = Lock()) c->onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
    if (auto c = Lock()) c->onStepComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto c = Lock()) c->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (auto c = Lock()) c->onKill = std::move(callback);
    return *this;
}

// A sequence member cannot be killed on its own; only the sequence that drives it can end it.
// Complete follows the same rule.
void Tween::Kill(bool complete) {
    auto c = Lock();
    if (!c || c->killed || c->parent) return;
    c->manager->Guard(c, [&] { c->manager->KillCore(*c, complete); });
}

void Tween::Complete() {
    auto c = Lock();
    if (!c || c->killed || c->parent) return;
    c->manager->Guard(c, [&] { c->manager->CompleteCore(*c); });
}

void Tween::Pause() {
    if (auto c = Lock()) c->playing = false;
}

void Tween::Play() {
    if (auto c = Lock()) c->playing = true;
}

// The delay is left out, with or without loops.
float Tween::Duration(bool includeLoops) const {
    auto c = Lock();
    if (!c) return 0.0f;
    if (!includeLoops) return c->duration;
    if (c->loops < 0) return std::numeric_limits<float>::infinity();
    return c->duration * static_cast<float>(c->loops);
}

float Tween::Elapsed(bool includeLoops) const {
    auto c = Lock();
    if (!c) return 0.0f;
    // The position includes the delay, so it is taken off first. With delay 1, duration 2 and
    // position 6, elapsed is 5; two completed loops leave 1 for the current loop.
    double e = std::max(0.0, c->position - c->delay);
    if (!includeLoops && c->duration > 0.0f) {
        e = std::min(e - static_cast<double>(c->completedLoops) * c->duration,
                     static_cast<double>(c->duration));
    }
    return static_cast<float>(e);
}

int Tween::CompletedLoops() const {
    auto c = Lock();
    return c ? c->completedLoops : 0;
}

const void* Tween::target() const {
    auto c = Lock();
    return c ? c->target : nullptr;
}

// --- Sequence ---

bool Sequence::Adopt(const Tween& tween, double start, bool join) {
    // The cast holds because a sequence handle is made around a SequenceCore in NewSequence.
    auto seq = std::static_pointer_cast<detail::SequenceCore>(Lock());
    if (!seq || seq->killed) return false;
    auto member = tween.Lock();
    const char* problem = nullptr;
    if (seq->started) {
        problem = "cannot add to a sequence that has started";
    } else if (!member || member->killed) {
        problem = "cannot add a dead tween to a sequence";
    } else if (member == seq || member->parent || member->started) {
        problem = "a tween can join one sequence, before it starts";
    } else if (member->manager != seq->manager) {
        problem = "a tween and its sequence must share a manager";
    }
    if (problem) {
        seq->manager->ReportError(problem);
        return false;
    }
    // From here on Update skips the member and Compact drops it from the manager's lists; the
    // shared pointer in the item below keeps it alive.
    member->parent = seq.get();
    seq->items.push_back({start, member, nullptr, -1.0});
    // Joined and inserted tweens leave this mark alone, so several Join calls in a row all start
    // with the last appended item.
    if (!join) seq->lastAppendStart = start;
    // The length is taken now. Start 2, delay 0.5, duration 1 and 2 loops end at 4.5, and the
    // sequence grows to that if it was shorter.
    double end = start + member->FullDuration(true);
    seq->duration = static_cast<float>(std::max<double>(seq->duration, end));
    return true;
}

// Appends after the latest end so far, which may belong to an inserted tween and not to the last
// appended one.
Sequence& Sequence::Append(const Tween& tween) {
    if (auto c = Lock()) Adopt(tween, c->duration, false);
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (auto c = std::static_pointer_cast<detail::SequenceCore>(Lock())) {
        Adopt(tween, c->lastAppendStart, true);
    }
    return *this;
}

Sequence& Sequence::Insert(float atTime, const Tween& tween) {
    Adopt(tween, std::max(0.0f, atTime), true);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    auto c = std::static_pointer_cast<detail::SequenceCore>(Lock());
    if (c && !c->started) {
        // The gap counts as the last appended item, so a Join after it starts together with the
        // gap.
        c->lastAppendStart = c->duration;
        c->duration += std::max(0.0f, seconds);
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    auto c = std::static_pointer_cast<detail::SequenceCore>(Lock());
    if (c && !c->started) {
        double d = std::max(0.0f, seconds);
        // Everything already placed moves later, callbacks included, and so does the mark that
        // Join uses.
        for (auto& item : c->items) item.start += d;
        c->lastAppendStart += d;
        c->duration += static_cast<float>(d);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (auto c = Lock()) InsertCallback(c->duration, std::move(callback));
    return *this;
}

// A callback beyond the current end lengthens the sequence so that it can be reached.
Sequence& Sequence::InsertCallback(float atTime, std::function<void()> callback) {
    auto c = std::static_pointer_cast<detail::SequenceCore>(Lock());
    if (c && !c->started && callback) {
        double at = std::max(0.0f, atTime);
        c->items.push_back({at, nullptr, std::move(callback), -1.0});
        c->duration = static_cast<float>(std::max<double>(c->duration, at));
    }
    return *this;
}

// --- TweenManager ---

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
    Clear();
}

void TweenManager::SetCapacity(int tweens, int sequences) {
    tweenCapacity_ = std::max(tweens, 0);
    sequenceCapacity_ = std::max(sequences, 0);
    // Sequences sit in the same list as plain tweens, so one reservation covers both. The numbers
    // are no limit: GrowCapacity raises them when more are added.
    tweens_.reserve(static_cast<size_t>(tweenCapacity_ + sequenceCapacity_));
}

// Raises the recorded capacities to what is in use: with capacities 2 and 1 and four live cores,
// one of them a sequence, the tween capacity becomes 3.
void TweenManager::GrowCapacity() {
    int live = static_cast<int>(tweens_.size() + pending_.size());
    if (live > tweenCapacity_ + sequenceCapacity_) {
        int sequences = 0;
        for (auto* list : {&tweens_, &pending_}) {
            for (auto& c : *list) sequences += c->isSequence && !c->killed ? 1 : 0;
        }
        sequenceCapacity_ = std::max(sequenceCapacity_, sequences);
        tweenCapacity_ = std::max(tweenCapacity_, live - sequences);
    }
}

void TweenManager::ReportError(std::string_view what) {
    if (errorHandler_) {
        errorHandler_(what);
    } else if (settings_.logErrors) {
        Log::Error("tween: " + std::string(what));
    }
}

Tween TweenManager::Add(std::shared_ptr<detail::TweenCore> core, float duration, Ease ease) {
    core->manager = this;
    // A NaN or infinite duration becomes 0, so the tween finishes on its first step past any
    // delay.
    core->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    core->ease = ease;
    std::weak_ptr<detail::TweenCore> handle = core;
    (updating_ ? pending_ : tweens_).push_back(std::move(core));
    GrowCapacity();
    return Tween(std::move(handle));
}

Tween TweenManager::Float(float from, float to, float duration,
                          std::function<void(float)> onValue) {
    auto core = std::make_shared<detail::ValueCore<float>>();
    core->start = from;
    core->end = to;
    core->setter = [onValue = std::move(onValue)](const float& v) {
        if (onValue) onValue(v);
    };
    return Add(std::move(core), duration, defaultEase_);
}

// The wait is stored as the duration, and the callback is the tween's onComplete. Killing with
// complete set therefore runs it early, a plain kill drops it, and a later OnComplete on the
// handle replaces it.
Tween TweenManager::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    auto core = std::make_shared<detail::CallbackCore>();
    core->onComplete = std::move(callback);
    core->ignoreTimeScale = ignoreTimeScale;
    return Add(std::move(core), delay, Ease::Linear);
}

Sequence TweenManager::NewSequence() {
    auto core = std::make_shared<detail::SequenceCore>();
    core->isSequence = true;
    // A new sequence has no length and grows as items are added; left empty, it completes on its
    // first step.
    Tween t = Add(std::move(core), 0.0f, Ease::Linear);
    return Sequence(t.core_);
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    if (updating_) {
        ReportError("Update called from inside a tween callback; ignored");
        return;
    }
    // Negative, NaN and infinite frame times count as 0, so they cannot spoil the stored
    // positions.
    auto sane = [](float d) { return std::isfinite(d) && d > 0.0f ? d : 0.0f; };
    float scaled = sane(deltaTime);
    float unscaled = sane(unscaledDeltaTime);
    updating_ = true;
    // New tweens go to pending_, so this list keeps its size during the pass.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        // This copy keeps the core alive even if a callback releases or moves the list's storage.
        std::shared_ptr<detail::TweenCore> core = tweens_[i];
        if (core->killed || core->parent) continue;
        Guard(core, [&] { Step(*core, scaled, unscaled); });
    }
    // Has to be cleared before Compact, which may now change the list; tweens added during the
    // pass join it there and first move on the next Update.
    updating_ = false;
    Compact();
}

void TweenManager::Step(detail::TweenCore& core, float scaled, float unscaled) {
    if (!core.playing) return;
    // The target object is gone, so the tween ends before it can write to it, without onKill or
    // any other callback.
    if (settings_.safeMode && core.targetLife && !core.targetLife->object) {
        core.killed = true;
        return;
    }
    core.position += core.ignoreTimeScale ? unscaled : scaled;
    core.Goto(core.position);
    if (core.killed) return;
    // A callback asked for completion while Goto was running. Goto has returned by now, so the
    // request can be carried out.
    if (core.completeRequested) {
        CompleteCore(core);
    } else if (core.complete) {
        KillCore(core, false);
    }
}

// Jumps to the end, firing the remaining callbacks, and then kills. Inside the tween's own Goto it
// only leaves a request, which Step picks up.
void TweenManager::CompleteCore(detail::TweenCore& core) {
    if (core.killed) return;
    if (core.stepping) {
        core.completeRequested = true;
        return;
    }
    core.completeRequested = false;
    // Passing true gives an endless tween the finite length of one loop. If a callback kills the
    // core on the way, the KillCore below returns at once.
    if (!core.complete) core.Goto(core.FullDuration(true), true);
    KillCore(core, false);
}

void TweenManager::KillCore(detail::TweenCore& core, bool complete) {
    if (core.killed) return;
    if (complete) {
        CompleteCore(core);
        return;
    }
    // Set before onKill runs, so a kill of the same tween from that callback does nothing.
    core.killed = true;
    if (core.isSequence) {
        for (auto& item : static_cast<detail::SequenceCore&>(core).items) {
            // Members are only flagged, so their own onKill callbacks do not run.
            if (item.tween) item.tween->killed = true;
        }
    }
    if (core.onKill) core.onKill();
}

// Without a life record the address alone decides. With one, a new object that happens to reuse an
// old address is not mistaken for the old target.
bool TweenManager::Matches(const detail::TweenCore& core, const void* target,
                           const engine::detail::Life* life) const {
    if (core.killed || core.parent || core.target != target) return false;
    return !life || core.targetLife.get() == life;
}

int TweenManager::Kill(const void* target, bool complete) {
    if (!target) return 0;
    int n = 0;
    // Copies: callbacks run by kill or complete may add or kill tweens.
    for (auto* list : {&tweens_, &pending_}) {
        auto snapshot = *list;
        for (auto& c : snapshot) {
            if (!Matches(*c, target, nullptr)) continue;
            ++n;
            Guard(c, [&] { KillCore(*c, complete); });
        }
    }
    // During a pass Update is indexing the list, so removal is left to the Compact at its end.
    if (!updating_) Compact();
    return n;
}

int TweenManager::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    int n = 0;
    const engine::detail::Life* life = target->life().get();
    for (auto* list : {&tweens_, &pending_}) {
        auto snapshot = *list;
        for (auto& c : snapshot) {
            // An untyped target of the same address counts too.
            if (!Matches(*c, target, life) && !Matches(*c, target, nullptr)) continue;
            ++n;
            Guard(c, [&] { KillCore(*c, complete); });
        }
    }
    if (!updating_) Compact();
    return n;
}

// Unlike Clear, this runs each root tween's onKill and, when asked, completes it first. A sequence
// counts as one.
int TweenManager::KillAll(bool complete) {
    int n = 0;
    for (auto* list : {&tweens_, &pending_}) {
        auto snapshot = *list;
        for (auto& c : snapshot) {
            if (c->killed || c->parent) continue;
            ++n;
            Guard(c, [&] { KillCore(*c, complete); });
        }
    }
    if (!updating_) Compact();
    return n;
}

// Drops everything silently: no completion and no onKill, which also suits the destructor.
void TweenManager::Clear() {
    for (auto* list : {&tweens_, &pending_}) {
        for (auto& c : *list) {
            c->killed = true;
            if (c->isSequence) {
                for (auto& item : static_cast<detail::SequenceCore&>(*c).items) {
                    if (item.tween) item.tween->killed = true;
                }
            }
        }
    }
    if (!updating_) Compact();
}

// Removes dead cores and those now owned by a sequence, then takes in the pending ones in the
// order they were added. It must not run during a pass.
void TweenManager::Compact() {
    auto dead = [](const std::shared_ptr<detail::TweenCore>& c) { return c->killed || c->parent; };
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), dead), tweens_.end());
    for (auto& c : pending_) {
        if (!dead(c)) tweens_.push_back(std::move(c));
    }
    pending_.clear();
}

// Paused and completed tweens do not count, nor do sequence members, whose sequence is checked by
// its own target.
bool TweenManager::IsTweening(const void* target) const {
    for (auto* list : {&tweens_, &pending_}) {
        for (auto& c : *list) {
            if (Matches(*c, target, nullptr) && c->playing && !c->complete) return true;
        }
    }
    return false;
}

// Counts paused tweens too, and a sequence as one however many members it has.
int TweenManager::ActiveCount() const {
    int n = 0;
    for (auto* list : {&tweens_, &pending_}) {
        for (auto& c : *list) n += !c->killed && !c->parent ? 1 : 0;
    }
    return n;
}

TweenManager& Tweens::Get() {
    static TweenManager manager;
    return manager;
}

}  // namespace engine::tween
