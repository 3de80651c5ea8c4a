/*
 * Publishes the engine's static state to Lua and routes the script's Debug calls to the log. Most
 * values are bound through getter lambdas that read the static on each access, so a script sees
 * what C++ last stored. A few settings can be written from scripts, either through a checking
 * setter or directly through a pointer to the static. The Debug functions turn their argument into
 * text with Lua's own tostring before writing it at the matching level.
 */
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/application.h"
#include "engine/core/core_bind.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "lua/binder.h"
#include "lua/value.h"

namespace engine {

namespace {

void BindTimeAndApplication(lua::Module& m) {
    lua::Class<Time>(m, "Time")
        .StaticProperty("time", [] { return Time::time; })
        .StaticProperty("unscaledTime", [] { return Time::unscaledTime; })
        .StaticProperty("deltaTime", [] { return Time::deltaTime; })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime; })
        .StaticProperty("smoothDeltaTime", [] { return Time::smoothDeltaTime; })
        .StaticProperty("fixedDeltaTime", [] { return Time::fixedDeltaTime; })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup; })
        .StaticProperty("frameCount", [] { return Time::frameCount; })
        // Negative or non-finite scales would run time backwards or poison every timer.
        .StaticProperty(
            "timeScale", [] { return Time::timeScale; },
            [](float scale) {
                // NaN needs the isfinite test, since NaN < 0 is false. Zero passes and 0.5 passes;
                // -1 and infinity throw before the assignment, so the previous scale stays in
                // force.
                if (!std::isfinite(scale) || scale < 0.0f) {
                    throw std::invalid_argument("Time.timeScale must be a finite number >= 0");
                }
                Time::timeScale = scale;
            });

    // The names match the strings of Application::PlatformName; a new platform has to be added to
    // both.
    lua::Enum(m, "RuntimePlatform",
              {{"LinuxPlayer", RuntimePlatform::LinuxPlayer},
               {"LinuxEditor", RuntimePlatform::LinuxEditor},
               {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
               {"WindowsEditor", RuntimePlatform::WindowsEditor},
               {"OSXPlayer", RuntimePlatform::OSXPlayer},
               {"OSXEditor", RuntimePlatform::OSXEditor},
               {"Android", RuntimePlatform::Android},
               {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
               {"WebGLPlayer", RuntimePlatform::WebGLPlayer}});
    lua::Enum(
        m, "NetworkReachability",
        {{"NotReachable", NetworkReachability::NotReachable},
         {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
         {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork}});
    // Quit called without a code arrives as an empty optional and becomes 0, which requests the
    // quit but leaves exitCode untouched.
    lua::Class<Application>(m, "Application")
        .StaticProperty("platform", [] { return Application::platform; })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath; })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath; })
        .StaticProperty("temporaryCachePath", [] { return Application::temporaryCachePath; })
        .StaticProperty("dataPath", [] { return Application::dataPath; })
        .StaticProperty("version", [] { return Application::version; })
        .StaticProperty("identifier", [] { return Application::identifier; })
        .StaticProperty("isEditor", &Application::isEditor)
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("isPlaying", [] { return Application::isPlaying; })
        .StaticProperty("internetReachability", [] { return Application::internetReachability; })
        .Static("targetFrameRate", &Application::targetFrameRate)
        .Static("runInBackground", &Application::runInBackground)
        .Static("Quit", [](std::optional<int> code) { Application::Quit(code.value_or(0)); });

    // SetResolution only stores its three values, which the width, height and fullScreen getters
    // then return.
    lua::Class<Screen>(m, "Screen")
        .StaticProperty("width", [] { return Screen::width; })
        .StaticProperty("height", [] { return Screen::height; })
        .StaticProperty("dpi", [] { return Screen::dpi; })
        .StaticProperty("fullScreen", [] { return Screen::fullScreen; })
        .Static("sleepTimeout", &Screen::sleepTimeout)
        .Constant("NeverSleep", Screen::NeverSleep)
        .Static("SetResolution", &Screen::SetResolution);
}

// The engine's text of any Lua value: tostring's, so tables and objects print as in Lua.
std::string LogText(lua_State* L) {
    // Looked up by global name on each call, so a script that replaces tostring changes the log
    // text too.
    lua_getglobal(L, "tostring");
    // Index 1 counts from the bottom of the stack, so it still means the first argument after
    // tostring was pushed.
    lua_pushvalue(L, 1);
    // The call is unprotected: an error raised in a __tostring metamethod goes on to the caller,
    // and nothing is logged.
    lua_call(L, 1, 1);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    // Copied before the pop, because Lua keeps the characters valid only while the value is on the
    // stack. The explicit length preserves embedded zero bytes, and a result that is neither
    // string nor number gives empty text.
    std::string text = s ? std::string(s, n) : std::string();
    lua_pop(L, 1);
    return text;
}

void BindDebug(lua::Module& m) {
    // The lua::Value parameter is left unnamed because LogText reads the argument from the stack
    // itself.
    lua::Class<engine::Log>(m, "Debug")
        .Static("Log", [](lua_State* L, lua::Value) { engine::Log::Info(LogText(L)); })
        .Static("LogWarning", [](lua_State* L, lua::Value) { engine::Log::Warning(LogText(L)); })
        .Static("LogError", [](lua_State* L, lua::Value) { engine::Log::Error(LogText(L)); });
}

}  // namespace

void BindCoreTypes(lua::Module& m) {
    BindTimeAndApplication(m);
    BindDebug(m);
}

}  // namespace engine
