// Timers added and fired per second with 1k, 10k and 100k live timers: the scheduler's
// timing wheel against a std::priority_queue of (deadline, id) with lazy deletion, the usual
// alternative, run on the same workload in the same program.
//
// Workload: N live one-shot timers with delays spread over 0-10 s (level 0 and level 1 of
// the wheel). Each iteration is one 20 ms tick; every timer that fires adds a new one with
// the next delay of a fixed pseudo-random table, so N stays constant. Items are fired
// timers, each one add plus one fire. allocs_per_timer counts heap allocations in the timed
// loop per fired timer: 0 once warm.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <queue>
#include <vector>

#include "alloc_counter.h"
#include "client/core/sched_wheel.h"
#include "engine/core/log.h"

namespace {

constexpr int64_t kTickMs = 20;
constexpr int64_t kMaxDelayMs = 10'000;

// The same delays for both schedulers.
class Delays {
  public:
    Delays() : table_(1 << 16) {
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (auto& d : table_) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            d = static_cast<int64_t>(x % (kMaxDelayMs + 1));
        }
    }
    int64_t Next() { return table_[next_++ & (table_.size() - 1)]; }

  private:
    std::vector<int64_t> table_;
    size_t next_ = 0;
};

// ---- the timing wheel ----

struct WheelDriver {
    corva::Sched::TimeWheel wheel;
    Delays delays;
    int64_t fired = 0;

    void OnFire() {
        ++fired;
        wheel.add(delays.Next(), corva::Action::Bind<&WheelDriver::OnFire>(this));
    }
};

void BM_TimeWheel(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    const int live = static_cast<int>(state.range(0));
    WheelDriver d;
    for (int i = 0; i < live; ++i)
        d.wheel.add(d.delays.Next(), corva::Action::Bind<&WheelDriver::OnFire>(&d));
    // Warm up: a full turn of the delays, so slots, due list and records have their size.
    const float tick = corva::Sched::TimeWheel::jiffies_sec;
    for (int64_t t = 0; t < 2 * kMaxDelayMs / kTickMs; ++t) d.wheel.tick(tick);

    d.fired = 0;
    const long long allocsBefore = bench::gAllocations.load();
    for (auto _ : state) d.wheel.tick(tick);
    const long long allocs = bench::gAllocations.load() - allocsBefore;

    state.SetItemsProcessed(d.fired);
    state.counters["live"] = static_cast<double>(d.wheel.count());
    state.counters["allocs_per_timer"] =
        d.fired ? static_cast<double>(allocs) / static_cast<double>(d.fired) : 0.0;
}
BENCHMARK(BM_TimeWheel)->Arg(1'000)->Arg(10'000)->Arg(100'000);

// ---- the binary-heap baseline ----

// Deadline-ordered heap entries; a cancelled timer stays in the heap until it surfaces and
// is dropped there (lazy deletion). Records are indexed by slot and reused through a free
// list, and the heap's storage is reserved, so it too allocates nothing once warm.
class HeapScheduler {
  public:
    explicit HeapScheduler(size_t capacity) {
        std::vector<Entry> storage;
        storage.reserve(capacity * 2);
        heap_ = Heap(std::greater<>{}, std::move(storage));
        records_.reserve(capacity * 2);
        free_.reserve(capacity * 2);
    }

    int Add(int64_t delayMs, corva::Action action) {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = static_cast<uint32_t>(records_.size());
            records_.emplace_back();
        }
        Record& r = records_[slot];
        r.id = ++nextId_;
        r.action = std::move(action);
        heap_.push(Entry{now_ + (delayMs > 0 ? delayMs : 0), seq_++, slot, r.id});
        ++live_;
        return r.id;
    }

    void Tick() {
        now_ += kTickMs;
        while (!heap_.empty() && heap_.top().deadline <= now_) {
            const Entry e = heap_.top();
            heap_.pop();
            Record& r = records_[e.slot];
            if (r.id != e.id) continue;  // cancelled, the slot perhaps reused
            corva::Action action = std::move(r.action);
            r.id = 0;
            r.action = nullptr;
            free_.push_back(e.slot);
            --live_;
            action();
        }
    }

    size_t live() const { return live_; }

  private:
    struct Entry {
        int64_t deadline;
        uint64_t seq;  // keeps equal deadlines in the order they were added
        uint32_t slot;
        int id;
        bool operator>(const Entry& o) const {
            return deadline != o.deadline ? deadline > o.deadline : seq > o.seq;
        }
    };
    struct Record {
        int id = 0;
        corva::Action action;
    };
    using Heap = std::priority_queue<Entry, std::vector<Entry>, std::greater<>>;

    Heap heap_;
    std::vector<Record> records_;
    std::vector<uint32_t> free_;
    int64_t now_ = 0;
    uint64_t seq_ = 0;
    int nextId_ = 0;
    size_t live_ = 0;
};

struct HeapDriver {
    explicit HeapDriver(size_t capacity) : sched(capacity) {}
    HeapScheduler sched;
    Delays delays;
    int64_t fired = 0;

    void OnFire() {
        ++fired;
        sched.Add(delays.Next(), corva::Action::Bind<&HeapDriver::OnFire>(this));
    }
};

void BM_PriorityQueue(benchmark::State& state) {
    const int live = static_cast<int>(state.range(0));
    HeapDriver d(static_cast<size_t>(live));
    for (int i = 0; i < live; ++i)
        d.sched.Add(d.delays.Next(), corva::Action::Bind<&HeapDriver::OnFire>(&d));
    for (int64_t t = 0; t < 2 * kMaxDelayMs / kTickMs; ++t) d.sched.Tick();

    d.fired = 0;
    const long long allocsBefore = bench::gAllocations.load();
    for (auto _ : state) d.sched.Tick();
    const long long allocs = bench::gAllocations.load() - allocsBefore;

    state.SetItemsProcessed(d.fired);
    state.counters["live"] = static_cast<double>(d.sched.live());
    state.counters["allocs_per_timer"] =
        d.fired ? static_cast<double>(allocs) / static_cast<double>(d.fired) : 0.0;
}
BENCHMARK(BM_PriorityQueue)->Arg(1'000)->Arg(10'000)->Arg(100'000);

}  // namespace
