/*
 * Collects log lines in a bounded memory buffer, mirrors them to text files and hands new errors
 * to a report transport. The log calls filter and format their text, then pass it to Buffer, which
 * writes the file line, stores it and counts what the hidden console has not shown. Files are
 * created on their first line and closed in OnDestroy, which also saves recorded script steps as
 * Lua. Once ClearUp has released the buffer, log calls store nothing until _ResetState makes a new
 * one. Per frame, the component follows corner touches and switches the debug UI.
 */
#include "client/core/debug.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "client/core/debug_ui.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/device/device_info.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"

namespace corva::Core::Corva {

namespace {

constexpr std::string_view kStartLine =
    "===================================start game=============================\n";
constexpr std::string_view kEndLine =
    "===================================end game=============================\n\n\n\n\n";
constexpr std::string_view kSystemMarker = "[系统";
constexpr std::string_view kStackCaption = " 客户端堆栈 ";

// Whether this run's files were created already (each is created once, on its first line).
bool sDatedFileStarted = false;
bool sPersistentFileStarted = false;

std::string ReportUrl(std::string_view host) {
    return "http://" + std::string(host) + ":30001/brisk_error/webpost_brisk.php";
}

// The search resumes after the inserted text, so a replacement containing the searched text cannot
// loop. An empty search text would match at every position without end, hence the early return.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Keeps the last two digits: 7 gives "07" and 123 gives "23". The value must not be negative.
void Append2(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

void Append3(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + (v / 100) % 10));
    Append2(out, v % 100);
}

// Splits the value into two pairs, so 1234 is written as 12 and then 34; digits above the
// thousands are dropped.
void Append4(std::string& out, int v) {
    Append2(out, (v / 100) % 100);
    Append2(out, v % 100);
}

// to_chars ignores the locale, so the decimal mark is a point: 3.14159 gives "3.1". A value too
// long for the 64 characters gives "0.0".
std::string Fixed1(double v) {
    std::array<char, 64> buf{};
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("0.0");
}

// The desktop targets that also keep a dated per-run file in the working folder.
bool KeepsDatedFile() {
    using engine::RuntimePlatform;
    const auto p = engine::Application::platform;
    return p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor ||
           p == RuntimePlatform::WindowsPlayer;
}

std::filesystem::path WorkingFolder() {
    return Debug::workingFolder.empty() ? std::filesystem::current_path()
                                        : std::filesystem::path(Debug::workingFolder);
}

void OpenFresh(std::ofstream& file, const std::filesystem::path& path) {
    // Closing a stream that has no open file sets its fail bit, so the state is cleared before the
    // open.
    file.close();
    file.clear();
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("Debug: cannot create log file " + path.string());
    file << kStartLine;
}

void WriteLine(std::ofstream& file, std::string_view text) {
    file << text << '\n';
    // Flushed for each line, so what was logged before a crash has already left the stream's
    // buffer.
    file.flush();
    if (!file) throw std::runtime_error("Debug: writing the log file failed");
}

void CloseWithEndLine(std::ofstream& file) {
    // A file never started or already closed is left alone, so a second call adds no second end
    // line.
    if (!file.is_open()) return;
    file << kEndLine;
    file.flush();
    file.close();
}

// Needs at least one step, since front() supplies the first wait. Steps with delays 10 and 20 give
// a closing line that sleeps 10 before cb1; cb1 runs its info and sleeps 20 before cb2; cb2 logs
// that the recording is over. Each info is inserted as it stands, with no newline added.
std::string ScriptRecordingText(const std::vector<stScripRecording>& steps) {
    std::string out = "glog(\"script recording start\")\nstep_log = function(a)end\n";
    const size_t n = steps.size();
    for (size_t k = 1; k <= n; ++k) {
        const std::string ks = std::to_string(k);
        out += "function cb" + ks + "()\n";
        out += "    " + steps[k - 1].info;
        out += "    step_log(tostring(client_id)..\" finish cb" + ks + "\")\n";
        if (k < n)
            out += "    gnet.sleep(1, " + std::to_string(steps[k].delta_time) + ", cb" +
                   std::to_string(k + 1) + ")\n";
        else
            out += "    glog(\"script recording over\")\n";
        out += "end\n";
    }
    out += "gnet.sleep(1, " + std::to_string(steps.front().delta_time) + ", cb1)\n";
    return out;
}

// backtrace_symbols returns one malloc'd block holding both the pointers and their strings, so a
// single free releases it all.
struct FreeDeleter {
    void operator()(char** p) const { std::free(p); }
};

// "module(mangled+0x1f) [0xaddr]" -> "name [module+0x1f]".
std::string DescribeFrame(const char* symbol) {
    // "/lib/libx.so(_Z3foov+0x1f) [0x1]" becomes "foo() [libx.so+0x1f]": the folder and the
    // absolute address are dropped. Text without a pair of parentheses is returned unchanged.
    std::string_view s(symbol);
    const size_t open = s.find('(');
    const size_t close = s.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) return std::string(s);
    std::string_view module = s.substr(0, open);
    std::string_view inside = s.substr(open + 1, close - open - 1);
    const size_t plus = inside.find('+');
    std::string mangled(inside.substr(0, plus));
    std::string_view offset = plus == std::string_view::npos ? "" : inside.substr(plus);
    if (const size_t slash = module.rfind('/'); slash != std::string_view::npos)
        module.remove_prefix(slash + 1);

