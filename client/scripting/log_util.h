#pragma once
// The scripts' throttled log and their profiler marks. Main thread only.
//
// LogUtil keeps two queues: lines for the engine log and lines for the file "log.txt" in the
// content root. While a queue is switched on, at most LogCountPerFrame (20) of its lines
// are drained each frame; lines logged while it is off are dropped. Each queue holds at
// most kMaxQueued lines: when the scripts flood, the oldest lines go, and the next drain
// first says how many. The file path stays inside the content root. A file that cannot be
// written is reported once (until a write succeeds again) and never stops the frame.

#include <any>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/log.h"

namespace lua {
class Module;
}

namespace corva {

class LogUtil {
  public:
    static constexpr size_t kMaxQueued = 5000;

    static bool ShowLog();
    // On: the engine-log drain joins the update list; off: it leaves. The same value again
    // does nothing.
    static void SetShowLog(bool on);
    static bool ShowFileLog();
    // On: the file is deleted and created empty, and the file drain joins the update list;
    // off: the drain leaves (the file and the queued lines stay). Throws std::runtime_error
    // when the file cannot be created.
    static void SetShowFileLog(bool on);
    static const std::string& FileLogPath();
    // A relative path is taken below the content root; a path that leaves the content root
    // is refused with an error line, and so is any path while the file log is on.
    static void SetFileLogPath(std::string_view path);
    static bool AppendCorvaLogToFile();
    // Engine log messages are also queued for the file; the subscription follows the flag
    // when the main-thread queue runs next, and is never made twice.
    static void SetAppendCorvaLogToFile(bool on);
    static int LogCountPerFrame() { return sLogCountPerFrame; }
    // Any value; 0 or less stops the draining.
    static void SetLogCountPerFrame(int count) { sLogCountPerFrame = count; }

    static void Log(std::string_view content);
    static void LogToFile(std::string_view content);
    // One line of a table dump (see DealLog), queued for the engine log or the file.
    static void LogItem(std::string_view type, std::string_view indent, const std::any& description,
                        const std::any& value);
    static void LogItemToFile(std::string_view type, std::string_view indent,
                              const std::any& description, const std::any& value);
    static void ClearLog();
    // Empties the file queue and deletes the file.
    static void ClearFileLog();

    // The drains.
    static void Update();
    static void UpdateFile();
    // The engine log's notification: message and stack, joined, for the file.
    static void OnLog(const std::string& logMessage, const std::string& stackTrace,
                      engine::LogType type);

    // A table-dump line: "default" gives the description (a string); "normal" indent + desc
    // + " = " + value; "lookup" ... " = *REF*"; "maxNesting" ... " = *MAX NESTING*";
    // "tablePrefix" ... " = {"; "tableSuffix" indent + "}"; any other type nothing. Strings
    // are quoted. Throws std::invalid_argument for a missing description (or value).
    static std::optional<std::string> DealLog(std::string_view type, std::string_view indent,
                                              const std::any& description, const std::any& value);
    // The text of a dumped value: strings in double quotes, numbers as Lua writes them.
    static std::string GetTableDescription(const std::any& value);

    static size_t QueuedLines() { return sLogList.size(); }
    static size_t QueuedFileLines() { return sFileLogList.size(); }

    // Back to the first-use state (switches off, queues empty, path recomputed), for tests.
    static void Reset();

    static void Bind(lua::Module& m);

  private:
    static void EnsureInit();
    static void AddLog(std::string content);
    static void AddFileLog(std::string content);
    static void SyncCapture();
    static bool AppendLine(const std::string& line);

    static inline bool sInit = false;
    static inline std::deque<std::string> sLogList;
    static inline std::deque<std::string> sFileLogList;
    static inline size_t sDropped = 0;
    static inline size_t sFileDropped = 0;
    static inline bool sAppendCorvaLogToFile = false;
    static inline std::string sFileLogPath;
    static inline bool sShowFileLog = false;
    static inline bool sShowLog = false;
    static inline int sLogCountPerFrame = 20;
    static inline uint64_t sListener = 0;
    static inline bool sFileFailing = false;
};

// Begin and end marks around script code: the nesting depth and the names by id. Nothing
// is timed or reported.
class ClientLuaProfiler {
  public:
    static void BeginSample(int id) { ++_sampleDepth; }
    static void BeginSample(int id, std::string_view name);
    static void BeginSample(std::string_view name) { ++_sampleDepth; }
    static void EndSample() {
        if (_sampleDepth > 0) --_sampleDepth;
    }
    static int depth() { return _sampleDepth; }
    static std::optional<std::string> Name(int id);
    static void Reset();

    static void Bind(lua::Module& m);

  private:
    static inline int _sampleDepth = 0;
    static inline std::unordered_map<int, std::string> _showNames;
};

}  // namespace corva
