/*
 * Passes work from any thread to the one that calls Process, through a locked queue run in the
 * order of adding.
 */
#include "client/core/main_thread_action_queue.h"

#include "client/core/profiler_tools.h"

namespace corva {

void MainThreadActionQueue::Add(QueuedAction action) {
    std::lock_guard lock(sLock);
    sActionQueue.push_back(std::move(action));
}

void MainThreadActionQueue::Process() {
    size_t n;
    {
        std::lock_guard lock(sLock);
        // Actions added while this drain runs wait for the next one, so an action that queues
        // itself again can't keep the loop going.
        n = sActionQueue.size();
    }
    const int64_t preMs = ProfilerTools::FrameElapsedMS();
    for (size_t i = 0; i < n; ++i) {
        QueuedAction action;
        {
            std::lock_guard lock(sLock);
            // A running action or another thread may have called Clear since n was read.
            if (sActionQueue.empty()) return;
            action = std::move(sActionQueue.front());
            sActionQueue.pop_front();
        }
        if (action) action();
        if (ProfilerTools::CheckCostTimeOverflow(preMs, ProfilerTools::kMainThreadQueueCPUTimeMS))
            return;
    }
}

size_t MainThreadActionQueue::Count() {
    std::lock_guard lock(sLock);
    return sActionQueue.size();
}

void MainThreadActionQueue::Clear() {
    std::lock_guard lock(sLock);
    sActionQueue.clear();
}

}  // namespace corva
