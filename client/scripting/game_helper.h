#pragma once
// The static scripting API of the game layer. This part: calls into Lua through the hub,
// fire and forget or with results, chunks, collections, and one-shot delayed calls. None of
// these touches the VM: calls go through the hub ("Core_CallLua", "Core_DoLua",
// "Logic_GameGC"), whose subscriber routes them to Lua, and delayed calls go to Sched.
// Main thread only.

#include <any>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "client/core/delegate.h"
#include "client/core/type_name.h"

namespace lua {
class Module;
}

namespace corva {

class GameHelper {
  public:
    // Publishes "Core_DoLua" with the code.
    static void Do(std::string_view lua);
    // Requests "Core_CallLua": every result of the Lua function, or nothing when no one
    // answers, there is no VM or no such function. A Lua error is thrown to the caller.
    static std::optional<ObjectArray> Call(std::string_view funcName, const ObjectArray& args);

    // Publishes "Core_CallLua" with the arguments as an array; never throws for a Lua error
    // (the hub logs it).
    template <class... A>
    requires(sizeof...(A) >= 1 &&
             sizeof...(A) <= 4) static void CallLuaFunction(std::string_view funcName,
                                                            const A&... args) {
        PublishCall(funcName, ObjectArray{Box(args)...});
    }
    // Requests "Core_CallLua" and gives the first result as R: nothing for no result or
    // nil; a Lua number serves any arithmetic R. A first result of another type throws
    // std::bad_any_cast; a Lua error is thrown to the caller.
    template <class R, class... A>
    requires(sizeof...(A) >= 1 &&
             sizeof...(A) <= 2) static std::optional<R> InvokeLuaFunction(std::string_view funcName,
                                                                          const A&... args) {
        std::optional<ObjectArray> results = Call(funcName, ObjectArray{Box(args)...});
        if (!results || results->empty() || !(*results)[0].has_value()) return std::nullopt;
        const std::any& first = (*results)[0];
        if constexpr (std::is_arithmetic_v<R> && !std::is_same_v<R, bool>) {
            if (const double* d = std::any_cast<double>(&first)) return static_cast<R>(*d);
        }
        return std::any_cast<R>(first);
    }

    // A key plays through "PlayAudio2D", a text holding "Assets/" through
    // "PlayAudio2DByPath"; an empty text plays nothing.
    static void PlayAudio2D(std::string_view keyOrPath);
    // Publishes "Logic_GameGC".
    static void GameGC();
    // Runs cb once on the main thread after delayS seconds; the timer id (never 0).
    static int DelayedCall(float delayS, Action cb);
    // Cancels a timer; unknown and fired ids (0 too) are ignored.
    static void RemoveTimer(int id);

    static void Bind(lua::Module& m);

  private:
    static void PublishCall(std::string_view funcName, ObjectArray args);
    // Texts travel as std::string, so the array holds no pointer into the caller's memory.
    template <class T>
    static std::any Box(const T& v) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(v));
        } else {
            return v;
        }
    }
};

}  // namespace corva
