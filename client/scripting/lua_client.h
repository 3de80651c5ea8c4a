#pragma once
// The one main Lua VM and its life: builtin modules and the script loader, the scripts'
// entry modules "tolua" and "Main", the per-frame hooks, the scene-loaded hook and the
// teardown at quit. Main thread only, except RequestBreak.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "client/core/scene_events.h"
#include "client/core/singleton.h"
#include "engine/assets/asset_bundle.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "lua/binder.h"
#include "lua/error.h"
#include "lua/state.h"

namespace corva {

// Runs one per-frame hook; a failure is logged with its prefix, message and Lua stack, and
// the frame goes on.
template <class F>
void GuardLuaHook(std::string_view prefix, F&& f) {
    engine::Guarded(engine::LogType::Error, prefix, f, [](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const lua::Error& e) {
            return std::string(e.what()) + "\n" + e.traceback();
        } catch (...) {
            return engine::ExceptionText(error) + "\n";
        }
    });
}

class LuaClient : public Singleton<LuaClient> {
  public:
    // Binds the script-visible classes into a new VM; installed by the application, run
    // after the builtin modules and before "tolua" and "Main". Null: nothing is bound.
    using Binder = std::function<void(lua::Module&)>;
    static inline Binder binder;

    // Web runtime only: the bundle of the scripts, from the argument of the VM's creation
    // event; null elsewhere. Unloaded at teardown.
    static inline engine::Ref<engine::AssetBundle> luaAB;

    ~LuaClient() override;

    // The VM of the existing LuaClient, or null when there is none; never creates one.
    static lua::State* GetMainState();

    // Script loaders: the bytes of a module's file, or nothing.
    static std::optional<std::string> _LoadLuaFile(std::string_view name);
    static std::optional<std::string> _LoadLuaFromAB(std::string_view name);
    // The file _LoadLuaFile reads for a module name; nothing for a name that could leave the
    // script folder ("..", empty parts, an absolute path, a backslash).
    static std::optional<std::string> LuaFilePath(std::string_view name);

    // The start protocol: "tolua", "Main", the one look-up of "OnLevelWasLoaded", then
    // CallMain. Lua errors are thrown as lua::Error.
    virtual void StartMain();
    // Calls the global "Main" without arguments; a missing "Main" is an error.
    virtual void CallMain();

    // Per-frame hooks, on the update, late-update and fixed-update lists.
    void Update();
    void LateUpdate();
    void FixedUpdate();
    // Calls "OnLevelWasLoaded" with the scene's build index, then the VM's housekeeping.
    void OnSceneLoaded(engine::Scene* scene, LoadSceneMode mode);

    // Whether the start protocol ran to its end (hooks installed).
    bool started() const { return started_; }
    // The start failure, once: thrown again to the first caller, then forgotten.
    void RethrowStartFailure();
    // Calls the scripts' "LuaGame.OnApplicationQuit" once, if they started: at the quit
    // event, while the services they may call are still up; the teardown only makes up
    // for a quit that never came. A Lua error reaches the caller.
    void SayGoodbye();

    // Any thread: makes the Lua code now running on the main VM raise an error at its next
    // instruction check. False when there is no open VM.
    static bool RequestBreak();
    // Main thread: the JIT on or off for the main VM (the watchdog cannot break compiled
    // code). Applied to a VM created later too.
    static void SetJitEnabled(bool on);

  protected:
    friend class Singleton<LuaClient>;
    LuaClient();
    void OnCreate() override;
    void OnDispose() override;

  private:
    void CloseVm();
    bool goodbyeSaid_ = false;

    std::unique_ptr<lua::State> vm_;
    lua::Function<void(int)> levelLoaded;
    lua::Function<void(float, float)> luaUpdate;
    lua::Function<void()> luaLateUpdate;
    lua::Function<void(float)> luaFixedUpdate;
    uint64_t sceneListener_ = 0;
    bool started_ = false;
    std::exception_ptr startFailure_;

    // The VM's thread-shared part, for RequestBreak from the watchdog thread.
    static inline std::mutex sBreakLock;
    static inline std::weak_ptr<lua::detail::Shared> sBreakTarget;
    static inline bool sJitEnabled = true;
};

}  // namespace corva
