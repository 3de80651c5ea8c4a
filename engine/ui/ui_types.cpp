#include "engine/ui/ui_types.h"

#include "engine/assets/component_types.h"
#include "engine/input/input.h"
#include "engine/scene/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/nine_slice_fill_image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

void RegisterUiTypes() {
    ComponentTypes::Register<Graphic>();
    ComponentTypes::Register<Canvas>();
    ComponentTypes::Register<CanvasGroup>();
    ComponentTypes::Register<CanvasScaler>();
    ComponentTypes::Register<Image>();
    ComponentTypes::Register<RawImage>();
    ComponentTypes::Register<NineSliceFillImage>();
    ComponentTypes::Register<Mask>();
    ComponentTypes::Register<RectMask2D>();
    ComponentTypes::Register<EventSystem>();
    ComponentTypes::Register<GraphicRaycaster>();
    ComponentTypes::Register<EventTrigger>();
    ComponentTypes::Register<Selectable>();
    ComponentTypes::Register<Button>();
    ComponentTypes::Register<Toggle>();
    ComponentTypes::Register<ToggleGroup>();
    ComponentTypes::Register<Slider>();
    ComponentTypes::Register<ScrollRect>();
    ComponentTypes::Register<LayoutElement>();
    ComponentTypes::Register<GridLayoutGroup>();
    ComponentTypes::Register<ContentSizeFitter>();
    ComponentTypes::Register<Text>();
    ComponentTypes::Register<MeshText>();
    ComponentTypes::Register<InputField>();
    ComponentTypes::Register<MeshTextInputField>();
    ComponentTypes::Register<MeshTextDropdown>();
    // The frame's systems outlive the state resets, so this one is added once per process:
    // layout and meshes settle after every LateUpdate, before the end of the frame.
    static bool systemAdded = false;
    if (!systemAdded) {
        systemAdded = true;
        Player::AddSystem(Player::Phase::AfterLateUpdate, [] { Canvas::ForceUpdateCanvases(); });
        // A scripted focus change reaches the components (the event system among them) before
        // the frame's updates.
        Player::AddSystem(Player::Phase::FrameStart, [] {
            if (auto focused = Input::applicationFocusChange())
                Player::SendApplicationFocus(*focused);
        });
    }
}

}  // namespace engine
