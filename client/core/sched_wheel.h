#pragma once
// The scheduler's hierarchical timing wheel: four levels of 256 slots, the finest 20 ms a
// slot. A frame's real time gathers in a single-precision pile from which whole ticks of
// 0.020000001 s are taken; each tick empties the next level-0 slot into the due batch and,
// when a level wraps, moves the next slot of the coarser level down by deadline. The batch
// runs once per tick() call, after all its ticks. Main thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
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
    struct SlotEntry;
    // One timer; exactly one cache line, as the walks over slots and the due batch touch
    // records in no particular order. The deadline is kept with the slot entry.
    struct alignas(64) Timer {
        enum Kind : uint8_t { kNone, kAction, kRepeatAction, kHandler };

        Timer() = default;
        ~Timer() { reset(); }
        Timer(const Timer&) = delete;
        Timer& operator=(const Timer&) = delete;

        int sn = 0;         // 0 in a free record
        int32_t cycle = 0;  // ms; 0 for a one-shot timer
        Slot* container = nullptr;
        SlotEntry* entry = nullptr;  // its place in container
        Kind kind = kNone;           // which of action, repeatAction, handler is set
        bool deleted = false;
        bool inRing = false;  // where the id map keeps it

        void set(Action a) { emplace<Action>(std::move(a), kAction); }
        void set(RepeatAction r) { emplace<RepeatAction>(std::move(r), kRepeatAction); }
        void set(Handler h) { emplace<Handler>(std::move(h), kHandler); }
        void reset();
        // Runs the timer's callable; true means go on.
        bool Invoke(int id);
        bool repeats() const { return kind == kRepeatAction; }

      private:
        template <class D>
        D& as() {
            return *std::launder(reinterpret_cast<D*>(storage));
        }
        template <class D>
        void emplace(D d, Kind k) {
            reset();
            std::construct_at(reinterpret_cast<D*>(storage), std::move(d));
            kind = k;
        }
        // The one callable; the three delegate types share one layout and size.
        alignas(Action) unsigned char storage[sizeof(Action)];
    };
    static_assert(sizeof(Action) == sizeof(RepeatAction) && sizeof(Action) == sizeof(Handler));
    struct SlotEntry {
        Timer* timer;      // null once removed
        int64_t deadline;  // a copy, so moving a slot down reads no record
    };
    // Slots hold their entries in blocks taken from the wheel's spare blocks and handed back
    // when the slot is emptied, so memory follows the live timers and a warm wheel allocates
    // nothing. Entries never move while listed, except when holes are squeezed out.
    struct Chunk {
        static constexpr uint32_t kCapacity = 2 * TimerMaxInit;
        Chunk* next = nullptr;
        std::array<SlotEntry, kCapacity> entries;
    };
    // One slot: its timers in placement order. Removal leaves a hole (no search, order
    // kept); the holes go when the slot is taken, or earlier once they outnumber the live
    // entries.
    struct Slot {
        Chunk* first = nullptr;
        Chunk* last = nullptr;
        uint32_t count = 0;  // entries, holes included
        uint32_t holes = 0;
        uint32_t inLast = 0;  // entries of the last block; the others are full
        bool empty() const { return count == holes; }
    };
    struct Wheel {
        static constexpr int dial_scale = 256;
        int head = 0;
        std::array<Slot, dial_scale> vecDial{};
        int64_t dialSize = 0;
        int64_t timeRange = 0;
        Wheel* nextWheel = nullptr;
        // The slot a timer with this delay goes to.
        Slot& slotFor(int64_t delay);
        Slot& nextDial() { return vecDial[head++]; }
    };

    TimeWheel();
    ~TimeWheel();
    TimeWheel(const TimeWheel&) = delete;
    TimeWheel& operator=(const TimeWheel&) = delete;

    int add(int64_t delayMs, Action action);
    // A cycle beyond the int maximum of milliseconds (about 24.8 days) counts as that long.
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
    static size_t PoolSize() { return _PoolTimer().pool.size(); }
    const Wheel& level(int i) const { return wheels[i]; }

  private:
    // Live records by id. Ids are handed out in sequence, so a timer normally sits in the
    // ring entry of its id modulo the ring size (at least twice the live count): adding
    // fills neighbouring entries, and forgetting a known record is one store. An id whose
    // entry still holds an older live timer goes to a small open-addressing table instead.
    // Nothing is allocated once both have grown.
    class TimerMap {
      public:
        TimerMap();
        Timer* Find(int key) const;
        void Insert(Timer* t);
        void Remove(Timer* t);
        // Starts loading the ring entry of an id about to be forgotten.
        void PrefetchEntry(int key) const { __builtin_prefetch(&ring_[RingIndex(key)], 1); }
        size_t size() const { return size_; }
        template <class F>
        void ForEach(F&& f) {
            for (Timer* t : ring_)
                if (t) f(*t);
            for (const Entry& e : overflow_)
                if (e.key != 0) f(*e.value);
        }

      private:
        struct Entry {
            int key = 0;
            Timer* value = nullptr;
        };
        size_t RingIndex(int key) const { return static_cast<uint32_t>(key) & ringMask_; }
        size_t Home(int key) const { return static_cast<uint32_t>(key) & overflowMask_; }
        size_t OverflowIndex(int key) const;  // npos when absent
        void OverflowInsert(int key, Timer* value);
        void OverflowTake(int key);
        void Grow();
        std::vector<Timer*> ring_;
        size_t ringMask_ = 0;
        std::vector<Entry> overflow_;
        size_t overflowMask_ = 0;
        size_t overflowSize_ = 0;
        size_t size_ = 0;
    };
    struct Due {
        Timer* timer;
        int sn;  // the id it had when it fell due; a changed id means removed or reused
        int64_t deadline;
    };

    void _init();
    Timer* _Alloc();
    void _Free(Timer* record);
    void _forget(Timer* t);
    template <class C>
    int _add(int64_t delayMs, int64_t cycleMs, C callable);
    void _innerAdd(int64_t deadline, Timer* timer);
    void _innerDel(Timer* timer, bool removed);
    void _step();
    void _cascade(Slot& slot);
    void _append(Slot& slot, Timer* t, int64_t deadline);
    void _remove(Timer* t);
    void _compact(Slot& slot);
    // Detaches the slot's blocks (the slot is empty after); _freeChain hands them back.
    Chunk* _takeSlot(Slot& slot, uint32_t* inLast = nullptr);
    void _freeChain(Chunk* chain);
    void _advanceAll();
    void _runDue();

    // Records are made in blocks, live as long as the process and are shared by all
    // wheels: a free one (the last freed, still in cache) is reused before a new one is
    // made, and none moves while a slot or the due batch points at it.
    struct RecordStore {
        RecordStore() { alive = true; }
        ~RecordStore() { alive = false; }
        Timer* Make();
        std::vector<std::unique_ptr<Timer[]>> blocks;
        size_t usedInLast = 0;
        std::vector<Timer*> pool;
        // Cleared at exit, so a wheel destroyed after the store leaves it alone.
        static inline bool alive = false;
    };
    static RecordStore& _PoolTimer();

    int nextSn = 0;
    bool snWrapped_ = false;  // ids handed out again after the int maximum
    std::array<Wheel, kLevels> wheels{};
    float pileSecs = 0;
    // Double: a float sum of frame times drifts within hours and stops advancing after
    // 2^19 s, and the cascades place timers by deadline against this clock.
    double nowTime = 0;
    TimerMap mapSnTimer;
    std::vector<Due> executeTimers;
    std::vector<Timer*> scratch_;
    std::vector<SlotEntry> scratchEntries_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    Chunk* freeChunks_ = nullptr;
    uint64_t ticks_ = 0;
    bool inited = false;
    bool ticking_ = false;
};

}  // namespace corva
