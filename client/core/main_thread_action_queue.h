#pragma once
// The way back to the main thread: any thread adds an action; the main thread runs them
// in the late step under the frame budget.

#include <deque>
#include <functional>
#include <mutex>

namespace corva {

struct MainThreadActionQueue {
    using QueuedAction = std::function<void()>;

    static void Add(QueuedAction action);
    static void Dispatch(QueuedAction action) { Add(std::move(action)); }
    // Runs at most the actions queued when it begins, at least one when any is queued, and
    // stops after the action during which the drain's 10 ms or the frame's 33 ms ran out.
    // The lock is held only to take each action, never while it runs, so producers never
    // wait behind the drain. A failing action is gone; it propagates to the caller and
    // the actions behind it run in a later drain.
    static void Process();
    static size_t Count();
    static void Clear();

  private:
    static inline std::recursive_mutex sLock;
    static inline std::deque<QueuedAction> sActionQueue;
};

}  // namespace corva
