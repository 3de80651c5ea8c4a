#pragma once
// The pack battle's worker pool: a few threads that run the troop groups' per-frame steps.
// Each worker has its own locked queue and sleeps on a condition variable until a push or a
// stop wakes it (a push wakes only a worker that sleeps); the pool is made on first use and
// stops and joins its workers when it is disposed (at quit, or at a process reset), so no
// thread outlives it. The pool's operations run on the main thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "client/core/singleton.h"

namespace lua {
class Module;
}

namespace corva {

struct VornWarGroupState;

class VornWarThreadBody {
  public:
    using Action = std::function<void()>;
    // One queued group step: dropped when the group's line changed since it was queued.
    struct Task {
        std::shared_ptr<VornWarGroupState> group;
        uint64_t generation = 0;
        float dt = 0;
        Action action;  // a plain action instead of a group step
    };

    VornWarThreadBody() = default;
    VornWarThreadBody(const VornWarThreadBody&) = delete;
    VornWarThreadBody& operator=(const VornWarThreadBody&) = delete;
    // Stops and joins (unless called on the worker itself).
    ~VornWarThreadBody();

    // Queues the action; discarded once the worker is stopped. A missing action is skipped.
    void PushAction(Action action);
    void PushTask(Task task);
    // Starts the thread once; a worker never runs on two threads. False when the thread
    // could not be made (logged).
    bool Start();
    // Sets the stop flag and wakes the worker; it ends after the step it is running and its
    // queued steps are discarded.
    void Stop();
    // Stop, then waits for the thread to end (not when called on the worker itself).
    void StopAndJoin();

    bool isStart() const { return isStart_; }
    bool isStop() const { return isStop_.load(); }
    bool IsWorkerThread() const { return thread_.get_id() == std::this_thread::get_id(); }
    size_t QueuedCount() const;

    // Test hooks: hold the worker before its next step, let it go, and wait until its queue
    // is empty and no step runs.
    void Hold();
    void Release();
    void Drain();

    static void Bind(lua::Module& m);

  private:
    void Loop();
    void Discard(std::deque<Task>& tasks);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> actionList_;
    bool held_ = false;
    bool running_ = false;   // a step is running
    bool sleeping_ = false;  // waiting on wake_ and not yet woken by a push
    bool isStart_ = false;
    std::atomic<bool> isStop_{false};
    std::thread thread_;
};

class VornWarThreadPool : public Singleton<VornWarThreadPool> {
  public:
    static constexpr std::string_view kEmptyPoolWarning =
        "线程池个数是0，执行InitThreadCount初始化个数";

    static VornWarThreadPool* GetInstance() { return Instance(); }
    ~VornWarThreadPool() override;

    // Appends c workers and starts them. The list never grows past sMaxWorkers: beyond it
    // the call is cut short with a warning.
    void InitThreadCount(int c);
    void StartAllThread();
    bool IsInit() const { return isInit_; }
    // Round robin from the first worker; none (and the warning) when the list is empty.
    std::shared_ptr<VornWarThreadBody> GetOneTaskThread();
    // Sets every worker's stop flag, then waits for each to end.
    void StopAllThread();
    void Clear();

    int curInsertIndex() const { return curInsertIndex_; }
    const std::vector<std::shared_ptr<VornWarThreadBody>>& threadList() const {
        return threadList_;
    }

    // The most workers the list holds; scripts cannot make more threads than this.
    static inline int sMaxWorkers = 0;  // 0: twice the hardware threads, at least 8
    static int MaxWorkers();

    // Test hooks over every worker.
    void HoldAll();
    void ReleaseAll();
    void DrainAll();

    static void Bind(lua::Module& m);

  protected:
    void OnDispose() override { StopAllThread(); }

  private:
    std::vector<std::shared_ptr<VornWarThreadBody>> threadList_;
    int curInsertIndex_ = -1;
    bool isInit_ = false;
};

}  // namespace corva
