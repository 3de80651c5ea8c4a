/*
 * Buffers script log lines in two queues and drains them from the scheduler's update list, one
 * into the engine log and one into a file. A line passes through the Add functions, which test the
 * switch and trim the queue, and waits there until Update or UpdateFile takes it. Table dumps are
 * first turned into text by DealLog, and captured engine messages enter the file queue through
 * OnLog. All state is static, and the setters run EnsureInit before they touch the file path. The
 * profiler at the end is separate and keeps only a depth counter and a map of names.
 */
#include "client/scripting/log_util.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "client/content/path_utils.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scheduler_service.h"
#include "client/scripting/lua_args.h"
#include "lua/binder.h"

namespace corva {

namespace {

namespace fs = std::filesystem;

// Built anew for the add and for the remove, so leaving the list depends on two Actions for the
// same function comparing equal.
Action DrainAction() {
    return Action::From<&LogUtil::Update>();
}
Action FileDrainAction() {
    return Action::From<&LogUtil::UpdateFile>();
}

// Folds "." and ".." in the text of the path, so the file need not exist yet. If no absolute form
// can be made, the path is normalized as given.
fs::path Normal(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return (ec ? p : abs).lexically_normal();
}

// The log file for a script-given path: below the content root, or nothing.
std::optional<std::string> Confined(std::string_view path) {
    // Root and candidate go through the same normalization, otherwise their components could not
    // be compared one by one.
    const fs::path root = Normal(PathUtils::versoinRoot());
    fs::path p{std::string(path)};
    if (p.empty()) return std::nullopt;
    // Joined to the root before Normal runs, because fs::absolute would resolve a relative path
    // against the working directory.
    if (p.is_relative()) p = fs::path(PathUtils::versoinRoot()) / p;
    p = Normal(p);
    // Component-wise prefix; the root's trailing "/" leaves an empty last component.
    auto r = root.begin();
    // With the root "/data/", "logs/a.txt" becomes "/data/logs/a.txt" and passes. "../a.txt"
    // becomes "/a.txt" and fails at "data", and "/data2/a.txt" fails too, since whole components
    // are compared, not characters.
    auto q = p.begin();
    for (; r != root.end(); ++r) {
        if (r->empty()) continue;
        if (q == p.end() || *q != *r) return std::nullopt;
        ++q;
    }
    // Refuses the root itself and paths ending in a separator, which name a directory: "logs/.."
    // folds back to the root and ends here.
    if (q == p.end() || p.filename().empty()) return std::nullopt;
    return p.string();
}

// Fourteen significant digits without trailing zeros: 3.0 gives "3" and 0.1 gives "0.1". The
// longest result, with sign and exponent, fits well within the 32 bytes.
std::string NumberText(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", d);
    return buf;
}

std::string DroppedLine(size_t n) {
    return "[LogUtil] " + std::to_string(n) + " lines dropped: the log queue was full";
}

}  // namespace

// Runs at first use, so the content root is not read before then. SetFileLogPath calls it first
// too; otherwise a later first use would overwrite the chosen path with the default.
void LogUtil::EnsureInit() {
    if (sInit) return;
    sInit = true;
    sFileLogPath = PathUtils::versoinRoot() + "log.txt";
}

bool LogUtil::ShowLog() {
    return sShowLog;
}

// Switching off leaves queued lines in place, and they are drained once the log is on again. The
// early return keeps the drain from being registered twice.
void LogUtil::SetShowLog(bool on) {
    EnsureInit();
    if (on == sShowLog) return;
    sShowLog = on;
    if (on) {
        SchedulerService::AddUpdate(DrainAction());
    } else {
        SchedulerService::RemoveUpdate(DrainAction());
    }
}

bool LogUtil::ShowFileLog() {
    return sShowFileLog;
}

void LogUtil::SetShowFileLog(bool on) {
    EnsureInit();
    if (on == sShowFileLog) return;
    if (!on) {
        sShowFileLog = false;
        SchedulerService::RemoveUpdate(FileDrainAction());
        return;
    }
    // Errors from the removal and the directory creation are ignored, because opening the file
    // below decides the outcome. Truncation also empties an old file that could not be removed.
    std::error_code ec;
    fs::remove(sFileLogPath, ec);
    fs::create_directories(fs::path(sFileLogPath).parent_path(), ec);
    std::ofstream file(sFileLogPath, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot create the log file " + sFileLogPath);
    file.close();
    // Set only after the file could be created, so a throw above leaves the switch off and no
    // drain registered.
    sShowFileLog = true;
    sFileFailing = false;
    SchedulerService::AddUpdate(FileDrainAction());
}

const std::string& LogUtil::FileLogPath() {
    EnsureInit();
    return sFileLogPath;
}

void LogUtil::SetFileLogPath(std::string_view path) {
    EnsureInit();
    // The path is fixed while the drain is registered, since AppendLine reopens it by name for
    // each line.
    if (sShowFileLog) {
        engine::Log::Error("Set FileLogPath before ShowFileLog!");
        return;
    }
    std::optional<std::string> confined = Confined(path);
    if (!confined) {
        engine::Log::Error("LogUtil: the log file must lie inside the content root " +
                           PathUtils::versoinRoot() + ": " + std::string(path));
        return;
    }
    sFileLogPath = *confined;
    // A new path starts with a clean failure state, so its first failed write is reported even if
    // the old path was already failing.
    sFileFailing = false;
}

bool LogUtil::AppendCorvaLogToFile() {
    return sAppendCorvaLogToFile;
}

void LogUtil::SetAppendCorvaLogToFile(bool on) {
    EnsureInit();
    if (on == sAppendCorvaLogToFile) return;
    sAppendCorvaLogToFile = on;
    // The flag changes now and the subscription later. SyncCapture reads the flag when it runs, so
    // switching on and off again before the queue runs leaves two calls that both find nothing to
    // do.
    MainThreadActionQueue::Add([] { SyncCapture(); });
}

// A listener id of 0 means not subscribed. Acting only when flag and id disagree makes repeated
// calls harmless.
void LogUtil::SyncCapture() {
    if (sAppendCorvaLogToFile && sListener == 0) {
        sListener = engine::Log::AddListener(
            [](const std::string& m, const std::string& s, engine::LogType t) { OnLog(m, s, t); });
    } else if (!sAppendCorvaLogToFile && sListener != 0) {
        engine::Log::RemoveListener(sListener);
        sListener = 0;
    }
}

void LogUtil::AddLog(std::string content) {
    if (!sShowLog) return;
    sLogList.push_back(std::move(content));
    // The new line is added first and the oldest is then removed: with 5000 lines waiting, one
    // more makes 5001, the front line goes and the counter rises by one.
    if (sLogList.size() > kMaxQueued) {
        sLogList.pop_front();
        ++sDropped;
    }
}

void LogUtil::AddFileLog(std::string content) {
    if (!sShowFileLog) return;
    // The newline is stored with the line, because AppendLine writes its text exactly as given.
    content += '\n';
    sFileLogList.push_back(std::move(content));
    if (sFileLogList.size() > kMaxQueued) {
        sFileLogList.pop_front();
        ++sFileDropped;
    }
}

void LogUtil::Log(std::string_view content) {
    EnsureInit();
    AddLog(std::string(content));
}

void LogUtil::LogToFile(std::string_view content) {
    EnsureInit();
    AddFileLog(std::string(content));
}

void LogUtil::LogItem(std::string_view type, std::string_view indent, const std::any& description,
                      const std::any& value) {
    EnsureInit();
    // DealLog runs before the switch is tested, so a missing description throws even while the log
    // is off. An unknown type yields no line and nothing is queued.
    if (auto line = DealLog(type, indent, description, value)) AddLog(std::move(*line));
}

void LogUtil::LogItemToFile(std::string_view type, std::string_view indent,
                            const std::any& description, const std::any& value) {
    EnsureInit();
    if (auto line = DealLog(type, indent, description, value)) AddFileLog(std::move(*line));
}

void LogUtil::ClearLog() {
    sLogList.clear();
}

void LogUtil::ClearFileLog() {
    EnsureInit();
    sFileLogList.clear();
    std::error_code ec;
    // If the file log is still on, the next drained line creates the file again, because
    // AppendLine opens it in append mode.
    fs::remove(sFileLogPath, ec);
}

void LogUtil::Update() {
    // The notice is sent before the loop and does not count towards the frame's limit, so it
    // appears even when that limit is 0.
    if (sDropped > 0) {
        engine::Log::Warning(DroppedLine(sDropped));
        sDropped = 0;
    }
    // At the default of 20 lines a frame, a full queue of 5000 takes 250 frames to empty.
    for (int i = 0; i < sLogCountPerFrame && !sLogList.empty(); ++i) {
        std::string line = std::move(sLogList.front());
        sLogList.pop_front();
        engine::Log::Info(line);
    }
}

bool LogUtil::AppendLine(const std::string& line) {
    std::ofstream file(sFileLogPath, std::ios::binary | std::ios::app);
    if (file) file << line;
    // Flushing pushes the buffered text out now, so that a failed write shows in the stream state
    // tested next.
    if (file) file.flush();
    if (file) {
        sFileFailing = false;
        return true;
    }
    if (!sFileFailing) {
        // Once, until a write works again: a full disk must not flood the log every frame.
        sFileFailing = true;
        engine::Log::Error("LogUtil: cannot write the log file " + sFileLogPath +
                           "; its lines are dropped");
    }
    return false;
}

void LogUtil::UpdateFile() {
    if (sFileDropped > 0) {
        // This line bypasses AddFileLog, so its newline is added here.
        AppendLine(DroppedLine(sFileDropped) + "\n");
        sFileDropped = 0;
    }
    for (int i = 0; i < sLogCountPerFrame && !sFileLogList.empty(); ++i) {
        std::string line = std::move(sFileLogList.front());
        // Popped before it is written: a failing AppendLine logs an error, and with capture on
        // OnLog may add to or trim this same queue.
        sFileLogList.pop_front();
        AppendLine(line);
    }
}

// Captured messages obey the file switch as well; with the file log off, AddFileLog discards them.
void LogUtil::OnLog(const std::string& logMessage, const std::string& stackTrace, engine::LogType) {
    AddFileLog(logMessage + stackTrace);
}

// std::any_cast matches the exact type and converts nothing, so each number type needs its own
// test. Quotes inside a string are not escaped.
std::string LogUtil::GetTableDescription(const std::any& value) {
    if (!value.has_value()) return "nil";
    if (const auto* s = std::any_cast<std::string>(&value)) return "\"" + *s + "\"";
    if (const auto* c = std::any_cast<const char*>(&value)) {
        return "\"" + std::string(*c ? *c : "") + "\"";
    }
    if (const auto* d = std::any_cast<double>(&value)) return NumberText(*d);
    if (const auto* f = std::any_cast<float>(&value)) return NumberText(*f);
    if (const auto* i = std::any_cast<int>(&value)) return std::to_string(*i);
    if (const auto* l = std::any_cast<int64_t>(&value)) return std::to_string(*l);
    if (const auto* b = std::any_cast<bool>(&value)) return *b ? "true" : "false";
    if (std::any_cast<lua::Table>(&value)) return "table";
    // FromValue leaves only functions, userdata, threads and the like as lua::Value; light
    // userdata, for example, ends as "value".
    if (const auto* v = std::any_cast<lua::Value>(&value)) {
        switch (v->Type()) {
            case LUA_TFUNCTION:
                return "function";
            case LUA_TUSERDATA:
                return "userdata";
            case LUA_TTHREAD:
                return "thread";
            default:
                return "value";
        }
    }
    // Other C++ types are shown by type name, not by content.
    return std::string(detail::BuiltinTypeName(value.type()));
}

std::optional<std::string> LogUtil::DealLog(std::string_view type, std::string_view indent,
                                            const std::any& description, const std::any& value) {
    // An empty std::any counts as missing, so a nil value in a "normal" line throws instead of
    // printing "nil".
    auto need = [&](const std::any& v, const char* what) {
        if (!v.has_value()) {
            throw std::invalid_argument("LogItem " + std::string(type) + ": the " + what +
                                        " is missing");
        }
    };
    const std::string in(indent);
    // Indent and value are ignored here, and the text is returned without quotes.
    if (type == "default") {
        const auto* s = std::any_cast<std::string>(&description);
        if (!s) throw std::invalid_argument("LogItem default: the description must be a string");
        return *s;
    }
    if (type == "normal") {
        need(description, "description");
        need(value, "value");
        // With an indent of two spaces, description "hp" and value 10.0, the result is two spaces
        // followed by "hp" = 10, the name in quotes.
        return in + GetTableDescription(description) + " = " + GetTableDescription(value);
    }
    if (type == "lookup" || type == "maxNesting" || type == "tablePrefix") {
        need(description, "description");
        const char* tail = type == "lookup"       ? " = *REF*"
                           : type == "maxNesting" ? " = *MAX NESTING*"
                                                  : " = {";
        return in + GetTableDescription(description) + tail;
    }
    if (type == "tableSuffix") return in + "}";
    return std::nullopt;
}

void LogUtil::Reset() {
    // The switches and the listener id tell what is registered, so they are read here before being
    // cleared below.
    if (sShowLog) SchedulerService::RemoveUpdate(DrainAction());
    if (sShowFileLog) SchedulerService::RemoveUpdate(FileDrainAction());
    if (sListener) engine::Log::RemoveListener(sListener);
    sListener = 0;
    sShowLog = sShowFileLog = sAppendCorvaLogToFile = false;
    sLogList.clear();
    sFileLogList.clear();
    sDropped = sFileDropped = 0;
    sLogCountPerFrame = 20;
    sFileFailing = false;
    sFileLogPath.clear();
    sInit = false;
}

void LogUtil::Bind(lua::Module& m) {
    using V = const lua::Value&;
    lua::Class<LogUtil>(m, "LogUtil")
        .StaticProperty("ShowLog", &LogUtil::ShowLog, &LogUtil::SetShowLog)
        .StaticProperty("ShowFileLog", &LogUtil::ShowFileLog, &LogUtil::SetShowFileLog)
        .StaticProperty(
            "FileLogPath", [] { return FileLogPath(); },
            [](const std::string& p) { SetFileLogPath(p); })
        .StaticProperty("AppendCorvaLogToFile", &LogUtil::AppendCorvaLogToFile,
                        &LogUtil::SetAppendCorvaLogToFile)
        .StaticProperty("LogCountPerFrame", &LogUtil::LogCountPerFrame,
                        &LogUtil::SetLogCountPerFrame)
        .Static("Log", [](const std::string& s) { Log(s); })
        .Static("LogToFile", [](const std::string& s) { LogToFile(s); })
        .Static("LogItem",
                [](const std::string& type, const std::string& indent, V d, V v) {
                    // Lua nil becomes an empty std::any, which DealLog treats as missing; Lua
                    // numbers arrive as double.
                    LogItem(type, indent, LuaArgs::FromValue(d), LuaArgs::FromValue(v));
                })
        .Static("LogItemToFile",
                [](const std::string& type, const std::string& indent, V d, V v) {
                    LogItemToFile(type, indent, LuaArgs::FromValue(d), LuaArgs::FromValue(v));
                })
        .Static("ClearLog", &LogUtil::ClearLog)
        .Static("ClearFileLog", &LogUtil::ClearFileLog);
}

void ClientLuaProfiler::BeginSample(int id, std::string_view name) {
    // A repeated id replaces the earlier name. EndSample does not erase names, so they stay
    // readable until Reset.
    _showNames[id] = std::string(name);
    ++_sampleDepth;
}

std::optional<std::string> ClientLuaProfiler::Name(int id) {
    auto it = _showNames.find(id);
    if (it == _showNames.end()) return std::nullopt;
    return it->second;
}

void ClientLuaProfiler::Reset() {
    _sampleDepth = 0;
    _showNames.clear();
}

void ClientLuaProfiler::Bind(lua::Module& m) {
    lua::Class<ClientLuaProfiler>(m, "ClientLuaProfiler")
        .Static("BeginSample", [](int id) { BeginSample(id); })
        .Static("BeginSample",
                [](int id, const std::optional<std::string>& name) {
                    // An absent name is stored as an empty string, so Name then returns "" and not
                    // nullopt.
                    BeginSample(id, name.value_or(std::string()));
                })
        .Static("BeginSample", [](const std::string& name) { BeginSample(std::string_view(name)); })
        .Static("EndSample", &ClientLuaProfiler::EndSample);
}

}  // namespace corva
