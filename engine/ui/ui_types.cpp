#include "engine/ui/ui_types.h"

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

void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Graphic::RegisterTypes();
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<RawImage>("RawImage");
    ComponentRegistry::Register<Mask>("Mask");
    ComponentRegistry::Register<RectMask2D>("RectMask2D");
    ComponentRegistry::Register<EventSystem>("EventSystem");
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentRegistry::Register<EventTrigger>("EventTrigger");
    ComponentRegistry::Register<Selectable>("Selectable");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<ToggleGroup>("ToggleGroup");
    ComponentRegistry::Register<Slider>("Slider");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
    ComponentRegistry::Register<LayoutElement>("LayoutElement");
    ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup");
    ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<MeshText>("MeshText");
    // Layout and meshes settle after every LateUpdate, before the end of the frame.
    Player::AddSystem(Player::Phase::AfterLateUpdate, [] { Canvas::ForceUpdateCanvases(); });
}

}  // namespace engine
