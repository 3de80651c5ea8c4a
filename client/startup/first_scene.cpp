/*
 * Puts together the start scene in code. Build first fills the registries that object creation and
 * later start-up rely on: component types, render features, button settings and fallback
 * templates. It then installs the hooks for Lua classes and pictures, and finally creates the
 * objects, with GameMain last so that the canvases and the event system exist before it. Object
 * names matter here, because GameMain finds these objects by name.
 */
#include "client/startup/first_scene.h"

#include "client/map/render_features.h"
#include "client/platform/private_tools.h"
#include "client/scripting/game_helper.h"
#include "client/scripting/lua_client.h"
#include "client/startup/component_types.h"
#include "client/startup/game_main.h"
#include "client/startup/game_manager.h"
#include "client/startup/launcher.h"
#include "client/startup/script_bindings.h"
#include "client/ui/button_ex_config.h"
#include "client/ui/custom_input_module.h"
#include "client/ui/ui_types.h"
#include "engine/assets/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"

namespace corva::startup {

namespace {

// Both canvases get the same scaling against the 1600 by 900 reference. The weight between width
// and height is not set here and keeps the scaler's own default.
engine::GameObject* MakeCanvas(const char* name, engine::Transform* parent) {
    engine::GameObject* go = engine::GameObject::CreateUI(name);
    go->transform()->SetParent(parent, false);
    go->AddComponent<engine::Canvas>();
    go->AddComponent<engine::GraphicRaycaster>();
    auto* scaler = go->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {FirstScene::kReferenceWidth, FirstScene::kReferenceHeight};
    scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    return go;
}

}  // namespace

GameMain* FirstScene::Build(const std::function<void(GameMain&)>& author) {
    // Must stay ahead of the AddComponent calls below, which depend on the registered types.
    RegisterComponentTypes();
    AddMapRenderFeatures();
    ui::ButtonExConfigManager::LoadBuiltIn();
    // The splash is an engine built-in; a plain full-screen object stands in where the
    // engine's resources do not bring one.
    if (!engine::Resources::Has(SplashUI::kTemplate)) {
        engine::Resources::RegisterTemplate(
            std::string(SplashUI::kTemplate), [](engine::GameObject& root) {
                engine::GameObject* image = engine::GameObject::CreateUI("Image");
                image->transform()->SetParent(root.transform(), false);
            });
    }
    // The same rule as for the splash: a template the engine already has is kept. The fallback
    // yields Bg with Bg/Text, Bg/Button_close and Bg/Button_sure, as bare objects without text or
    // click handling.
    if (!engine::Resources::Has(ExitGameUI::kTemplate)) {
        engine::Resources::RegisterTemplate(
            std::string(ExitGameUI::kTemplate), [](engine::GameObject& root) {
                engine::GameObject* bg = engine::GameObject::CreateUI("Bg");
                bg->transform()->SetParent(root.transform(), false);
                for (const char* name : {"Text", "Button_close", "Button_sure"})
                    engine::GameObject::CreateUI(name)->transform()->SetParent(bg->transform(),
                                                                               false);
            });
    }
    // Set before any object is created, so the binder is in place whenever the Lua client starts.
    LuaClient::binder = &BindClientClasses;
    // Downloaded pictures share the native tools' "ImageBuffer" cache.
    GameHelper::pictureCache = {
        [](const std::string& name) { return PrivateTools::GetInstance()->LoadImageBuffer(name); },
        [](engine::Texture2D* texture, const std::string& name) {
            PrivateTools::GetInstance()->AddImageBuffer(texture, name);
        }};

    engine::GameObject::Create("Launcher")->AddComponent<Launcher>();
    engine::GameObject* ui = engine::GameObject::CreateUI("UI");
    // GameMain::InitGame looks these up as "UI/Canvas" and "UI/CanvasForward" and does not start
    // the game if either is absent, so names and parent must stay in step with it.
    MakeCanvas("Canvas", ui->transform());
    MakeCanvas("CanvasForward", ui->transform());
    // GameMain::Start finds this object by its name to keep it alive across scene loads.
    engine::GameObject* events = engine::GameObject::Create("EventSystem");
    events->AddComponent<engine::EventSystem>();
    events->AddComponent<ui::CustomInputModule>();
    engine::GameObject* host = engine::GameObject::Create("GameMain");
    // Authored values are in place before the component's first frame, as a loaded scene's.
    auto* main = host->AddComponent<GameMain>();
    if (author) author(*main);
    return main;
}

}  // namespace corva::startup
