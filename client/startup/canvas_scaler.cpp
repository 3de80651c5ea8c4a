#include "client/startup/canvas_scaler.h"

#include "engine/scene/registry.h"

namespace corva::startup {

engine::Material& Canvas::GetDefaultCanvasMaterial() {
    static engine::Material material("UI/Default", "Default UI Material");
    return material;
}

void RegisterCanvasComponents() {
    engine::ComponentRegistry::Register<Canvas>("Canvas");
    engine::ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
}

}  // namespace corva::startup
