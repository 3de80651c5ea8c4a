#pragma once
// The outcome of an asynchronous SDK operation. The SDK (or a test's fake) completes it on
// any thread; callers wait in a routine through isDone(), or continue on the completing
// thread or on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/device/native_dispatch.h"

namespace engine::device {

enum class TaskStatus { Running, Completed, Faulted, Canceled };
std::string_view TaskStatusName(TaskStatus status);

// One underlying failure; `ownKind` marks the SDK's own error type, with its code name.
struct TaskFailure {
    std::string message;
    bool ownKind = false;
    std::string code;
};

struct Unit {};

template <class T>
class Task : public std::enable_shared_from_this<Task<T>> {
  public:
    using Continuation = std::function<void(Task&)>;

    static std::shared_ptr<Task> Make() { return std::shared_ptr<Task>(new Task()); }

    bool isDone() const { return status() != TaskStatus::Running; }
    TaskStatus status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    bool IsCompletedSuccessfully() const { return status() == TaskStatus::Completed; }
    bool IsFaulted() const { return status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return status() == TaskStatus::Canceled; }
    // Meaningful once completed successfully.
    T result() const {
        std::lock_guard lock(mutex_);
        return result_;
    }
    std::vector<TaskFailure> failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    // The failures' messages, joined by "; ".
    std::string FailureText() const {
        std::string text;
        for (const TaskFailure& f : failures()) text += (text.empty() ? "" : "; ") + f.message;
        return text;
    }

    // The first outcome wins; later ones are ignored. Any thread.
    void Complete(T value) {
        Finish(TaskStatus::Completed, [&] { result_ = std::move(value); });
    }
    void Fail(std::vector<TaskFailure> failures) {
        Finish(TaskStatus::Faulted, [&] { failures_ = std::move(failures); });
    }
    void Fail(std::string message) {
        Fail(std::vector<TaskFailure>{TaskFailure{std::move(message), false, {}}});
    }
    void Cancel() {
        Finish(TaskStatus::Canceled, [] {});
    }

    // Runs on the thread that completes the task (at once when it is done already).
    void ContinueWith(Continuation fn) {
        std::unique_lock lock(mutex_);
        if (status_ == TaskStatus::Running) {
            continuations_.push_back(std::move(fn));
            return;
        }
        lock.unlock();
        fn(*this);
    }
    // Runs on the main thread at the start of a frame after the task is done.
    void ContinueOnMainThread(Continuation fn) {
        // The task is taken when it completes, so a task that never does holds no cycle.
        ContinueWith([fn = std::move(fn)](Task& t) {
            std::shared_ptr<Task> self = t.shared_from_this();
            PostToMainThread([self, fn] { fn(*self); });
        });
    }

  private:
    Task() = default;

    template <class Set>
    void Finish(TaskStatus status, Set set) {
        std::vector<Continuation> run;
        {
            std::lock_guard lock(mutex_);
            if (status_ != TaskStatus::Running) return;
            set();
            status_ = status;
            run.swap(continuations_);
        }
        for (Continuation& fn : run) fn(*this);
    }

    mutable std::mutex mutex_;
    TaskStatus status_ = TaskStatus::Running;
    T result_{};
    std::vector<TaskFailure> failures_;
    std::vector<Continuation> continuations_;
};

}  // namespace engine::device
