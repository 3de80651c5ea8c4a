#pragma once
// The engine log: levels, console output, the log-message notification and a capture sink
// for tests. Writing is thread-safe; listeners are told on the main thread only (messages
// from other threads wait for the next frame; see engine/core/main_thread.h).

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

std::string_view LogTypeName(LogType type);

struct LogEntry {
    LogType type;
    std::string message;
    std::string stack;
};

class Log {
  public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Exception(std::string_view message, std::string_view stack = {});
    static void Write(LogType type, std::string_view message, std::string_view stack = {});

    using Listener =
        std::function<void(const std::string& message, const std::string& stack, LogType type)>;
    static uint64_t AddListener(Listener listener);
    static void RemoveListener(uint64_t id);

    // Lines on standard error as "[level] text"; on by default, tests turn it off.
    static void SetConsoleOutput(bool on);
    // Delivers what other threads wrote since the last call; the frame loop calls it.
    static void DeliverPending();
};

// Records every entry written while it lives (all threads), for exact-text assertions.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> Messages(LogType type) const;
    bool Contains(std::string_view text) const;  // any entry whose message contains text
    size_t Count(LogType type) const;
    void Clear();

  private:
    friend class Log;
    void Add(const LogEntry& e);
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

}  // namespace engine
