#include "engine/web/worker_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/core/guard.h"

namespace engine::web {

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
    return pool;
}

WorkerPool::WorkerPool(unsigned threads) {
    threads = std::max(threads, 1u);
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Queued work is finished before exit so serial queues are not left "scheduled".
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        Guarded(LogType::Exception, "web worker: uncaught exception: ", task);
    }
}

std::shared_ptr<SerialQueue> SerialQueue::Create(WorkerPool& pool) {
    return std::make_shared<SerialQueue>(pool);
}

bool SerialQueue::Post(std::function<void()> task) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        tasks_.push_back(std::move(task));
        if (!scheduled_) scheduled_ = schedule = true;
    }
    if (schedule && !pool_.Post([self = shared_from_this()] { self->Drain(); })) {
        // The pool is shutting down (process exit): nothing will run any more.
        std::lock_guard lock(mutex_);
        tasks_.clear();
        scheduled_ = false;
        return false;
    }
    return true;
}

void SerialQueue::Drain() {
    std::unique_lock lock(mutex_);
    runner_ = std::this_thread::get_id();
    while (!tasks_.empty() && !closed_) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        Guarded(LogType::Exception, "web callback: uncaught exception: ", task);
        lock.lock();
    }
    tasks_.clear();
    runner_ = {};
    scheduled_ = false;
    idle_.notify_all();
}

void SerialQueue::Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    tasks_.clear();
    // Only a task already running is waited for: a drain not yet started finds the queue
    // closed and runs nothing, so no pool thread is needed to make progress here.
    if (runner_ == std::this_thread::get_id()) return;
    idle_.wait(lock, [this] { return runner_ == std::thread::id{}; });
}

bool SerialQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool SerialQueue::InTask() const {
    std::lock_guard lock(mutex_);
    return runner_ == std::this_thread::get_id();
}

}  // namespace engine::web
