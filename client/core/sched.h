#pragma once
// The client's scheduler: timers on a timing wheel with a 20 ms tick (stepped once per frame
// in unscaled time from the update list), one worker thread for jobs, and the call queue
// that hands job results back to the main thread. A plain singleton, created at first use.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "client/core/delegate.h"
#include "client/core/singleton.h"
#include "engine/core/guard.h"
#include "engine/core/main_thread.h"

namespace corva {

namespace sched_detail {
// "<exception type>: <what()>" for the exception being handled; call only inside a catch.
std::string CurrentExceptionText();
// The demangled name of a callable's type, for the guards' log lines.
std::string CallableName(const std::type_info& type);
// Runs f; a failure becomes the error line "<prefix><name><text> \n<text>".
template <class F>
void Guarded(std::string_view prefix, const std::type_info& callable, F&& f);
}  // namespace sched_detail

class Sched : public Singleton<Sched> {
  public:
    class TimeWheel;
    static constexpr int INVALID_TIMERID = 0;

    ~Sched() override;
    Sched(const Sched&) = delete;
    Sched& operator=(const Sched&) = delete;

    // Main thread. Runs cb once, delayS seconds from now (at the next tick when below 20 ms).
    int DelayedCall(float delayS, Action cb);
    // Main thread. Runs cb(id) every cycleS seconds, the first time one cycle from now.
    int Schedule(float cycleS, Delegate<void(int)> cb);
    // Main thread. Unknown ids, 0 included, are ignored.
    void RemoveTimer(int timerId);

    // Any thread: queues a job for the worker.
    void AsyncCall(Action action) { _AsyncPush(std::move(action)); }
    // Any thread: asyncThread() on the worker, then cbMainThread(result) on the main thread.
    // A failing function delivers T{}; nothing happens when asyncThread is empty.
    template <class T>
    void AsyncCall(Delegate<T()> asyncThread, Delegate<void(T)> cbMainThread);

    static bool IsMainThread() { return engine::MainThread::IsCurrent(); }
    void OnCorvaAwake() { engine::MainThread::Set(); }

    TimeWheel* timerWheel() { return _TimerWheel.get(); }

    // The per-frame step: the wheel, then the calls handed back by the worker.
    void _Update();
    void _AsyncPush(Action action);
    // Worker side of the call queue.
    void _Call(Action action);

  protected:
    friend class Singleton<Sched>;
    Sched();
    void OnCreate() override;
    void OnDispose() override;

  private:
    void _ThreadLoop();
    void StopWorker();

    std::atomic<bool> _Running{false};
    std::vector<Action> _In;
    std::vector<Action> _Out;
    std::mutex _Lock;
    std::deque<Action> _AsyncTaskQueue;
    std::mutex _AsyncTaskQueueLock;
    std::condition_variable _AsyncTaskQueueWake;
    std::atomic<bool> _Waiting{false};
    std::thread _Worker;
    std::unique_ptr<TimeWheel> _TimerWheel;
    bool draining_ = false;
};

template <class F>
void sched_detail::Guarded(std::string_view prefix, const std::type_info& callable, F&& f) {
    // The callable's name is only worked out when something failed.
    engine::Guarded(engine::LogType::Error, prefix, f, [&](const std::exception_ptr&) {
        const std::string text = CurrentExceptionText();
        return CallableName(callable) + ' ' + text + " \n" + text;
    });
}

template <class T>
void Sched::AsyncCall(Delegate<T()> asyncThread, Delegate<void(T)> cbMainThread) {
    if (!asyncThread) return;
    _AsyncPush(Action([this, fn = std::move(asyncThread), cb = std::move(cbMainThread)] {
        T result{};
        sched_detail::Guarded("Exception Call :", typeid(fn), [&] { result = fn(); });
        if (!cb) return;
        _Call(Action([cb, result = std::move(result)]() mutable {
            sched_detail::Guarded("Exception Call :", typeid(cb), [&] { cb(std::move(result)); });
        }));
    }));
}

}  // namespace corva
