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

bool TimeWheel::Timer::Invoke(int id) {
    // Copies: the callable may remove its own timer, which clears the record.
    if (action) {
        Action a = action;
        a();
        return false;
    }
    if (repeatAction) {
        RepeatAction r = repeatAction;
        r(id);
        return true;
    }
    if (handler) {
        Handler h = handler;
        return h(id);
    }
    return false;
}

void TimeWheel::Slot::Append(Timer* t) {
    t->prev = last;
    t->next = nullptr;
    if (last) last->next = t;
    else first = t;
    last = t;
    t->container = this;
}

void TimeWheel::Slot::Remove(Timer* t) {
    if (t->prev) t->prev->next = t->next;
    else first = t->next;
    if (t->next) t->next->prev = t->prev;
    else last = t->prev;
    t->prev = t->next = nullptr;
    t->container = nullptr;
}

TimeWheel::Timer* TimeWheel::Slot::TakeAll() {
    Timer* chain = first;
    first = last = nullptr;
    return chain;
}

void TimeWheel::Wheel::add(int64_t delay, Timer* timer) {
    const int64_t slot = (head + (delay - dialSize + jiffies_msec) / dialSize) % dial_scale;
    vecDial[static_cast<size_t>(slot)].Append(timer);
}

// ---- TimerMap ----

TimeWheel::TimerMap::TimerMap() {
    table_.resize(2 * TimerMaxInit);
    mask_ = table_.size() - 1;
    shift_ = 32 - std::countr_zero(table_.size());
}

size_t TimeWheel::TimerMap::Index(int key) const {
    if (key == 0) return std::string::npos;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
        if (table_[i].key == key) return i;
        if (table_[i].key == 0) return std::string::npos;
    }
}

TimeWheel::Timer* TimeWheel::TimerMap::Find(int key) const {
    const size_t i = Index(key);
    return i == std::string::npos ? nullptr : table_[i].value.get();
}

void TimeWheel::TimerMap::Insert(int key, std::unique_ptr<Timer> value) {
    if ((size_ + 1) * 2 > table_.size()) Grow();
    size_t i = Home(key);
    while (table_[i].key != 0) i = (i + 1) & mask_;
    table_[i].key = key;
    table_[i].value = std::move(value);
    ++size_;
}

std::unique_ptr<TimeWheel::Timer> TimeWheel::TimerMap::Take(int key) {
    size_t i = Index(key);
    if (i == std::string::npos) return nullptr;
    std::unique_ptr<Timer> out = std::move(table_[i].value);
    // Backward shift: pull later members of the probe run into the hole, so no tombstones
    // are left to slow down later lookups.
    for (size_t j = (i + 1) & mask_; table_[j].key != 0; j = (j + 1) & mask_) {
        const size_t home = Home(table_[j].key);
        if (((j - home) & mask_) >= ((j - i) & mask_)) {
            table_[i].key = table_[j].key;
            table_[i].value = std::move(table_[j].value);
            i = j;
        }
    }
    table_[i].key = 0;
    table_[i].value.reset();
    --size_;
    return out;
}

void TimeWheel::TimerMap::Grow() {
    std::vector<Entry> old = std::move(table_);
    table_.clear();
    table_.resize(old.size() * 2);
    mask_ = table_.size() - 1;
    shift_ = 32 - std::countr_zero(table_.size());
    size_ = 0;
    for (auto& e : old)
        if (e.key != 0) Insert(e.key, std::move(e.value));
}

void TimeWheel::TimerMap::Reset() {
    for (auto& e : table_) {
        e.key = 0;
        e.value.reset();
    }
    size_ = 0;
}

// ---- TimeWheel ----

TimeWheel::TimeWheel() { _init(); }

// Records still live are deleted with the map rather than pooled: at process exit the
// static pool may already be gone.
TimeWheel::~TimeWheel() = default;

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
    do {
        nextSn = nextSn == std::numeric_limits<int>::max() ? 1 : nextSn + 1;
    } while (mapSnTimer.Find(nextSn) != nullptr);
    return nextSn;
}

TimeWheel::Timer* TimeWheel::_Alloc() {
    std::unique_ptr<Timer> record;
    if (!_PoolTimer.empty()) {
        record = std::move(_PoolTimer.back());
        _PoolTimer.pop_back();
    } else {
        record = std::make_unique<Timer>();
    }
    record->deleted = false;
    Timer* t = record.get();
    t->sn = _fetchSn();
    mapSnTimer.Insert(t->sn, std::move(record));
    return t;
}

void TimeWheel::_Free(std::unique_ptr<Timer> record) {
    if (!record) return;
    record->sn = 0;
    record->handler = nullptr;
    record->repeatAction = nullptr;
    record->action = nullptr;
    record->container = nullptr;
    record->prev = record->next = nullptr;
    _PoolTimer.push_back(std::move(record));
}

void TimeWheel::_forget(Timer* t) { _Free(mapSnTimer.Take(t->sn)); }

