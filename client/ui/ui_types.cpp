/*
 * Makes the client's UI component classes and the built-in button presets known to the engine.
 * RegisterUiTypes takes the engine's own UI types first, then the classes listed here, then the
 * text, list, control and graphics groups through their own functions.
 */
#include "client/ui/ui_types.h"

#include <memory>
#include <string>

#include "client/ui/button_ex.h"
#include "client/ui/button_ex_config.h"
#include "client/ui/controls_types.h"
#include "client/ui/custom_input_module.h"
#include "client/ui/gesture_buttons.h"
#include "client/ui/graphics_types.h"
#include "client/ui/list_types.h"
#include "client/ui/text/text_types.h"
#include "client/ui/ui_prefab.h"
#include "engine/assets/component_types.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/ui/ui_types.h"

namespace corva::ui {

void RegisterUiTypes() {
    // The qualifier matters: without it the name would mean this very function, which would call
    // itself without end.
    engine::RegisterUiTypes();
    engine::ComponentTypes::Register<UIPrefab>();
    engine::ComponentTypes::Register<GraphicRaycasterTrigger>();
    engine::ComponentTypes::Register<ButtonEx>();
    engine::ComponentTypes::Register<ClickTweener>();
    engine::ComponentTypes::Register<ButtonExGraphics>();
    engine::ComponentTypes::Register<LongPressButtonEx>();
    engine::ComponentTypes::Register<DragButtonEx>();
    engine::ComponentTypes::Register<LongPressAndDragButtonEx>();
    engine::ComponentTypes::Register<DragButtonEx1>();
    engine::ComponentTypes::Register<ColliderButton>();
    engine::ComponentTypes::Register<IrregularButtonExImg>();
    engine::ComponentTypes::Register<CustomInputModule>();
    RegisterTextTypes();
    RegisterListTypes();
    RegisterControlTypes();
    RegisterGraphicsTypes();
    // Registers a maker, not a finished asset: each run of the lambda builds a new TextAsset with
    // its own string of the preset text.
    engine::Resources::RegisterAsset("ButtonExPresets", [] {
        return std::make_unique<engine::TextAsset>("ButtonExPresets",
                                                   std::string(BuiltInButtonPresets()));
    });
}

}  // namespace corva::ui
