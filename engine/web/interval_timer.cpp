/*
 * Calls a handler at intervals by splitting the work between one shared thread, which sleeps until
 * the next due time, and a serial queue per timer, where the handler runs. Start files an entry
 * stamped with the current generation. When it comes due, Fire schedules the next tick or disables
 * the timer, then posts the call. The stamp is compared in Fire and again in the posted task, so a
 * Stop between the two still cancels the tick.
 */
#include "engine/web/interval_timer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/web/worker_pool.h"

namespace engine::web {

using Clock = std::chrono::steady_clock;

struct IntervalTimer::State {
    std::mutex mutex;
    std::shared_ptr<std::function<void()>> handler;
    std::chrono::milliseconds interval;
    bool autoReset;
    bool enabled = false;
    bool firePending = false;
    // Bumped by every Start/Stop so ticks scheduled earlier are recognised as stale.
    uint64_t generation = 0;
    std::shared_ptr<SerialQueue> queue = SerialQueue::Create();

    State(std::chrono::milliseconds i, bool a) : interval(i), autoReset(a) {}
};

namespace {

// One thread that keeps the due times of every running timer and hands ticks to the pool.
class TimerThread {
  public:
    static TimerThread& Get() {
        static TimerThread instance;
        return instance;
    }

    void Schedule(Clock::time_point due, std::weak_ptr<IntervalTimer::State> state,
                  uint64_t generation) {
        {
            // Fire calls this while holding a state mutex, so the lock order is state first, then
            // this one.
            std::lock_guard lock(mutex_);
            due_.emplace(due, Entry{std::move(state), generation});
        }
        wake_.notify_one();
    }

    ~TimerThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

  private:
    struct Entry {
        std::weak_ptr<IntervalTimer::State> state;
        uint64_t generation;
    };

    TimerThread() : thread_([this] { Run(); }) {}

    void Run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (due_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = due_.begin();
            // After each wait the loop looks up the first entry again, because an earlier one may
            // have been added meanwhile.
            if (Clock::now() < first->first) {
                wake_.wait_until(lock, first->first);
                continue;
            }
            auto due = first->first;
            Entry entry = std::move(first->second);
            due_.erase(first);
            // Fire may call Schedule, which takes this same non-recursive mutex, so it has to be
            // free here.
            lock.unlock();
            Fire(due, entry);
            lock.lock();
        }
    }

    void Fire(Clock::time_point due, const Entry& entry) {
        auto state = entry.state.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        if (!state->enabled || state->generation != entry.generation) return;
        if (state->autoReset) {
            // Counting from the due time avoids drift. With an interval of 100, a tick due at 1000
            // and handled at 1030 is followed by 1100; handled at 1250, by 1350.
            auto next = due + state->interval;
            // A late tick does not make the timer fire in a burst to catch up.
            if (next < Clock::now()) next = Clock::now() + state->interval;
            Schedule(next, state, entry.generation);
        } else {
            state->enabled = false;
        }
        // While a posted call has not begun, further ticks post nothing, so a slow queue does not
        // pile them up.
        if (state->firePending || !state->handler) return;
        state->firePending = true;
        uint64_t generation = entry.generation;
        state->queue->Post([weak = std::weak_ptr(state), generation] {
            auto s = weak.lock();
            if (!s) return;
            std::shared_ptr<std::function<void()>> handler;
            {
                std::lock_guard l(s->mutex);
                s->firePending = false;
                // A Stop or restart after the tick cancels it.
                if (s->generation != generation) return;
                // The shared copy lets the handler run without the lock, so it may call Start,
                // Stop or SetElapsed, and it stays alive if replaced meanwhile.
                handler = s->handler;
            }
            if (handler && *handler) (*handler)();
        });
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, Entry> due_;
    bool stopping_ = false;
    // Declared last, so the mutex, condition and map exist before Run starts using them.
    std::thread thread_;
};

}  // namespace

IntervalTimer::IntervalTimer(std::chrono::milliseconds interval, bool autoReset)
    : state_(std::make_shared<State>(std::max(interval, std::chrono::milliseconds(1)), autoReset)) {
}

IntervalTimer::~IntervalTimer() {
    Stop();
    state_->queue->Close();
}

void IntervalTimer::SetElapsed(std::function<void()> handler) {
    auto h = handler ? std::make_shared<std::function<void()>>(std::move(handler)) : nullptr;
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(h);
}

void IntervalTimer::Start() {
    Clock::time_point due;
    uint64_t generation;
    {
        std::lock_guard lock(state_->mutex);
        state_->enabled = true;
        // An entry from an earlier Start stays in the map. After two Starts the one stamped 1
        // comes due, fails the comparison with 2 and is dropped.
        generation = ++state_->generation;
        due = Clock::now() + state_->interval;
    }
    TimerThread::Get().Schedule(due, state_, generation);
}

void IntervalTimer::Stop() {
    std::lock_guard lock(state_->mutex);
    state_->enabled = false;
    ++state_->generation;
}

bool IntervalTimer::enabled() const {
    std::lock_guard lock(state_->mutex);
    return state_->enabled;
}

std::chrono::milliseconds IntervalTimer::interval() const {
    std::lock_guard lock(state_->mutex);
    return state_->interval;
}

void IntervalTimer::SetInterval(std::chrono::milliseconds interval) {
    bool running;
    {
        std::lock_guard lock(state_->mutex);
        state_->interval = std::max(interval, std::chrono::milliseconds(1));
        // Start takes the same mutex, so the flag is carried out of the locked block.
        running = state_->enabled;
    }
    if (running) Start();
}

}  // namespace engine::web