    std::string name = "??";
    if (!mangled.empty()) {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
        name = status == 0 && demangled ? demangled.get() : mangled;
    }
    return name + " [" + std::string(module) + std::string(offset) + "]";
}

}  // namespace

// ---- text forms ----

std::string LineTime(const LocalDateTime& t) {
    std::string out;
    // Two digits each for hour, minute and second, three for milliseconds, two colons and two
    // brackets make 13, as in "09:05:03(042)".
    out.reserve(13);
    Append2(out, t.hour);
    out.push_back(':');
    Append2(out, t.minute);
    out.push_back(':');
    Append2(out, t.second);
    out.push_back('(');
    Append3(out, t.millisecond);
    out.push_back(')');
    return out;
}

std::string DateLineTime(const LocalDateTime& t) {
    std::string out;
    // The date and its space take 11 characters and LineTime adds 13.
    out.reserve(24);
    Append4(out, t.year);
    out.push_back('-');
    Append2(out, t.month);
    out.push_back('-');
    Append2(out, t.day);
    out.push_back(' ');
    return out + LineTime(t);
}

std::string FileStamp(const LocalDateTime& t) {
    std::string out;
    // Dashes stand in for the colons of LineTime because Windows file names cannot hold a colon.
    out.reserve(19);
    Append4(out, t.year);
    out.push_back('-');
    Append2(out, t.month);
    out.push_back('-');
    Append2(out, t.day);
    out.push_back('_');
    Append2(out, t.hour);
    out.push_back('-');
    Append2(out, t.minute);
    out.push_back('-');
    Append2(out, t.second);
    return out;
}

// Frame 0 is this function, so the walk starts at 1 and skip drops further callers. LogError
// passes 1 to leave itself out. At most 64 frames are captured, and the text is empty if the
// symbols cannot be allocated.
std::string ClientStackText(int skip) {
    std::array<void*, 64> frames{};
    const int n = backtrace(frames.data(), static_cast<int>(frames.size()));
    std::unique_ptr<char*, FreeDeleter> symbols(backtrace_symbols(frames.data(), n));
    std::string out;
    if (!symbols) return out;
    for (int i = 1 + (skip > 0 ? skip : 0); i < n; ++i) {
        out += "  at ";
        out += DescribeFrame(symbols.get()[i]);
        out += '\n';
    }
    return out;
}

// ---- the component ----

Debug* Debug::GetInstance() {
    // A live instance is returned untouched; the filters below are set only when a new one is
    // made, replacing whatever they held.
    if (Debug* live = mInstance.get()) return live;
    engine::GameObject* go = engine::GameObject::Create("_Debug");
    Debug* debug = go->AddComponent<Debug>();
    // Stored before the object is enabled and activated, so a callback run by those steps that
    // asks for the instance finds this one.
    mInstance = debug;
    engine::DontDestroyOnLoad(go);
    debug->SetEnabled(true);
    go->SetActive(true);
    logOpen = LogOpen::Log | LogOpen::Warning | LogOpen::Error;
    logType = LogLevel::Lua | LogLevel::Important;
    return debug;
}