int TimeWheel::_add(int64_t delayMs, int64_t cycleMs, Action action, RepeatAction repeat,
                    Handler handler) {
    Timer* t = _Alloc();
    t->cycle = std::clamp(cycleMs, -kMaxDelayMs, kMaxDelayMs);
    t->action = std::move(action);
    t->repeatAction = std::move(repeat);
    t->handler = std::move(handler);
    _innerAdd(now() + std::clamp(delayMs, -kMaxDelayMs, kMaxDelayMs), t);
    return t->sn;
}

int TimeWheel::add(int64_t delayMs, Action action) {
    return _add(delayMs, 0, std::move(action), nullptr, nullptr);
}

int TimeWheel::addRepeat(int64_t cycleMs, RepeatAction repeatAction) {
    return _add(cycleMs, cycleMs, nullptr, std::move(repeatAction), nullptr);
}

int TimeWheel::add(int64_t delayMs, int64_t cycleMs, Handler handler) {
    return _add(delayMs, cycleMs, nullptr, nullptr, std::move(handler));
}

void TimeWheel::_innerAdd(int64_t deadline, Timer* timer) {
    timer->deadline = deadline;
    const int64_t delay = std::max<int64_t>(0, deadline - now());
    int level = 0;
    while (level < kLevels - 1 && wheels[level].timeRange <= delay) ++level;
    wheels[level].add(delay, timer);
}

void TimeWheel::del(int sn) {
    if (Timer* t = mapSnTimer.Find(sn)) _innerDel(t, true);
}

void TimeWheel::_innerDel(Timer* timer, bool removed) {
    timer->deleted = removed;
    if (timer->container) timer->container->Remove(timer);
    _forget(timer);
}

void TimeWheel::clear() {
    mapSnTimer.ForEach([](Timer& t) {
        t.deleted = true;
        if (t.container) t.container->Remove(&t);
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

void TimeWheel::_step() {
    Wheel& w0 = wheels[0];
    for (Timer* t = w0.nextDial().TakeAll(); t;) {
        Timer* next = t->next;
        t->prev = t->next = nullptr;
        t->container = nullptr;
        executeTimers.push_back({t, t->sn});
        t = next;
    }
    // Carry into the coarser levels, placing their timers again by deadline.
    for (int i = 0; i < kLevels; ++i) {
        Wheel& w = wheels[i];
        if (w.head < Wheel::dial_scale) break;
        w.head = 0;
        if (!w.nextWheel) break;
        for (Timer* t = w.nextWheel->nextDial().TakeAll(); t;) {
            Timer* next = t->next;
            t->prev = t->next = nullptr;
            t->container = nullptr;
            if (t->deleted) _forget(t);
            else _innerAdd(t->deadline, t);
            t = next;
        }
    }
}

void TimeWheel::_advanceAll() {
    // One pass for a frame longer than a level-1 turn: every timer comes out, those whose
    // deadline has passed fall due in deadline order, the others are placed from now.
    scratch_.clear();
    for (Wheel& w : wheels) {
        for (Slot& s : w.vecDial) {
            for (Timer* t = s.TakeAll(); t;) {
                Timer* next = t->next;
                t->prev = t->next = nullptr;
                t->container = nullptr;
                scratch_.push_back(t);
                t = next;
            }
        }
    }
    const int64_t nowMs = now();
    const size_t firstDue = executeTimers.size();
    for (Timer* t : scratch_) {
        if (t->deleted) _forget(t);
        else if (t->deadline <= nowMs) executeTimers.push_back({t, t->sn});
        else _innerAdd(t->deadline, t);
    }
    scratch_.clear();
    std::sort(executeTimers.begin() + static_cast<std::ptrdiff_t>(firstDue), executeTimers.end(),
              [](const Due& a, const Due& b) {
                  if (a.timer->deadline != b.timer->deadline)
                      return a.timer->deadline < b.timer->deadline;
                  return a.sn < b.sn;
              });
}

void TimeWheel::_runDue() {
    // By index: actions may add timers, which can grow the batch's storage.
    for (size_t i = 0; i < executeTimers.size(); ++i) {
        const Due due = executeTimers[i];
        Timer* t = due.timer;
        // Removed by an earlier action of the batch, its record perhaps reused since.
        if (t->sn != due.sn || t->deleted) continue;
        bool goOn;
        try {
            goOn = t->Invoke(due.sn);
        } catch (...) {
            engine::Log::Exception("Timer " + std::to_string(due.sn) + " failed: " +
                                   sched_detail::CurrentExceptionText());
            // Counts as fired: a one-shot is done, a repeating action keeps its cycle, a
            // handler that gave no answer stops.
            goOn = static_cast<bool>(t->repeatAction);
        }
        // Removed from inside its own action: already forgotten and pooled.
        if (t->sn != due.sn || t->deleted) continue;
        if (!goOn || t->cycle <= 0) _forget(t);
        else _innerAdd(now() + t->cycle, t);
    }
}

}  // namespace corva
