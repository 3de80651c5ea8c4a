#include "client/ui/ui_types.h"

#include <memory>
#include <string>
#include <type_traits>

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

namespace {

// By the type's own name; copyable components are copied field by field when instantiated.
template <class T>
void AddType() {
    engine::ComponentRegistry::Cloner clone;
    if constexpr (std::is_copy_constructible_v<T>) {
        clone = [](const engine::Component& c) -> std::unique_ptr<engine::Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    }
    engine::ComponentRegistry::Add(
        std::string(T::kTypeName), [] { return std::make_unique<T>(); }, std::move(clone));
}

}  // namespace

void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterUiTypes();
    AddType<engine::PolygonCollider2D>();
    AddType<UIPrefab>();
    AddType<GraphicRaycasterTrigger>();
    AddType<ButtonEx>();
    AddType<ClickTweener>();
    AddType<ButtonExGraphics>();
    AddType<LongPressButtonEx>();
    AddType<DragButtonEx>();
    AddType<LongPressAndDragButtonEx>();
    AddType<DragButtonEx1>();
    AddType<ColliderButton>();
    AddType<IrregularButtonExImg>();
    AddType<CustomInputModule>();
    engine::Resources::RegisterAsset("ButtonExPresets", [] {
        return std::make_unique<engine::TextAsset>("ButtonExPresets",
                                                   std::string(BuiltInButtonPresets()));
    });
}

}  // namespace corva::ui
