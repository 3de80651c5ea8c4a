/*
 * Each write builds one entry and, under the state lock, hands it to the live captures and the
 * console. With no listeners it ends there. On the main thread the listeners are then called from
 * a copy of the list, after the lock is released. On other threads the entry joins a queue that
 * DeliverPending empties later. Locks nest one way: the state mutex first, then a capture's own.
 */
#include "engine/core/log.h"

#include "engine/core/main_thread.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace engine {

namespace {

// Everything here is read and changed under `mutex`. The captures are plain pointers, kept valid
// by LogCapture adding and removing itself.
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, Log::Listener>> listeners;
    uint64_t nextId = 1;
    std::vector<LogCapture*> captures;
    std::vector<LogEntry> pending;  // written off the main thread
    bool console = true;
};

// Built on first use, so static initialisers in other files can already log.
LogState& State() {
    static LogState s;
    return s;
}

void Notify(const std::vector<std::pair<uint64_t, Log::Listener>>& listeners, const LogEntry& e) {
    for (auto& [id, fn] : listeners) {
        // A listener that fails must not take the log down with it.
        try {
            fn(e.message, e.stack, e.type);
        } catch (...) {
        }
    }
}

}  // namespace

// Returns string literals, which end in a null character; Write relies on that when it passes
// data() to fprintf.
std::string_view LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

void Log::Info(std::string_view m) {
    Write(LogType::Log, m);
}
void Log::Warning(std::string_view m) {
    Write(LogType::Warning, m);
}
void Log::Error(std::string_view m) {
    Write(LogType::Error, m);
}
void Log::Exception(std::string_view m, std::string_view stack) {
    Write(LogType::Exception, m, stack);
}

void Log::Write(LogType type, std::string_view message, std::string_view stack) {
    LogEntry e{type, std::string(message), std::string(stack)};
    auto& s = State();
    std::vector<std::pair<uint64_t, Listener>> listeners;
    {
        std::lock_guard lock(s.mutex);
        // Captures come before the early returns below, so they see entries even with the console
        // off and no listener.
        for (LogCapture* c : s.captures) c->Add(e);
        if (s.console) {
            if (e.stack.empty())
                std::fprintf(stderr, "[%s] %s\n", LogTypeName(type).data(), e.message.c_str());
            else
                std::fprintf(stderr, "[%s] %s\n%s\n", LogTypeName(type).data(), e.message.c_str(),
                             e.stack.c_str());
        }
        if (s.listeners.empty()) return;
        if (!MainThread::IsCurrent()) {
            // The entry is moved away here, so nothing after this may use it.
            s.pending.push_back(std::move(e));
            return;
        }
        // The copy lets a listener log or add and remove listeners without deadlock; one removed
        // meanwhile may still get this entry.
        listeners = s.listeners;
    }
    Notify(listeners, e);
}

uint64_t Log::AddListener(Listener listener) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    uint64_t id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(uint64_t id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](auto& p) { return p.first == id; });
}

void Log::SetConsoleOutput(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = on;
}

// Runs the listeners on the calling thread, so call it from the main one. Entries go to whoever is
// registered now, not when they were written.
void Log::DeliverPending() {
    auto& s = State();
    std::vector<LogEntry> pending;
    std::vector<std::pair<uint64_t, Listener>> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (s.pending.empty()) return;
        // Taking the whole queue keeps the lock short; lines queued during delivery wait for the
        // next call.
        pending.swap(s.pending);
        listeners = s.listeners;
    }
    for (auto& e : pending) Notify(listeners, e);
}

LogCapture::LogCapture() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase(s.captures, this);
}

void LogCapture::Add(const LogEntry& e) {
    std::lock_guard lock(mutex_);
    entries_.push_back(e);
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::Messages(LogType type) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& e : entries_)
        if (e.type == type) out.push_back(e.message);
    return out;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](auto& e) { return e.message.find(text) != std::string::npos; });
}

size_t LogCapture::Count(LogType type) const {
    std::lock_guard lock(mutex_);
    return std::count_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.type == type; });
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
