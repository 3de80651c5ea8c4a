#include "client/ui/ui_types.h"

#include <memory>

#include "client/ui/button_ex.h"
#include "client/ui/button_ex_config.h"
#include "client/ui/custom_input_module.h"
#include "client/ui/gesture_buttons.h"
#include "client/ui/ui_prefab.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_types.h"

namespace corva::ui {

void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterUiTypes();
    using engine::ComponentRegistry;
    ComponentRegistry::Register<engine::PolygonCollider2D>("PolygonCollider2D");
    ComponentRegistry::Register<UIPrefab>("UIPrefab");
    ComponentRegistry::Register<GraphicRaycasterTrigger>("GraphicRaycasterTrigger");
    ComponentRegistry::Register<ButtonEx>("ButtonEx");
    ComponentRegistry::Register<ClickTweener>("ClickTweener");
    ComponentRegistry::Register<ButtonExGraphics>("ButtonExGraphics");
    ComponentRegistry::Register<LongPressButtonEx>("LongPressButtonEx");
    ComponentRegistry::Register<DragButtonEx>("DragButtonEx");
    ComponentRegistry::Register<LongPressAndDragButtonEx>("LongPressAndDragButtonEx");
    ComponentRegistry::Register<DragButtonEx1>("DragButtonEx1");
    ComponentRegistry::Register<ColliderButton>("ColliderButton");
    ComponentRegistry::Register<IrregularButtonExImg>("IrregularButtonExImg");
    ComponentRegistry::Register<CustomInputModule>("CustomInputModule");
    engine::Resources::RegisterAsset("ButtonExPresets", [] {
        return std::make_unique<engine::TextAsset>("ButtonExPresets",
                                                   std::string(BuiltInButtonPresets()));
    });
}

}  // namespace corva::ui
