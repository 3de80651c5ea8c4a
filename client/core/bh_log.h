#pragma once
// A small logger for the scripts and client code: the engine log at info, warning and
// error, most forms prefixed with the local time. No state; any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lua {
class Module;
}

namespace corva::BrightHarborFramework {

// An argument list for {0}-style formatting; std::nullopt when none was given, which is
// not the same as an empty list (only a list, even an empty one, formats).
using BHArgs = std::optional<std::span<const std::string>>;

class BHLog {
  public:
    BHLog() = default;

    static void Debug(std::string_view msg);  // bare
    static void Debug(std::string_view msg, BHArgs param);
    // Only when `print` is true.
    void Debug(bool print, std::string_view text, BHArgs param) const;
    static void Warning(std::string_view message);  // prefixed
    static void Warning(std::string_view text, BHArgs par);
    static void Error(std::string_view message);  // bare
    static void Error(std::string_view text, BHArgs par);
    // An error line only when `val` is false.
    static void LogAssert(bool val, std::string_view text, BHArgs par);

    // "[" + GetTime() + "] :" + the text, formatted first when a list is given. Placeholders
    // that are malformed or name a missing argument stay as written: a log call never fails.
    static std::string GetOutPut(std::string_view str, BHArgs param);
    // Local time as "07/01/2024 09:05:03", whatever the device's language.
    static std::string GetTime();

    // BrightHarborFramework.BHLog for the scripts: Debug (both static forms and the
    // instance form), Warning, Error, LogAssert and the constructor. Arguments after the
    // text are the argument list, each turned into text.
    static void Bind(lua::Module& m);
};

}  // namespace corva::BrightHarborFramework
