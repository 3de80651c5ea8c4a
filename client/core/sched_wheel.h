#pragma once
// The scheduler's hierarchical timing wheel: four levels of 256 slots, the finest 20 ms a
// slot. A frame's real time gathers in a single-precision pile from which whole ticks of
// 0.020000001 s are taken; each tick empties the next level-0 slot into the due batch and,
// when a level wraps, moves the next slot of the coarser level down by deadline. The batch
// runs once per tick() call, after all its ticks. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "client/core/delegate.h"
#include "client/core/sched.h"

namespace corva {

class Sched::TimeWheel {
public:
    using Handler = Delegate<bool(int)>;
    using RepeatAction = Delegate<void(int)>;

    static constexpr int TimerMaxInit = 16;
    static constexpr int jiffies_msec = 20;
    static constexpr float jiffies_sec = 0.020000001f;  // bits 0x3CA3D70B, just above 0.02
    static constexpr int kLevels = 4;
    // Delays are held in 64-bit milliseconds and saturate here (about 285,000 years), so
    // an infinite delay never fires and deadlines never overflow.
    static constexpr int64_t kMaxDelayMs = int64_t{1} << 53;

    struct Slot;
    struct Timer {
        int sn = 0;  // 0 in a free record
        int64_t cycle = 0;
        int64_t deadline = 0;
        Handler handler;
        RepeatAction repeatAction;
        Action action;
        bool deleted = false;
        Slot* container = nullptr;
        Timer* prev = nullptr;
        Timer* next = nullptr;
        // Runs the timer's callable; true means go on.
        bool Invoke(int id);
    };
    // One slot: an intrusive list in placement order, so removal needs no search.
    struct Slot {
        Timer* first = nullptr;
        Timer* last = nullptr;
        void Append(Timer* t);
        void Remove(Timer* t);
        Timer* TakeAll();  // detaches the whole chain, still linked by `next`
        bool empty() const { return first == nullptr; }
    };
    struct Wheel {
        static constexpr int dial_scale = 256;
        int head = 0;
        std::array<Slot, dial_scale> vecDial{};
        int64_t dialSize = 0;
        int64_t timeRange = 0;
        Wheel* nextWheel = nullptr;
        void add(int64_t delay, Timer* timer);
        Slot& nextDial() { return vecDial[head++]; }
    };

    TimeWheel();
    ~TimeWheel();
    TimeWheel(const TimeWheel&) = delete;
    TimeWheel& operator=(const TimeWheel&) = delete;

    int add(int64_t delayMs, Action action);
    int addRepeat(int64_t cycleMs, RepeatAction repeatAction);
    // First run after delayMs, then every cycleMs while the handler answers true.
    int add(int64_t delayMs, int64_t cycleMs, Handler handler);
    void del(int sn);
    void tick(float deltaTime);
    // Every live timer is removed and its record goes back to the pool.
    void clear();
    // The wheel's clock in milliseconds.
    int64_t now() const { return static_cast<int64_t>(nowTime * 1000.0); }

    // Seconds to milliseconds as the wheel counts them: float product, truncated toward
    // zero, saturated at +-kMaxDelayMs; NaN is 0.
    static int64_t ToMs(float seconds);
    static int64_t intpow(int64_t n, int m);
    int _fetchSn();

    bool Contains(int sn) const { return mapSnTimer.Find(sn) != nullptr; }
    size_t count() const { return mapSnTimer.size(); }
    uint64_t ticks() const { return ticks_; }
    float pile() const { return pileSecs; }
    double clock() const { return nowTime; }
    static size_t PoolSize() { return _PoolTimer.size(); }
    const Wheel& level(int i) const { return wheels[i]; }

private:
    // Live records by id: open addressing with linear probing and backward-shift removal,
    // so adding and removing timers allocates nothing once the table has grown.
    class TimerMap {
    public:
        TimerMap();
        Timer* Find(int key) const;
        void Insert(int key, std::unique_ptr<Timer> value);
        std::unique_ptr<Timer> Take(int key);
        size_t size() const { return size_; }
        template <class F>
        void ForEach(F&& f) {
            for (auto& e : table_)
                if (e.key != 0) f(*e.value);
        }
        void Reset();

    private:
        struct Entry {
            int key = 0;
            std::unique_ptr<Timer> value;
        };
        size_t Home(int key) const {
            return static_cast<size_t>((static_cast<uint32_t>(key) * 2654435769u) >> shift_);
        }
        size_t Index(int key) const;  // the entry holding key, or npos
        void Grow();
        std::vector<Entry> table_;
        size_t mask_ = 0;
        int shift_ = 0;
        size_t size_ = 0;
    };
    struct Due {
        Timer* timer;
        int sn;  // the id it had when it fell due; a changed id means removed or reused
    };

    void _init();
    Timer* _Alloc();
    void _Free(std::unique_ptr<Timer> record);
    void _forget(Timer* t);
    int _add(int64_t delayMs, int64_t cycleMs, Action action, RepeatAction repeat, Handler handler);
    void _innerAdd(int64_t deadline, Timer* timer);
    void _innerDel(Timer* timer, bool removed);
    void _step();
    void _advanceAll();
    void _runDue();

    // Records are shared by all wheels and reused before new ones are made.
    static inline std::vector<std::unique_ptr<Timer>> _PoolTimer;

    int nextSn = 0;
    std::array<Wheel, kLevels> wheels{};
    float pileSecs = 0;
    // Double: a float sum of frame times drifts within hours and stops advancing after
    // 2^19 s, and the cascades place timers by deadline against this clock.
    double nowTime = 0;
    TimerMap mapSnTimer;
    std::vector<Due> executeTimers;
    std::vector<Timer*> scratch_;
    uint64_t ticks_ = 0;
    bool inited = false;
    bool ticking_ = false;
};

}  // namespace corva
