// The pack battle's worker pool, each figure against a peer measured in the same run.
//
// Main thread per frame, 100 and 500 groups of 30 members: the threaded per-frame step (one
// push and the apply of what the workers left) against the same groups stepped whole on the
// main thread (group step plus every member step): main_share = threaded / whole.
//
// Member steps per second through the pool, 8 workers against 1, on 500 groups of 30
// members: speedup = rate(8) / rate(1).
//
// Idle cost: process CPU time (getrusage) over a second of 8 idle workers that sleep until a
// push, against 8 threads polling their queue every 2 ms: idle_ratio = pool / polling.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "client/minigames/vorn_war_thread_pool.h"
#include "client/minigames/vorn_war_troop_group.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"

namespace {

using corva::VornWarThreadPool;
using corva::VornWarTroopGroup;
using engine::Vector3;

corva::VornWarBuildMarchLine LongLine(int members, float x) {
    corva::VornWarBuildMarchLine l;
    std::vector<Vector3> offsets;
    for (int i = 0; i < members; ++i)
        offsets.push_back({static_cast<float>(i % 6) - 3, 0, -static_cast<float>(i / 6)});
    for (int j = 0; j < 40; ++j) l.ctrlPoints.push_back({{x, 0, 50.0f * j}, offsets});
    return l;
}

std::vector<VornWarTroopGroup*> MakeGroups(int n, bool useThread) {
    std::vector<VornWarTroopGroup*> out;
    for (int i = 0; i < n; ++i) {
        auto* g = engine::GameObject::Create("g")->AddComponent<VornWarTroopGroup>();
        g->useThread = useThread;
        g->SetMoveSpeed(2);
        g->SetMarchLine(LongLine(30, static_cast<float>(i)));
        out.push_back(g);
    }
    return out;
}

void DestroyGroups(std::vector<VornWarTroopGroup*>& groups) {
    for (auto* g : groups) engine::DestroyImmediate(g->gameObject());
    groups.clear();
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_MainThreadPerFrame(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    const int n = static_cast<int>(state.range(0));
    engine::Time::deltaTime = 1.0f / 30;
    auto* pool = VornWarThreadPool::GetInstance();
    pool->Clear();
    pool->InitThreadCount(8);
    auto threaded = MakeGroups(n, true);
    auto whole = MakeGroups(n, false);
    double tThreaded = 0, tWhole = 0;
    int frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (auto* g : threaded) g->Update();
        auto t1 = std::chrono::steady_clock::now();
        for (auto* g : whole) {
            g->Update();
            for (int i = 0; i < 30; ++i) g->ExecSubPosAndRot(i, engine::Time::deltaTime);
        }
        auto t2 = std::chrono::steady_clock::now();
        tThreaded += Seconds(t1 - t0);
        tWhole += Seconds(t2 - t1);
        if (++frames % 64 == 0) {
            state.PauseTiming();
            pool->DrainAll();  // the workers keep up in a real frame; here frames come faster
            state.ResumeTiming();
        }
    }
    pool->DrainAll();
    state.counters["threaded_us_per_frame"] = tThreaded / frames * 1e6;
    state.counters["whole_us_per_frame"] = tWhole / frames * 1e6;
    state.counters["main_share"] = tThreaded / tWhole;
    DestroyGroups(threaded);
    DestroyGroups(whole);
    pool->Clear();
}
BENCHMARK(BM_MainThreadPerFrame)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

double RunThroughPool(int workers, std::vector<VornWarTroopGroup*>& groups, int frames) {
    auto* pool = VornWarThreadPool::GetInstance();
    pool->Clear();
    pool->InitThreadCount(workers);
    for (auto* g : groups) g->curTaskThread = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        for (auto* g : groups) g->AddThreadTask();
    pool->DrainAll();
    return Seconds(std::chrono::steady_clock::now() - t0);
}

void BM_MemberStepsEightWorkersAgainstOne(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    engine::Time::deltaTime = 1.0f / 30;
    auto groups = MakeGroups(500, true);
    constexpr int kFrames = 20;
    const double steps = 500.0 * 30 * kFrames;
    double t8 = 0, t1 = 0;
    for (auto _ : state) {
        t8 += RunThroughPool(8, groups, kFrames);
        t1 += RunThroughPool(1, groups, kFrames);
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["steps_per_s_8"] = steps * it / t8;
    state.counters["steps_per_s_1"] = steps * it / t1;
    state.counters["speedup"] = t1 / t8;
    DestroyGroups(groups);
    VornWarThreadPool::GetInstance()->Clear();
}
BENCHMARK(BM_MemberStepsEightWorkersAgainstOne)->Unit(benchmark::kMillisecond)->Iterations(5);

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// The polling form: each worker looks at its queue and sleeps 2 ms when it is empty.
class PollingWorkers {
  public:
    explicit PollingWorkers(int n) {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                while (!stop_.load()) {
                    bool empty;
                    {
                        std::lock_guard l(mutex_);
                        empty = queue_.empty();
                    }
                    if (empty) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
    }
    ~PollingWorkers() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::deque<int> queue_;
    std::vector<std::thread> threads_;
};

void BM_IdleCpuPerSecond(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    const auto idle = std::chrono::milliseconds(500);
    double pool = 0, polling = 0;
    for (auto _ : state) {
        {
            auto* p = VornWarThreadPool::GetInstance();
            p->Clear();
            p->InitThreadCount(8);
            const double c0 = CpuSeconds();
            std::this_thread::sleep_for(idle);
            pool += CpuSeconds() - c0;
            p->Clear();
        }
        {
            PollingWorkers w(8);
            const double c0 = CpuSeconds();
            std::this_thread::sleep_for(idle);
            polling += CpuSeconds() - c0;
        }
    }
    const double secs = Seconds(idle) * static_cast<double>(state.iterations());
    state.counters["pool_cpu_ms_per_s"] = pool / secs * 1e3;
    state.counters["polling_cpu_ms_per_s"] = polling / secs * 1e3;
    state.counters["idle_ratio"] = pool / polling;
}
BENCHMARK(BM_IdleCpuPerSecond)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