void Debug::Log(std::string_view format) {
    // Without a level, any set bit in logType lets the line through; the overload with a level
    // needs a bit in common with logType.
    if (logType != LogLevel::Nothing) ShowLog(format);
}

void Debug::Log(std::string_view format, LogLevel level) {
    if ((level & logType) != LogLevel::Nothing) ShowLog(format);
}

void Debug::ShowLog(std::string_view format) {
    if (!mLines) return;
    std::string text(format);
    // The two bracketed words stand for braces: "a[zkh]1[ykh]" is logged as "a{1}".
    ReplaceAll(text, "[zkh]", "{");
    ReplaceAll(text, "[ykh]", "}");
    Buffer(LOG_TYPE::LT_LOG, LineTime(LocalClock::Now()) + ": " + text);
}

void Debug::LogWarning(std::string_view format) {
    if ((logOpen & LogOpen::Warning) == LogOpen::Nothing) return;
    if (!mLines) return;
    std::string text(format);
    ReplaceAll(text, "[zkh]", "{");
    ReplaceAll(text, "[ykh]", "}");
    Buffer(LOG_TYPE::LT_WARN, LineTime(LocalClock::Now()) + ": " + text);
}

void Debug::LogError(std::string_view error_info) {
    if ((logOpen & LogOpen::Error) == LogOpen::Nothing) return;
    std::string e(error_info);
    ReplaceAll(e, "'", "`");
    // Only the previous error is remembered: the sequence A, A, B, A counts the first, third and
    // fourth as new.
    const bool isNew = e != last_error;
    if (isNew) {
        last_error = e;
        pList = get_necessary_info();
    }
    // The time and stack go into a separate tail, so a repeated error still compares equal to
    // last_error.
    std::string tail = "\n\n 客户端时间：" + DateLineTime(LocalClock::Now());
    // Text carrying the system marker gets the time but no client stack.
    if (e.find(kSystemMarker) == std::string::npos) {
        tail += '\n';
        tail += std::string(35, '-');
        tail += kStackCaption;
        tail += std::string(39, '-');
        tail += '\n';
        tail += ClientStackText(1);
    }
    ReplaceAll(tail, "'", "`");
    if (!mLines) {
        Log("mLines == null");
        return;
    }
    Buffer(LOG_TYPE::LT_ERROR, e + tail);
    // Repeats are still buffered and written to file; only the report is limited to new errors.
    // The device facts gathered above come first in it, then these entries.
    if (isNew) {
        pList.emplace_back("info", e);
        pList.emplace_back("stack_info", tail);
        pList.emplace_back("info_type", "error");
        push_web_info("error", pList);
    }
}

void Debug::Buffer(LOG_TYPE kind, std::string text) {
    if (!mLines) return;
    // Trimmed before the add, so the buffer holds one line more than maxCount.
    if (static_cast<long long>(mLines->size()) > maxCount) mLines->pop_front();
    stLog line{kind, std::move(text)};
    // Runs before the line is stored, so a write failure throws and leaves the buffer without it.
    // The file also receives lines while isConsoleAuto is off and the buffer does not.
    WriteToFile(line);
    const bool isError = kind == LOG_TYPE::LT_ERROR;
    if (isConsoleAuto) {
        // Copied here because the next statement moves the line away.
        if (isError) lastErrorText = line.logText;
        mLines->push_back(std::move(line));
        scrollPosition.y += static_cast<float>(fontsize);
        nowCount = static_cast<int>(mLines->size());
    }
    // Counted whether or not the line was stored. While the console is hidden, an error also turns
    // on bShowGUI.
    if (!isShowConsole) {
        ++unSee;
        if (isError) {
            ++unSeeError;
            bShowGUI = true;
        }
    }
}

