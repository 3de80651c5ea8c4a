/*
 * Times frames on the main thread and checks them from a second one. FrameBegin and FrameEnd write
 * atomics that CheckOnce reads, and Loop calls CheckOnce between waits of one period until Stop.
 * Start and Stop also count the running watchdogs, so the JIT comes back only with the last one.
 */
#include "client/scripting/lua_watchdog.h"

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "client/core/main_thread_action_queue.h"
#include "client/scripting/lua_client.h"
#include "engine/core/log.h"

namespace corva {

LuaWatchdog::LuaWatchdog() : LuaWatchdog(Options{}) {}

LuaWatchdog::LuaWatchdog(Options options) : options_(std::move(options)) {
    if (!options_.debuggerAttached) options_.debuggerAttached = &LuaWatchdog::DebuggerAttached;
    if (!options_.requestBreak) options_.requestBreak = &LuaClient::RequestBreak;
}

LuaWatchdog::~LuaWatchdog() {
    Stop();
}

double LuaWatchdog::Now() const {
    return options_.clock ? options_.clock->Now() : engine::SystemClock().Now();
}

void LuaWatchdog::Start() {
    if (thread_.joinable()) return;
    // Set before the thread exists, so a Stop right after still stops it.
    running_ = true;
    if (sRunning.fetch_add(1) == 0) LuaClient::SetJitEnabled(false);
    thread_ = std::thread([this] { Loop(); });
    // Thread names are at most 15 characters here.
    pthread_setname_np(thread_.native_handle(), std::string(kThreadName).substr(0, 15).c_str());
}

void LuaWatchdog::Stop() {
    if (!thread_.joinable()) return;
    {
        // Changed under the lock, so Loop cannot miss the wake-up between testing running_ and
        // starting to wait.
        std::lock_guard lock(wakeLock_);
        running_ = false;
    }
    wake_.notify_all();
    thread_.join();
    if (sRunning.fetch_sub(1) == 1) LuaClient::SetJitEnabled(true);
}

void LuaWatchdog::FrameBegin() {
    // Stored before timing_, so once the thread sees timing_ turn true the new start is already
    // there.
    frameStart_ = Now();
    timing_ = true;
}

void LuaWatchdog::FrameEnd() {
    timing_ = false;
}

bool LuaWatchdog::CheckOnce() {
    if (options_.debuggerAttached()) return false;
    if (!timing_.load()) return false;
    const double now = Now();
    const double elapsedMs = (now - frameStart_.load()) * 1000.0;
    const bool late = options_.deadline > 0 && now >= options_.deadline;
    // With a threshold of 6000, a frame begun at 10.0 s is left alone at 16.0 s and broken at 16.5
    // s; a reached deadline breaks it sooner.
    if (elapsedMs <= static_cast<double>(options_.thresholdMs) && !late) return false;
    if (!options_.requestBreak()) return false;
    MainThreadActionQueue::Add([] { engine::Log::Error(kBreakLine); });
    ++breaks_;
    return true;
}

void LuaWatchdog::Loop() {
    std::unique_lock lock(wakeLock_);
    while (running_) {
        // Released during the check, so Stop can take the lock without waiting for CheckOnce.
        lock.unlock();
        CheckOnce();
        lock.lock();
        wake_.wait_for(lock, std::chrono::milliseconds(options_.periodMs),
                       [this] { return !running_.load(); });
    }
}

bool LuaWatchdog::DebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            // Skips the 10 characters of the label; a tracer id of 0 means no tracer.
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
        }
    }
    return false;
}

}  // namespace corva
