#include "client/startup/component_types.h"

#include "client/startup/canvas_scaler.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

namespace corva::startup {

void RegisterComponentTypes() {
    engine::RegisterRenderTypes();
    engine::RegisterUiTypes();
    engine::RegisterPhysicsTypes();
    RegisterCanvasComponents();
}

}  // namespace corva::startup
