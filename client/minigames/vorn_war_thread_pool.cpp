/*
 * Runs queued group steps and plain actions on worker threads, each with its own queue. The pool
 * hands out a worker round robin, the caller pushes tasks to it, and the worker's loop takes them
 * in order, running a group step under that group's lock. A group's pending count rises when a
 * step is pushed and falls once when it has run, was skipped as stale or was discarded. Stopping
 * is final: a stopped worker takes no more tasks and is not started again.
 */
#include "client/minigames/vorn_war_thread_pool.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>

#include "client/minigames/vorn_war_troop_group.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace corva {

// ---- worker ----

VornWarThreadBody::~VornWarThreadBody() {
    StopAndJoin();
    // A worker dropped from its own thread cannot join itself; it ends on its own.
    if (thread_.joinable()) thread_.detach();
    std::deque<Task> left;
    {
        std::lock_guard l(mutex_);
        left.swap(actionList_);
    }
    Discard(left);
}

void VornWarThreadBody::PushAction(Action action) {
    Task t;
    t.action = std::move(action);
    PushTask(std::move(t));
}

void VornWarThreadBody::PushTask(Task task) {
    // Counted before the worker can see the task. Otherwise a fast worker could finish it first
    // and lower the count below zero, or OnDisable could read 0 with a step on its way.
    if (task.group) task.group->pending.fetch_add(1);
    bool queued = false, wake = false;
    {
        std::lock_guard l(mutex_);
        // Stop sets the flag under this same lock, so a task is either queued in time for Stop to
        // discard it or refused here; none is left behind in the queue.
        if (!isStop_.load()) {
            actionList_.push_back(std::move(task));
            queued = true;
            // Only a sleeping worker needs the wake-up (a system call): an awake one, or one
            // already woken, takes the step when it next looks at its queue.
            wake = sleeping_;
            // Cleared by the pusher, not left to the worker, so three quick pushes to a sleeping
            // worker cost one wake-up instead of three.
            sleeping_ = false;
        }
    }
    if (wake) wake_.notify_one();
    if (queued) return;
    std::deque<Task> dropped;
    // The task is still whole here, as it is moved from only when it was queued.
    dropped.push_back(std::move(task));
    Discard(dropped);
}

// Callers pass a deque already taken away from the worker, so group states and actions are
// released without the queue lock held.
void VornWarThreadBody::Discard(std::deque<Task>& tasks) {
    for (Task& t : tasks)
        if (t.group) t.group->pending.fetch_sub(1);
    tasks.clear();
}

bool VornWarThreadBody::Start() {
    // A second call reports true and makes no thread; a worker stopped before it ever started
    // reports false.
    if (isStart_ || isStop_.load()) return isStart_;
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error& e) {
        engine::Log::Error(std::string("VornWarThreadBody: the worker thread could not start: ") +
                           e.what());
        return false;
    }
    isStart_ = true;
    return true;
}

void VornWarThreadBody::Stop() {
    std::deque<Task> dropped;
    {
        std::lock_guard l(mutex_);
        // Set under the lock so that a worker between testing the flag and going to sleep cannot
        // miss the wake-up. Both conditions are notified: one for the worker, one for a waiting
        // Drain.
        isStop_.store(true);
        dropped.swap(actionList_);
    }
    wake_.notify_all();
    idle_.notify_all();
    Discard(dropped);
}

void VornWarThreadBody::StopAndJoin() {
    Stop();
    // A thread that joins itself would fail or wait forever. After one join the thread is no
    // longer joinable, so a repeated call returns at once.
    if (thread_.joinable() && !IsWorkerThread()) thread_.join();
}

size_t VornWarThreadBody::QueuedCount() const {
    std::lock_guard l(mutex_);
    return actionList_.size();
}

void VornWarThreadBody::Hold() {
    std::lock_guard l(mutex_);
    // A step already running still finishes. While tasks are queued on a held worker, Drain keeps
    // waiting until Release or Stop.
    held_ = true;
}

void VornWarThreadBody::Release() {
    {
        std::lock_guard l(mutex_);
        held_ = false;
    }
    wake_.notify_all();
}

void VornWarThreadBody::Drain() {
    std::unique_lock l(mutex_);
    // A worker that is not running (never started, or stopped) has nothing to wait for.
    idle_.wait(
        l, [this] { return isStop_.load() || !isStart_ || (actionList_.empty() && !running_); });
}

