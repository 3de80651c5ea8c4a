#include "client/core/sched.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>

#include "client/core/sched_wheel.h"
#include "client/core/scheduler_service.h"
#include "engine/core/time.h"

namespace corva {

namespace sched_detail {

namespace {
std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && out ? out : name;
    std::free(out);
    return text;
}
}  // namespace

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return Demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? Demangle(type->name()) : std::string("unknown exception");
    }
}

std::string CallableName(const std::type_info& type) {
    return Demangle(type.name());
}

}  // namespace sched_detail

Sched::Sched() {
    _In.reserve(16);
    _Out.reserve(16);
}

Sched::~Sched() {
    // Reached without OnDispose only at process exit: jobs not yet started are dropped and
    // the one running is waited for, so no thread outlives the scheduler it works for.
    {
        std::lock_guard lock(_AsyncTaskQueueLock);
        _AsyncTaskQueue.clear();
    }
    StopWorker();
}

void Sched::OnCreate() {
    if (_Running) return;
    _TimerWheel = std::make_unique<TimeWheel>();
    _Running = true;
    engine::MainThread::Set();
    _Worker = std::thread([this] { _ThreadLoop(); });
    SchedulerService::AddUpdate(Action::Bind<&Sched::_Update>(this));
}

void Sched::OnDispose() {
    // The worker first runs every job already queued.
    StopWorker();
    if (_TimerWheel) _TimerWheel->clear();
    // Delivers the results of the jobs that finished.
    _Update();
    SchedulerService::RemoveUpdate(Action::Bind<&Sched::_Update>(this));
    _TimerWheel.reset();
}

void Sched::StopWorker() {
    _Running = false;
    {
        std::lock_guard lock(_AsyncTaskQueueLock);
        if (_Waiting) _AsyncTaskQueueWake.notify_one();
    }
    if (_Worker.joinable()) _Worker.join();
}

int Sched::DelayedCall(float delayS, Action cb) {
    if (!_TimerWheel) return INVALID_TIMERID;
    return _TimerWheel->add(TimeWheel::ToMs(delayS), std::move(cb));
}

int Sched::Schedule(float cycleS, Delegate<void(int)> cb) {
    if (!_TimerWheel) return INVALID_TIMERID;
    return _TimerWheel->addRepeat(TimeWheel::ToMs(cycleS), std::move(cb));
}

void Sched::RemoveTimer(int timerId) {
    if (_TimerWheel) _TimerWheel->del(timerId);
}

void Sched::_Update() {
    if (_TimerWheel) _TimerWheel->tick(engine::Time::unscaledDeltaTime);
    // A call that re-enters the step (disposing the scheduler, say) must not start a
    // second drain of the same batch.
    if (draining_) return;
    {
        std::lock_guard lock(_Lock);
        if (_Out.empty()) return;
        std::swap(_In, _Out);
    }
    draining_ = true;
    struct Leave {
        Sched& s;
        ~Leave() {
            s._In.clear();
            s.draining_ = false;
        }
    } leave{*this};
    for (size_t i = 0; i < _In.size(); ++i) {
        Action call = std::move(_In[i]);
        if (!call) continue;
        sched_detail::Guarded("Exception Call :", typeid(call), [&] { call(); });
    }
}

void Sched::_AsyncPush(Action action) {
    std::lock_guard lock(_AsyncTaskQueueLock);
    _AsyncTaskQueue.push_back(std::move(action));
    if (_Waiting) _AsyncTaskQueueWake.notify_one();
}

void Sched::_Call(Action action) {
    std::lock_guard lock(_Lock);
    _Out.push_back(std::move(action));
}

void Sched::_ThreadLoop() {
    std::unique_lock lock(_AsyncTaskQueueLock);
    for (;;) {
        while (_AsyncTaskQueue.empty() && _Running) {
            _Waiting = true;
            _AsyncTaskQueueWake.wait(lock);
            _Waiting = false;
        }
        // Stopping still runs what was queued before, even if the thread only starts now.
        if (_AsyncTaskQueue.empty()) break;
        Action job = std::move(_AsyncTaskQueue.front());
        _AsyncTaskQueue.pop_front();
        // Run outside the lock: a long job must not hold up AsyncCall on the main thread.
        lock.unlock();
        if (job) sched_detail::Guarded("Exception Async Call :", typeid(job), [&] { job(); });
        job = nullptr;  // its captures go before the lock is taken again
        lock.lock();
    }
}

}  // namespace corva
