#pragma once
// The client's diagnostics sink, on its own persistent object "_Debug": a bounded buffer of
// formatted lines for the on-screen console, optional copies of them in log files, the
// error report (device facts, error text, client stack) and the switch that puts the
// console up. Nearly all state is static, so the producers work as static functions.
// Main thread only; not visible to the scripts.

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/debug_clock.h"
#include "engine/core/time.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace corva::Core::Corva {

class DebugUI;

// Kind of a buffered line.
enum class LOG_TYPE { LT_LOG = 0, LT_WARN = 1, LT_ERROR = 2 };

// Which producers are open (bit set).
enum class LogOpen : int { Nothing = 0, Log = 1, Warning = 2, Error = 4 };

// Which levels Log(format, level) lets through (bit set).
enum class LogLevel : int {
    Nothing = 0,
    Lua = 1,
    Normal = 2,
    Object = 4,
    Important = 8,
    Emergy = 16,
    ALL = 31,
};

constexpr LogOpen operator|(LogOpen a, LogOpen b) {
    return static_cast<LogOpen>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr LogOpen operator&(LogOpen a, LogOpen b) {
    return static_cast<LogOpen>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr LogLevel operator|(LogLevel a, LogLevel b) {
    return static_cast<LogLevel>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr LogLevel operator&(LogLevel a, LogLevel b) {
    return static_cast<LogLevel>(static_cast<int>(a) & static_cast<int>(b));
}

// One buffered line.
struct stLog {
    LOG_TYPE logType = LOG_TYPE::LT_LOG;
    std::string logText;
};

// One step of a script recording.
struct stScripRecording {
    int delta_time = 0;
    std::string info;
};

// An error report: fields in the order they are sent.
using ReportMap = std::vector<std::pair<std::string, std::string>>;

class Debug : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Debug";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts as a component; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
    // The first call creates the persistent object "_Debug" with the component, opens the
    // three producers and lets the Lua and Important levels through.
    static Debug* GetInstance();

    // Producers. "[zkh]" and "[ykh]" in a text stand for "{" and "}".
    static void Log(std::string_view format);                  // unless logType is Nothing
    static void Log(std::string_view format, LogLevel level);  // when level is in logType
    static void ShowLog(std::string_view format);              // always
    static void LogWarning(std::string_view format);           // when logOpen has Warning
    // When logOpen has Error: an error line with the time and the client stack (not for
    // texts marked "[系统"); a new error also refreshes and hands on the error report.
    static void LogError(std::string_view error_info);

    // Copies a line to the log files while bFile is on (main thread only). A file that
    // cannot be created or written throws std::runtime_error to the producer's caller.
    static void WriteToFile(const stLog& stlog);
    // A new report with the device facts.
    static ReportMap get_necessary_info();
    // Hands a report on for posting: only with bWebPost on, a type and an endpoint, and then
    // only to an installed reportTransport; nothing is sent otherwise.
    static void push_web_info(std::string_view type, const ReportMap& pList);
    static void WriteScriptRecording(int delta_time, std::string_view szInfo);
    // At quit: the buffer goes, and every producer does nothing from then on.
    static void ClearUp();

    // The endpoint on the given host.
    static void SetReportHost(std::string_view host);
    // Every static field back to its start value, open files closed without end lines.
    static void _ResetState();

    // Follows the corner gestures for a touch that began this frame at `screenPosition`
    // (origin bottom left). What a completed sequence does is not decided yet.
    void TrackCornerTouch(engine::Vector2 screenPosition);

    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // ---- static state ----
    static inline engine::Ref<Debug> mInstance;
    static inline engine::Ref<DebugUI> debugUI;
    static inline bool bDebug = false;    // the console component is present and enabled
    static inline bool bShowGUI = false;  // the console's panel is open
    static inline bool bFile = false;     // copy every line to the log files
    static inline LogOpen logOpen = LogOpen::Nothing;
    static inline LogLevel logType = LogLevel::ALL;
    static inline bool bWebPost = false;
    // The error-report endpoint; the host is a setting (SetReportHost).
    static inline std::string httppost_url = "http://localhost:30001/brisk_error/webpost_brisk.php";
    static inline bool IsCheckOpenDebug = false;
    static inline bool IsCheckOpenLog = true;
    static inline std::unique_ptr<std::deque<stLog>> mLines = std::make_unique<std::deque<stLog>>();
    static inline int maxCount = 300;
    static inline engine::Vector2 scrollPosition{};
    static inline int fontsize = 9999;  // scroll step per line, so the list follows the newest
    static inline int nowCount = 0;
    static inline bool isShowConsole = false;
    static inline bool isConsoleAuto = true;  // new lines go into the buffer
    static inline std::string lastErrorText;
    static inline int unSee = 0;
    static inline int unSeeError = 0;
    static inline ReportMap pList;
    static inline std::string last_error;
    static inline std::ofstream fs;      // the desktop per-run file
    static inline std::ofstream fs_log;  // "debug_log.txt" in the persistent data folder
    static inline std::vector<stScripRecording> m_listScriptRecordingInfo;

    // Seams: where the report goes once posting is allowed, and the folder the per-run
    // files are written to (empty: the process's working folder).
    static inline std::function<void(std::string_view type, const ReportMap& report)>
        reportTransport;
    static inline std::string workingFolder;

    // ---- instance state ----
    int mOpenDebugNum = 0;
    int mOpenDebugLogNum = 0;
    engine::Rect mTopLeftRect, mTopRightRect, mDownLeftRect, mDownRightRect;
    engine::Stopwatch stopWatch;
    bool stopWatchEnable = false;

  private:
    static void Buffer(LOG_TYPE kind, std::string text);
};

// "09:05:03(042)"
std::string LineTime(const LocalDateTime& t);
// "2024-07-01 09:05:03(042)"
std::string DateLineTime(const LocalDateTime& t);
// "2024-07-01_09-05-03"
std::string FileStamp(const LocalDateTime& t);
// The calling thread's stack as text, one frame a line, innermost first, without the
// frames of this function and its `skip` callers.
std::string ClientStackText(int skip = 0);

}  // namespace corva::Core::Corva
