#pragma once
// The watchdog that breaks a Lua call which keeps the frame busy too long. Its host calls
// FrameBegin in its per-frame step and FrameEnd in its late step; a thread named
// "Lua Endless Monitor!" looks every period and, once the span since FrameBegin passes the
// threshold (no debugger attached), logs "<<<Last error, break lua endless!!" through the
// main-thread queue and asks the main VM to break the running Lua code, every pass for as
// long as the span keeps growing.
//
// LuaJIT does not check hooks inside compiled traces, so while a watchdog runs the JIT of
// the main VM is off (interpreted code is always broken). Off by default: nothing starts
// one unless its host is told to.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/time.h"

namespace corva {

class LuaWatchdog {
  public:
    static constexpr const char* kThreadName = "Lua Endless Monitor!";
    static constexpr const char* kBreakLine = "<<<Last error, break lua endless!!";

    struct Options {
        int64_t thresholdMs = 6000;
        int periodMs = 100;
        // A time on the clock after which any running frame is broken, whatever its span
        // (a headless run's end); 0: none.
        double deadline = 0;
        // True while a debugger is attached (then nothing is broken); default: the process's
        // tracer, from /proc/self/status.
        std::function<bool()> debuggerAttached;
        // The clock of the frame span; default: the system clock.
        std::shared_ptr<engine::Clock> clock;
        // Asks the VM to break; default: LuaClient::RequestBreak. True when a VM was open.
        std::function<bool()> requestBreak;
    };

    LuaWatchdog();
    explicit LuaWatchdog(Options options);
    ~LuaWatchdog();
    LuaWatchdog(const LuaWatchdog&) = delete;
    LuaWatchdog& operator=(const LuaWatchdog&) = delete;

    // Main thread. Starts the thread (once) and switches the main VM's JIT off.
    void Start();
    // Main thread. Stops and joins the thread; the JIT comes back when no watchdog runs.
    void Stop();
    bool running() const { return running_.load(); }

    // The host's per-frame step and late step.
    void FrameBegin();
    void FrameEnd();

    // One look, as the thread takes it; true when it asked for a break (the frame ran past
    // the threshold or the deadline).
    bool CheckOnce();
    // Breaks asked for so far.
    int breaks() const { return breaks_.load(); }

    static bool DebuggerAttached();

  private:
    void Loop();
    double Now() const;

    Options options_;
    std::atomic<bool> running_{false};
    std::atomic<bool> timing_{false};
    std::atomic<double> frameStart_{0};
    std::atomic<int> breaks_{0};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::thread thread_;

    static inline std::atomic<int> sRunning{0};
};

}  // namespace corva
