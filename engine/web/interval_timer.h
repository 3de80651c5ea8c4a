#pragma once
// An interval timer whose elapsed handler runs on a pool thread, never on the thread that
// started it. Used as a stall watchdog next to the asynchronous HTTP client.
//
// Threads: every member may be called from any thread, including from inside the handler.
// Handler calls of one timer never overlap; a tick that comes while the handler still runs
// is dropped. After Stop() returns no new handler call starts (one already running on
// another thread may still be finishing); the destructor also waits for that one unless it
// is called from inside the handler itself.

#include <chrono>
#include <functional>
#include <memory>

namespace engine::web {

class IntervalTimer {
  public:
    // autoReset false: fires once per Start().
    explicit IntervalTimer(std::chrono::milliseconds interval, bool autoReset = true);
    ~IntervalTimer();
    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    // Replaces the handler; an empty function detaches it (ticks then do nothing).
    void SetElapsed(std::function<void()> handler);
    // Starts, or restarts, the countdown of a full interval from now.
    void Start();
    void Stop();
    bool enabled() const;
    std::chrono::milliseconds interval() const;
    // Takes effect from now when the timer is running.
    void SetInterval(std::chrono::milliseconds interval);

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace engine::web
