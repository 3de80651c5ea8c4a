#pragma once
// A small shared pool of threads for callbacks that must not run on the caller's thread
// (the asynchronous HTTP client and the interval timer), and a serial queue on top of it
// that runs one owner's callbacks in order, one at a time.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::web {

class WorkerPool {
  public:
    // The process-wide pool, started on first use and joined at exit.
    static WorkerPool& Shared();

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False once the pool is stopping; the task is then dropped.
    bool Post(std::function<void()> task);
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs posted tasks in order on pool threads, never two at once. Close() drops what is
// still queued and, unless called from inside one of its own tasks, waits for a running
// task to return, so an owner can close it in its destructor and then free what the tasks
// touch.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
  public:
    static std::shared_ptr<SerialQueue> Create(WorkerPool& pool = WorkerPool::Shared());

    // False once closed; the task is then dropped.
    bool Post(std::function<void()> task);
    void Close();
    bool closed() const;
    // True on the thread that is running one of this queue's tasks.
    bool InTask() const;

    explicit SerialQueue(WorkerPool& pool) : pool_(pool) {}

  private:
    void Drain();

    WorkerPool& pool_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
    bool closed_ = false;
    std::thread::id runner_;
};

}  // namespace engine::web
