#pragma once
// The Lua host of the tutorial scene editor, placed in an authoring scene instead of the
// normal start-up (editor only). It runs a VM of its own, with the client's builtin modules
// and script folder, starts the editor's entry module instead of "Main"'s usual road, and
// drives the unit controllers and skills itself. LuaClient::GetMainState() never returns
// its VM. Main thread only.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/core/scene_events.h"
#include "engine/scene/component.h"
#include "lua/state.h"
#include "lua/value.h"

namespace corva {

class LuaClientForEditor : public engine::Component {
  public:
    static constexpr const char* kEditorMain =
        "Logic/Tutorial/TutorialEditor/TutorialSceneEditorMain";
    static constexpr const char* kLevelLoaded = "TroopManager.Clear";

    LuaClientForEditor();
    ~LuaClientForEditor() override;
    static constexpr std::string_view kTypeName = "LuaClientForEditor";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts (it runs its own VM); nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

    // A record's public fields as JSON text, or an int, to the Lua function of that dotted
    // name; a missing function is skipped.
    void CallLuaFunc(const std::string& funcName, const nlohmann::json& param);
    void CallLuaFunc(const std::string& funcName, int param);

    lua::State* vm() const { return vm_.get(); }
    bool started() const { return started_; }

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnSceneLoaded(engine::Scene* scene, LoadSceneMode mode);

  protected:
    virtual void StartMain();
    virtual void CallMain();

  private:
    void __DestroyXX();
    void __DestroyLua();

    std::unique_ptr<lua::State> vm_;
    lua::Function<void(int)> levelLoaded;
    lua::Function<void()> levelCleared;  // the same function, called without arguments
    lua::Function<void(float, float)> luaUpdate;
    lua::Function<void()> luaLateUpdate;
    lua::Function<void(float)> luaFixedUpdate;
    uint64_t sceneListener_ = 0;
    bool started_ = false;
};

}  // namespace corva
