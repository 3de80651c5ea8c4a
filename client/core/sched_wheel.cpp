#include "client/core/sched_wheel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"

namespace corva {

using TimeWheel = Sched::TimeWheel;

static_assert(std::bit_cast<uint32_t>(TimeWheel::jiffies_sec) == 0x3CA3D70Bu);

namespace {
// Frames holding up to this many ticks take them with the float subtraction loop, so tick
// counts come out exactly as single precision gives them. Longer frames are counted in
// double: the loop would stop making progress once the pile passes 2^19 s.
constexpr float kFloatLoopPile = 4096 * TimeWheel::jiffies_sec;
// Beyond one turn of level 1 (about 22 minutes) in one frame, stepping slot by slot buys
// nothing: every timer is taken out once and either falls due or is placed again.
constexpr uint64_t kMaxSteppedTicks = 256 * 256;
}  // namespace

// ---- Timer, Slot, Wheel ----

void TimeWheel::Timer::reset() {
    switch (kind) {
        case kAction:
            std::destroy_at(&as<Action>());
            break;
        case kRepeatAction:
            std::destroy_at(&as<RepeatAction>());
            break;
        case kHandler:
            std::destroy_at(&as<Handler>());
            break;
        case kNone:
            break;
    }
    kind = kNone;
}

bool TimeWheel::Timer::Invoke(int id) {
    // Copies: the callable may remove its own timer, which clears the record.
    switch (kind) {
        case kAction: {
            Action a = as<Action>();
            if (!a) return false;
            a();
            return false;
        }
        case kRepeatAction: {
            RepeatAction r = as<RepeatAction>();
            if (!r) return false;
            r(id);
            return true;
        }
        case kHandler: {
            Handler h = as<Handler>();
            return h && h(id);
        }
        case kNone:
            break;
    }
    return false;
}

TimeWheel::Slot& TimeWheel::Wheel::slotFor(int64_t delay) {
    const int64_t slot = (head + (delay - dialSize + jiffies_msec) / dialSize) % dial_scale;
    return vecDial[static_cast<size_t>(slot)];
}

void TimeWheel::_append(Slot& slot, Timer* t, int64_t deadline) {
    if (!slot.last || slot.inLast == Chunk::kCapacity) {
        Chunk* c = freeChunks_;
        if (c) {
            freeChunks_ = c->next;
        } else {
            chunks_.push_back(std::make_unique<Chunk>());
            c = chunks_.back().get();
        }
        c->next = nullptr;
        if (slot.last)
            slot.last->next = c;
        else
            slot.first = c;
        slot.last = c;
        slot.inLast = 0;
    }
    SlotEntry* e = &slot.last->entries[slot.inLast++];
    *e = SlotEntry{t, deadline};
    ++slot.count;
    t->container = &slot;
    t->entry = e;
}

void TimeWheel::_remove(Timer* t) {
    Slot& slot = *t->container;
    t->entry->timer = nullptr;
    t->container = nullptr;
    t->entry = nullptr;
    ++slot.holes;
    // Timers added and cancelled again and again must not grow a slot that is rarely taken.
    if (slot.holes > Chunk::kCapacity && slot.holes * 2 > slot.count) _compact(slot);
}

void TimeWheel::_compact(Slot& slot) {
    Chunk* out = slot.first;
    uint32_t at = 0;
    for (Chunk* c = slot.first; c; c = c->next) {
        const uint32_t n = c->next ? Chunk::kCapacity : slot.inLast;
        for (uint32_t i = 0; i < n; ++i) {
            const SlotEntry e = c->entries[i];
            if (!e.timer) continue;
            if (at == Chunk::kCapacity) {
                out = out->next;
                at = 0;
            }
            out->entries[at] = e;
            e.timer->entry = &out->entries[at];
            ++at;
        }
    }
    slot.count -= slot.holes;
    slot.holes = 0;
    if (slot.count == 0) {
        _freeChain(_takeSlot(slot));
        return;
    }
    Chunk* rest = out->next;
    out->next = nullptr;
    slot.last = out;
    slot.inLast = at;
    _freeChain(rest);
}

TimeWheel::Chunk* TimeWheel::_takeSlot(Slot& slot, uint32_t* inLast) {
    Chunk* chain = slot.first;
    if (inLast) *inLast = slot.inLast;
    slot = Slot{};
    return chain;
}

void TimeWheel::_freeChain(Chunk* chain) {
    while (chain) {
        Chunk* next = chain->next;
        chain->next = freeChunks_;
        freeChunks_ = chain;
        chain = next;
    }
}

// ---- TimerMap ----

TimeWheel::TimerMap::TimerMap() {
    ring_.resize(2 * TimerMaxInit);
    ringMask_ = ring_.size() - 1;
    overflow_.resize(TimerMaxInit);
    overflowMask_ = overflow_.size() - 1;
}

TimeWheel::Timer* TimeWheel::TimerMap::Find(int key) const {
    if (key == 0) return nullptr;
    Timer* t = ring_[RingIndex(key)];
    if (t && t->sn == key) return t;
    if (overflowSize_ == 0) return nullptr;
    const size_t i = OverflowIndex(key);
    return i == std::string::npos ? nullptr : overflow_[i].value;
}

void TimeWheel::TimerMap::Insert(Timer* t) {
    if ((size_ + 1) * 2 > ring_.size()) Grow();
    Timer*& entry = ring_[RingIndex(t->sn)];
    if (!entry) {
        entry = t;
        t->inRing = true;
    } else {
        OverflowInsert(t->sn, t);
        t->inRing = false;
    }
    ++size_;
}

void TimeWheel::TimerMap::Remove(Timer* t) {
    if (t->inRing)
        ring_[RingIndex(t->sn)] = nullptr;
    else
        OverflowTake(t->sn);
    --size_;
}

size_t TimeWheel::TimerMap::OverflowIndex(int key) const {
    for (size_t i = Home(key);; i = (i + 1) & overflowMask_) {
        if (overflow_[i].key == key) return i;
        if (overflow_[i].key == 0) return std::string::npos;
    }
}

void TimeWheel::TimerMap::OverflowInsert(int key, Timer* value) {
    if ((overflowSize_ + 1) * 2 > overflow_.size()) {
        std::vector<Entry> old = std::move(overflow_);
        overflow_.assign(old.size() * 2, Entry{});
        overflowMask_ = overflow_.size() - 1;
        overflowSize_ = 0;
        for (const Entry& e : old)
            if (e.key != 0) OverflowInsert(e.key, e.value);
    }
    size_t i = Home(key);
    while (overflow_[i].key != 0) i = (i + 1) & overflowMask_;
    overflow_[i] = Entry{key, value};
    ++overflowSize_;
}

void TimeWheel::TimerMap::OverflowTake(int key) {
    size_t i = OverflowIndex(key);
    if (i == std::string::npos) return;
    // Backward shift: pull later members of the probe run into the hole, so no tombstones
    // are left to slow down later lookups.
    for (size_t j = (i + 1) & overflowMask_; overflow_[j].key != 0; j = (j + 1) & overflowMask_) {
        const size_t home = Home(overflow_[j].key);
        if (((j - home) & overflowMask_) >= ((j - i) & overflowMask_)) {
            overflow_[i] = overflow_[j];
            i = j;
        }
    }
    overflow_[i] = Entry{};
    --overflowSize_;
}

void TimeWheel::TimerMap::Grow() {
    std::vector<Timer*> all;
    all.reserve(size_);
    ForEach([&all](Timer& t) { all.push_back(&t); });
    ring_.assign(ring_.size() * 2, nullptr);
    ringMask_ = ring_.size() - 1;
    overflow_.assign(overflow_.size(), Entry{});
    overflowSize_ = 0;
    size_ = 0;
    // Oldest first, so a ring entry goes to the timer that has waited longest for it.
    std::sort(all.begin(), all.end(), [](const Timer* a, const Timer* b) { return a->sn < b->sn; });
    for (Timer* t : all) Insert(t);
}

// ---- records ----

TimeWheel::RecordStore& TimeWheel::_PoolTimer() {
    static RecordStore store;
    return store;
}

TimeWheel::Timer* TimeWheel::RecordStore::Make() {
    constexpr size_t kBlock = 256;
    if (blocks.empty() || usedInLast == kBlock) {
        blocks.push_back(std::make_unique<Timer[]>(kBlock));
        usedInLast = 0;
    }
    return &blocks.back()[usedInLast++];
}

// ---- TimeWheel ----

TimeWheel::TimeWheel() {
    _init();
}

TimeWheel::~TimeWheel() {
    // Live records go back to the pool, unless the pool is gone already (process exit).
    if (!RecordStore::alive) return;
    mapSnTimer.ForEach([this](Timer& t) { scratch_.push_back(&t); });
    for (Timer* t : scratch_) _Free(t);
}

void TimeWheel::_init() {
    if (inited) return;
    for (int i = 0; i < kLevels; ++i) {
        Wheel& w = wheels[i];
        w.head = 0;
        w.dialSize = jiffies_msec * intpow(Wheel::dial_scale, i);
        w.timeRange = w.dialSize * Wheel::dial_scale;
        w.nextWheel = i + 1 < kLevels ? &wheels[i + 1] : nullptr;
    }
    executeTimers.reserve(TimerMaxInit);
    inited = true;
}

int64_t TimeWheel::intpow(int64_t n, int m) {
    int64_t r = 1;
    for (int i = 0; i < m; ++i) r *= n;
    return r;
}

int64_t TimeWheel::ToMs(float seconds) {
    const float ms = seconds * 1000.0f;
    if (std::isnan(ms)) return 0;
    if (ms >= static_cast<float>(kMaxDelayMs)) return kMaxDelayMs;
    if (ms <= -static_cast<float>(kMaxDelayMs)) return -kMaxDelayMs;
    return static_cast<int64_t>(ms);
}

int TimeWheel::_fetchSn() {
    // Ids run 1, 2, 3, ...; after 2^31 - 1 they start again at 1, passing over live ones.
    // Until the first wrap every id is new, so the map need not be asked.
    do {
        if (nextSn == std::numeric_limits<int>::max()) {
            nextSn = 1;
            snWrapped_ = true;
        } else {
            ++nextSn;
        }
    } while (snWrapped_ && mapSnTimer.Find(nextSn) != nullptr);
    return nextSn;
}

TimeWheel::Timer* TimeWheel::_Alloc() {
    RecordStore& store = _PoolTimer();
    Timer* t;
    if (!store.pool.empty()) {
        t = store.pool.back();
        store.pool.pop_back();
    } else {
        t = store.Make();
    }
    t->deleted = false;
    t->sn = _fetchSn();
    mapSnTimer.Insert(t);
    return t;
}

void TimeWheel::_Free(Timer* record) {
    if (!record) return;
    record->sn = 0;
    record->reset();
    record->container = nullptr;
    record->entry = nullptr;
    _PoolTimer().pool.push_back(record);
}

void TimeWheel::_forget(Timer* t) {
    mapSnTimer.Remove(t);
    _Free(t);
}

template <class C>
int TimeWheel::_add(int64_t delayMs, int64_t cycleMs, C callable) {
    Timer* t = _Alloc();
    constexpr int64_t kMaxCycle = std::numeric_limits<int32_t>::max();
    t->cycle = static_cast<int32_t>(std::clamp(cycleMs, -kMaxCycle, kMaxCycle));
    t->set(std::move(callable));
    _innerAdd(now() + std::clamp(delayMs, -kMaxDelayMs, kMaxDelayMs), t);
    return t->sn;
}

int TimeWheel::add(int64_t delayMs, Action action) {
    return _add(delayMs, 0, std::move(action));
}

int TimeWheel::addRepeat(int64_t cycleMs, RepeatAction repeatAction) {
    return _add(cycleMs, cycleMs, std::move(repeatAction));
}

int TimeWheel::add(int64_t delayMs, int64_t cycleMs, Handler handler) {
    return _add(delayMs, cycleMs, std::move(handler));
}

void TimeWheel::_innerAdd(int64_t deadline, Timer* timer) {
    const int64_t delay = std::max<int64_t>(0, deadline - now());
    int level = 0;
    while (level < kLevels - 1 && wheels[level].timeRange <= delay) ++level;
    _append(wheels[level].slotFor(delay), timer, deadline);
}

void TimeWheel::del(int sn) {
    if (Timer* t = mapSnTimer.Find(sn)) _innerDel(t, true);
}

void TimeWheel::_innerDel(Timer* timer, bool removed) {
    timer->deleted = removed;
    if (timer->container) _remove(timer);
    _forget(timer);
}

void TimeWheel::clear() {
    mapSnTimer.ForEach([this](Timer& t) {
        t.deleted = true;
        if (t.container) _remove(&t);
    });
    // Taken one by one so each record is pooled; the ids are gathered first because taking
    // reorders the table.
    scratch_.clear();
    mapSnTimer.ForEach([this](Timer& t) { scratch_.push_back(&t); });
    for (Timer* t : scratch_) _forget(t);
    scratch_.clear();
}

void TimeWheel::tick(float deltaTime) {
    // A nested tick from inside a timer action would run this batch twice.
    if (ticking_) return;
    // No time passes for a negative, NaN or infinite frame time; an infinite pile would
    // never tick again.
    if (!(deltaTime > 0) || std::isinf(deltaTime)) return;
    pileSecs += deltaTime;
    nowTime += deltaTime;

    uint64_t steps = 0;
    if (pileSecs < kFloatLoopPile) {
        while (pileSecs >= jiffies_sec) {
            pileSecs -= jiffies_sec;
            ++steps;
        }
    } else {
        const double j = jiffies_sec;
        const double n = std::floor(static_cast<double>(pileSecs) / j);
        double rest = static_cast<double>(pileSecs) - n * j;
        pileSecs = static_cast<float>(std::clamp(rest, 0.0, j));
        if (pileSecs >= jiffies_sec) pileSecs = 0;
        steps = n >= 1e18 ? uint64_t{1} << 60 : static_cast<uint64_t>(n);
    }
    if (steps == 0) return;

    ticking_ = true;
    struct Leave {
        TimeWheel& w;
        ~Leave() {
            w.executeTimers.clear();
            w.ticking_ = false;
        }
    } leave{*this};
    if (steps <= kMaxSteppedTicks) {
        for (uint64_t i = 0; i < steps; ++i) _step();
    } else {
        _advanceAll();
    }
    ticks_ += steps;
    _runDue();
}

namespace {
// How far ahead the walks over slots and the due batch start loading records.
constexpr size_t kAhead = 8;

// A record is one cache line, read and then written.
inline void PrefetchRecord(const void* p) {
    __builtin_prefetch(p, 1);
}
}  // namespace

void TimeWheel::_step() {
    uint32_t inLast = 0;
    Chunk* chain = _takeSlot(wheels[0].nextDial(), &inLast);
    for (Chunk* c = chain; c; c = c->next) {
        if (c->next) __builtin_prefetch(c->next);
        const uint32_t n = c->next ? Chunk::kCapacity : inLast;
        for (uint32_t i = 0; i < n; ++i) {
            if (i + kAhead < n && c->entries[i + kAhead].timer)
                PrefetchRecord(c->entries[i + kAhead].timer);
            Timer* t = c->entries[i].timer;
            if (!t) continue;
            t->container = nullptr;
            t->entry = nullptr;
            executeTimers.push_back({t, t->sn, c->entries[i].deadline});
        }
    }
    _freeChain(chain);
    // Carry into the coarser levels, placing their timers again by deadline.
    for (int i = 0; i < kLevels; ++i) {
        Wheel& w = wheels[i];
        if (w.head < Wheel::dial_scale) break;
        w.head = 0;
        if (!w.nextWheel) break;
        _cascade(w.nextWheel->nextDial());
    }
}

void TimeWheel::_cascade(Slot& slot) {
    // Detached first: on the last level a very long delay can land in the very slot being
    // emptied, and must wait there for its next turn. Removed timers left holes, so no
    // record needs reading here.
    uint32_t inLast = 0;
    Chunk* chain = _takeSlot(slot, &inLast);
    for (Chunk* c = chain; c; c = c->next) {
        if (c->next) __builtin_prefetch(c->next);
        const uint32_t n = c->next ? Chunk::kCapacity : inLast;
        for (uint32_t i = 0; i < n; ++i) {
            if (i + kAhead < n && c->entries[i + kAhead].timer)
                PrefetchRecord(c->entries[i + kAhead].timer);
            const SlotEntry e = c->entries[i];
            if (e.timer) _innerAdd(e.deadline, e.timer);
        }
    }
    _freeChain(chain);
}

void TimeWheel::_advanceAll() {
    // One pass for a frame longer than a level-1 turn: every timer comes out, those whose
    // deadline has passed fall due in deadline order, the others are placed from now.
    scratchEntries_.clear();
    for (Wheel& w : wheels) {
        for (Slot& s : w.vecDial) {
            uint32_t inLast = 0;
            Chunk* chain = _takeSlot(s, &inLast);
            for (Chunk* c = chain; c; c = c->next) {
                const uint32_t n = c->next ? Chunk::kCapacity : inLast;
                for (uint32_t i = 0; i < n; ++i) {
                    Timer* t = c->entries[i].timer;
                    if (!t) continue;
                    t->container = nullptr;
                    t->entry = nullptr;
                    scratchEntries_.push_back(c->entries[i]);
                }
            }
            _freeChain(chain);
        }
    }
    const int64_t nowMs = now();
    const size_t firstDue = executeTimers.size();
    for (const SlotEntry& e : scratchEntries_) {
        if (e.deadline <= nowMs)
            executeTimers.push_back({e.timer, e.timer->sn, e.deadline});
        else
            _innerAdd(e.deadline, e.timer);
    }
    scratchEntries_.clear();
    std::sort(executeTimers.begin() + static_cast<std::ptrdiff_t>(firstDue), executeTimers.end(),
              [](const Due& a, const Due& b) {
                  if (a.deadline != b.deadline) return a.deadline < b.deadline;
                  return a.sn < b.sn;
              });
}

void TimeWheel::_runDue() {
    // By index: actions may add timers, which can grow the batch's storage.
    for (size_t i = 0; i < executeTimers.size(); ++i) {
        if (i + kAhead < executeTimers.size()) {
            PrefetchRecord(executeTimers[i + kAhead].timer);
            mapSnTimer.PrefetchEntry(executeTimers[i + kAhead].sn);
        }
        const Due due = executeTimers[i];
        Timer* t = due.timer;
        // Removed by an earlier action of the batch, its record perhaps reused since.
        if (t->sn != due.sn || t->deleted) continue;
        bool goOn;
        try {
            goOn = t->Invoke(due.sn);
        } catch (...) {
            engine::Log::Exception("Timer " + std::to_string(due.sn) +
                                   " failed: " + sched_detail::CurrentExceptionText());
            // Counts as fired: a one-shot is done, a repeating action keeps its cycle, a
            // handler that gave no answer stops.
            goOn = t->repeats();
        }
        // Removed from inside its own action: already forgotten and pooled.
        if (t->sn != due.sn || t->deleted) continue;
        if (!goOn || t->cycle <= 0)
            _forget(t);
        else
            _innerAdd(now() + t->cycle, t);
    }
}

}  // namespace corva
