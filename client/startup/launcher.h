#pragma once
// The entry component that runs first: at its creation it creates the event router, so
// every later hub event has its subscriber, and it hosts the optional Lua watchdog that
// breaks a Lua call keeping the frame busy too long.

#include <memory>

#include "client/scripting/lua_watchdog.h"
#include "engine/scene/component.h"

namespace lua {
class Module;
}

namespace corva {

class Launcher : public engine::Component {
  public:
    // Off unless a build or a test switches it on.
    static inline bool s_EnableLuaMonitor = false;

    static constexpr std::string_view kTypeName = "Launcher";
    std::string_view TypeName() const override { return kTypeName; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    bool _checkLuaEndlessRunning() const { return _luaMonitor && _luaMonitor->running(); }
    LuaWatchdog* watchdog() const { return _luaMonitor.get(); }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Static("s_EnableLuaMonitor", &Launcher::s_EnableLuaMonitor);
    }
    static void Bind(lua::Module& m);

  private:
    std::unique_ptr<LuaWatchdog> _luaMonitor;
};

}  // namespace corva
