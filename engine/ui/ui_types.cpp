#include "engine/ui/ui_types.h"

#include <memory>
#include <string>
#include <type_traits>

#include "engine/render/camera.h"
#include "engine/scene/player.h"
#include "engine/scene/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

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
    Graphic::RegisterTypes();
    AddType<Camera>();
    AddType<Canvas>();
    AddType<CanvasGroup>();
    AddType<CanvasScaler>();
    AddType<Image>();
    AddType<RawImage>();
    AddType<Mask>();
    AddType<RectMask2D>();
    AddType<EventSystem>();
    AddType<GraphicRaycaster>();
    AddType<EventTrigger>();
    AddType<Selectable>();
    AddType<Button>();
    AddType<Toggle>();
    AddType<ToggleGroup>();
    AddType<Slider>();
    AddType<ScrollRect>();
    AddType<LayoutElement>();
    AddType<GridLayoutGroup>();
    AddType<ContentSizeFitter>();
    AddType<Text>();
    AddType<MeshText>();
    // Layout and meshes settle after every LateUpdate, before the end of the frame.
    Player::AddSystem(Player::Phase::AfterLateUpdate, [] { Canvas::ForceUpdateCanvases(); });
}

}  // namespace engine
