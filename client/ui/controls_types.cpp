/*
 * Makes the UI control components known to the engine and to scripts, in two separate steps.
 * RegisterControlTypes enters the component classes in the engine's ComponentTypes registry, while
 * BindControls exposes a smaller set of them to a Lua module, together with the float event type
 * and the IllegalWords bindings. ResetUiState clears state that is held statically and not by a
 * single control.
 */
#include "client/ui/controls_types.h"

#include "client/ui/gray_groups.h"
#include "client/ui/illegal_words.h"
#include "client/ui/input_fields.h"
#include "client/ui/slider_ex.h"
#include "client/ui/toggles.h"
#include "client/ui/ui_changers.h"
#include "client/ui/ui_state.h"
#include "engine/assets/component_types.h"
#include "lua/describe.h"

namespace corva::ui {

// A new control class needs an entry here to be registered, and a separate one in BindControls if
// scripts are to use it. AnchoredPosChanger, for one, is registered here but not bound there.
void RegisterControlTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<UIChangerBase>();
    ComponentTypes::Register<UIGroupBase>();
    ComponentTypes::Register<UIChangerGroup>();
    ComponentTypes::Register<AnchoredPosChanger>();
    ComponentTypes::Register<AnimatorChanger>();
    ComponentTypes::Register<ButtonExChanger>();
    ComponentTypes::Register<ColorChanger>();
    ComponentTypes::Register<GameObjectChanger>();
    ComponentTypes::Register<MaterialChanger>();
    ComponentTypes::Register<MaterialColorChanger>();
    ComponentTypes::Register<MeshChanger>();
    ComponentTypes::Register<PosChanger>();
    ComponentTypes::Register<RectSizeChanger>();
    ComponentTypes::Register<ScaleChanger>();
    ComponentTypes::Register<SpriteChanger>();
    ComponentTypes::Register<ORVSpriteAssetChanger>();
    ComponentTypes::Register<TextureChanger>();
    ComponentTypes::Register<TimelineChanger>();
    ComponentTypes::Register<GrayImage>();
    ComponentTypes::Register<GrayText>();
    ComponentTypes::Register<UIGraphicGroup>();
    ComponentTypes::Register<UIGrayGroup>();
    ComponentTypes::Register<ToggleEx>();
    ComponentTypes::Register<ToggleGroupEx>();
    ComponentTypes::Register<ToggleTextEx>();
    ComponentTypes::Register<SliderEx>();
    ComponentTypes::Register<InputFieldEx>();
    ComponentTypes::Register<SuperInputField>();
    ComponentTypes::Register<DropdownEx>();
    ComponentTypes::Register<InputFieldScaler>();
}

namespace {

// The slider's value event, subscribed and unsubscribed with the same script function.
void BindFloatEvent(lua::Module& m) {
    using E = engine::Event<float>;
    using Call = lua::detail::LuaCallable<void, float>;
    lua::Class<E>(m, "UIEventFloat")
        .Method("AddListener", [](E& e, E::Listener fn) { e.AddListener(std::move(fn)); })
        .Method("RemoveListener",
                [](E& e, const E::Listener& fn) {
                    // std::function objects cannot be compared with each other, so the wrapped
                    // callable is taken out first. target gives null unless the listener holds
                    // exactly this callable type, and then there is nothing to look for.
                    const auto* want = fn.target<Call>();
                    if (!want) return;
                    // Matching goes by the Lua function inside the wrapper, so a script can remove
                    // a listener through a new wrapper around the same function. Listeners of
                    // another callable type fail the cast and stay subscribed.
                    e.RemoveListenersIf([&](const E::Listener& l) {
                        const auto* have = l.target<Call>();
                        return have && static_cast<const lua::Value&>(have->fn) ==
                                           static_cast<const lua::Value&>(want->fn);
                    });
                })
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", [](E& e, float v) { e.Invoke(v); });
}

}  // namespace

void BindControls(lua::Module& m) {
    BindFloatEvent(m);
    lua::BindType<UIChangerBase>(m);
    lua::BindType<UIGroupBase>(m);
    lua::BindType<UIChangerGroup>(m);
    lua::BindType<ButtonExChanger>(m);
    lua::BindType<ColorChanger>(m);
    lua::BindType<MaterialChanger>(m);
    lua::BindType<RectSizeChanger>(m);
    lua::BindType<SpriteChanger>(m);
    lua::BindType<TextureChanger>(m);
    lua::BindType<TimelineChanger>(m);
    lua::BindType<GrayImage>(m);
    lua::BindType<GrayText>(m);
    lua::BindType<UIGraphicGroup>(m);
    lua::BindType<UIGrayGroup>(m);
    lua::BindType<ToggleEx>(m);
    lua::BindType<ToggleGroupEx>(m);
    lua::BindType<ToggleTextEx>(m);
    lua::BindType<SliderEx>(m);
    lua::BindType<InputFieldEx>(m);
    lua::BindType<DropdownEx>(m);
    IllegalWords::Bind(m);
}

// The default sprite is a static of SpriteChanger, so it outlives individual components and keeps
// its value until it is cleared here or assigned again.
void ResetUiState() {
    SpriteChanger::defaultSprite = {};
    IllegalWords::Reset();
}

}  // namespace corva::ui