void Debug::WriteToFile(const stLog& stlog) {
    // Lines from other threads are not written to the files, so the streams are used on the main
    // thread alone.
    if (!bFile || !engine::MainThread::IsCurrent()) return;
    if (KeepsDatedFile()) {
        if (!sDatedFileStarted) {
            const auto name = "debug_log[" + FileStamp(LocalClock::Now()) + "].txt";
            OpenFresh(fs, WorkingFolder() / name);
            // Set only after a successful open, so a failed creation is tried again on the next
            // line.
            sDatedFileStarted = true;
        }
        // The started flag stays set after OnDestroy closes the file, so later lines are dropped
        // here instead of recreating it.
        if (fs.is_open()) WriteLine(fs, stlog.logText);
    }
    if (!sPersistentFileStarted) {
        const std::filesystem::path folder(engine::Application::persistentDataPath);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // A folder that already exists is no error for create_directories; only a real failure
        // throws.
        if (ec)
            throw std::runtime_error("Debug: cannot create folder " + folder.string() + ": " +
                                     ec.message());
        // The name is fixed and the open truncates, so each run replaces the previous run's file,
        // unlike the stamped one above.
        OpenFresh(fs_log, folder / "debug_log.txt");
        sPersistentFileStarted = true;
    }
    if (fs_log.is_open()) WriteLine(fs_log, stlog.logText);
}

ReportMap Debug::get_necessary_info() {
    const engine::DeviceFacts& d = engine::DeviceInfo::facts;
    std::string info = "\n";
    // Each fact becomes one line, label then value, and the text opens with a newline.
    auto add = [&info](std::string_view label, std::string_view value) {
        info += label;
        info += value;
        info += '\n';
    };
    add("设备名字：", d.deviceName);
    add("操作系统：", d.operatingSystem);
    add("网络2WIFI：", std::to_string(static_cast<int>(engine::Application::internetReachability)));
    add("分辨率：",
        std::to_string(engine::Screen::width) + "x" + std::to_string(engine::Screen::height));
    add("内存：", std::to_string(d.systemMemorySize));
    add("显存：", std::to_string(d.graphicsMemorySize));
    add("游戏运行时间：", Fixed1(engine::Time::realtimeSinceStartup));
    add("显卡：", d.graphicsDeviceName);
    add("显卡版本：", d.graphicsDeviceVersion);
    add("Shader版本：", std::to_string(d.graphicsShaderLevel));
    add("CPU架构：", d.processorType);
    add("CPU核心数：", std::to_string(d.processorCount));
    add("ip：", "");
    add("持久保存路径：", engine::Application::persistentDataPath);
    add("内部资源路径：", engine::Application::streamingAssetsPath);

    return ReportMap{
        {"device_id", d.deviceUniqueIdentifier},
        {"device_name", d.deviceName},
        {"account_id", ""},
        {"player_id", ""},
        {"player_name", ""},
        {"package_version", ""},
        {"res_version", ""},
        {"fserver_start_ver", ""},
        {"necessary_info", std::move(info)},
    };
}

void Debug::push_web_info(std::string_view type, const ReportMap& report) {
    // An empty URL switches reporting off. The URL is not passed on: the transport receives just
    // the type and the entries, and without a transport the report is dropped silently.
    if (!bWebPost || type.empty() || httppost_url.empty()) return;
    if (reportTransport) reportTransport(type, report);
}

void Debug::WriteScriptRecording(int delta_time, std::string_view szInfo) {
    // delta_time is the wait before this step, and steps are replayed in the order they were
    // added.
    m_listScriptRecordingInfo.push_back(stScripRecording{delta_time, std::string(szInfo)});
}

void Debug::ClearUp() {
    // With the instance handle empty, the check in OnDestroy finds no other live component and
    // goes on to close the files.
    mInstance.Reset();
    if (mLines) mLines->clear();
    mLines.reset();
}

void Debug::SetReportHost(std::string_view host) {
    httppost_url = ReportUrl(host);
}