void VornWarThreadBody::Loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock l(mutex_);
            // Lowered in the same locked section that looks at the queue, after the previous
            // step's pending count was lowered, so a finished Drain means the counts are settled
            // too.
            running_ = false;
            if (actionList_.empty()) idle_.notify_all();
            // Tested again after every wake-up, since a wait can end without a notify and a push
            // can wake a worker that is still held.
            while (!isStop_.load() && (held_ || actionList_.empty())) {
                sleeping_ = true;
                wake_.wait(l);
                sleeping_ = false;
            }
            if (isStop_.load()) return;
            task = std::move(actionList_.front());
            actionList_.pop_front();
            running_ = true;
        }
        // The queue lock is released here: a step takes only its group's lock.
        engine::Guarded(engine::LogType::Error, "VornWarThreadBody: a step failed: ", [&] {
            if (task.group) {
                VornWarGroupState& s = *task.group;
                std::lock_guard g(s.lock);
                // A step queued at generation 4 does nothing once SetMarchLine has raised the
                // group to 5. Both tests need the group's lock, or the line could change halfway
                // through the step.
                if (!s.destroyed && s.generation == task.generation)
                    vorn_war::WorkerStep(s, task.dt);
            } else if (task.action) {
                task.action();
            }
        });
        // A skipped step is counted down as well, after the group's lock is released.
        if (task.group) task.group->pending.fetch_sub(1);
    }
}

// ---- pool ----

VornWarThreadPool::~VornWarThreadPool() {
    StopAllThread();
}

int VornWarThreadPool::MaxWorkers() {
    if (sMaxWorkers > 0) return sMaxWorkers;
    const int hw = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when it cannot tell, which gives 8 workers; 4 threads also
    // give 8, and 16 give 32.
    return std::max(8, 2 * hw);
}

void VornWarThreadPool::InitThreadCount(int c) {
    engine::MainThread::Assert();
    if (c < 0) {
        engine::Log::Error("VornWarThreadPool.InitThreadCount: a negative count " +
                           std::to_string(c) + " makes no workers");
        c = 0;
    }
    // Clamped at 0 because sMaxWorkers can be lowered below the present count. With 30 workers and
    // a limit of 32, a call for 8 adds 2.
    const int room = std::max(0, MaxWorkers() - static_cast<int>(threadList_.size()));
    if (c > room) {
        engine::Log::Warning("VornWarThreadPool.InitThreadCount(" + std::to_string(c) +
                             "): the pool holds at most " + std::to_string(MaxWorkers()) +
                             " workers; " + std::to_string(room) + " added");
        c = room;
    }
    for (int i = 0; i < c; ++i) threadList_.push_back(std::make_shared<VornWarThreadBody>());
    isInit_ = true;
    StartAllThread();
}

void VornWarThreadPool::StartAllThread() {
    engine::MainThread::Assert();
    for (auto& w : threadList_)
        if (!w->isStart()) w->Start();
}

std::shared_ptr<VornWarThreadBody> VornWarThreadPool::GetOneTaskThread() {
    if (threadList_.empty()) {
        engine::Log::Warning(kEmptyPoolWarning);
        return nullptr;
    }
    // The index starts at -1, so three workers are handed out as 0, 1, 2, 0.
    curInsertIndex_ = (curInsertIndex_ + 1) % static_cast<int>(threadList_.size());
    return threadList_[static_cast<size_t>(curInsertIndex_)];
}

void VornWarThreadPool::StopAllThread() {
    // Every flag first, so the workers wind down together; then wait for each.
    for (auto& w : threadList_) w->Stop();
    for (auto& w : threadList_) {
        if (w->IsWorkerThread()) {
            engine::Log::Error(
                "VornWarThreadPool.StopAllThread: called on a worker; that worker ends after "
                "its step and is not waited for");
            continue;
        }
        w->StopAndJoin();
    }
}

void VornWarThreadPool::Clear() {
    StopAllThread();
    // A group may still hold one of these workers; it is stopped, so whatever is pushed to it is
    // discarded.
    threadList_.clear();
}

void VornWarThreadPool::HoldAll() {
    for (auto& w : threadList_) w->Hold();
}

void VornWarThreadPool::ReleaseAll() {
    for (auto& w : threadList_) w->Release();
}

void VornWarThreadPool::DrainAll() {
    for (auto& w : threadList_) w->Drain();
}

}  // namespace corva