void Debug::_ResetState() {
    mInstance.Reset();
    debugUI.Reset();
    bDebug = bShowGUI = bFile = false;
    logOpen = LogOpen::Nothing;
    logType = LogLevel::ALL;
    bWebPost = false;
    httppost_url = ReportUrl("localhost");
    IsCheckOpenDebug = false;
    IsCheckOpenLog = true;
    // A new buffer makes logging work again after ClearUp, which leaves mLines null and so turns
    // the log calls into no-ops.
    mLines = std::make_unique<std::deque<stLog>>();
    maxCount = 300;
    scrollPosition = {};
    fontsize = 9999;
    nowCount = 0;
    isShowConsole = false;
    isConsoleAuto = true;
    lastErrorText.clear();
    unSee = unSeeError = 0;
    pList.clear();
    last_error.clear();
    fs.close();
    fs.clear();
    fs_log.close();
    fs_log.clear();
    // With both flags down, the next line written to file creates the files again.
    sDatedFileStarted = sPersistentFileStarted = false;
    m_listScriptRecordingInfo.clear();
    reportTransport = nullptr;
    workingFolder.clear();
}

// Each sequence walks four screen quarters; a touch outside the next one starts it over.
// Once at the last quarter the walk stays there: what completing it does is not decided.
void Debug::TrackCornerTouch(engine::Vector2 p) {
    // At state 1, a touch inside order[1] gives 2 and one elsewhere gives 0. The touch that breaks
    // a sequence does not count as the first of a new one, even when it lies in order[0].
    auto follow = [&p](int& state, std::array<const engine::Rect*, 4> order) {
        if (state >= 3) return;
        state = order[state]->Contains(p) ? state + 1 : 0;
    };
    // The same touch feeds both sequences, each with its own state and its own switch.
    if (IsCheckOpenDebug)
        follow(mOpenDebugLogNum, {&mDownRightRect, &mDownLeftRect, &mTopRightRect, &mTopLeftRect});
    if (IsCheckOpenLog)
        follow(mOpenDebugNum, {&mTopLeftRect, &mTopRightRect, &mDownLeftRect, &mDownRightRect});
}

void Debug::Awake() {
    // Whole-number halves: a width of 1081 gives 540. The lower quarters start at y 0, so y grows
    // upwards.
    const float w = static_cast<float>(engine::Screen::width / 2);
    const float h = static_cast<float>(engine::Screen::height / 2);
    mDownLeftRect = {0, 0, w, h};
    mDownRightRect = {w, 0, w, h};
    mTopLeftRect = {0, h, w, h};
    mTopRightRect = {w, h, w, h};
    stopWatch = engine::Stopwatch();
}

void Debug::Update() {
    if (engine::Input::touchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        // Just the first finger's initial contact counts, so holding or dragging does not advance
        // a sequence.
        if (touch.phase == engine::TouchPhase::Began) TrackCornerTouch(touch.position);
    }
    if (bDebug) {
        // Tries the remembered UI, then one already on the object, and adds one last, so turning
        // bDebug on again does not stack components.
        DebugUI* ui = debugUI.get();
        if (!ui) ui = gameObject()->GetComponent<DebugUI>();
        if (!ui) ui = gameObject()->AddComponent<DebugUI>();
        debugUI = ui;
        if (ui && !ui->enabled()) ui->SetEnabled(true);
    } else if (DebugUI* ui = debugUI.get()) {
        // Turning bDebug off disables a UI that exists and never creates one.
        ui->SetEnabled(false);
    }
}

void Debug::OnApplicationQuit() {
    ClearUp();
}

void Debug::OnDestroy() {
    // A stray second component must not close the instance's files.
    if (Debug* live = mInstance.get(); live && live != this) return;
    CloseWithEndLine(fs);
    CloseWithEndLine(fs_log);
    if (!m_listScriptRecordingInfo.empty()) {
        const auto name = "script_recording[" + FileStamp(LocalClock::Now()) + "].lua";
        const auto path = WorkingFolder() / name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("Debug: cannot create " + path.string());
        file << ScriptRecordingText(m_listScriptRecordingInfo);
        // Cleared after saving, so another OnDestroy does not write the same steps again.
        m_listScriptRecordingInfo.clear();
    }
}

}  // namespace corva::Core::Corva
