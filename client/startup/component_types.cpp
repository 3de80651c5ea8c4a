#include "client/startup/component_types.h"

#include "client/content/content_types.h"
#include "client/content/packages/package_types.h"
#include "client/platform/platform_bindings.h"
#include "client/startup/canvas_scaler.h"
#include "client/units/units_types.h"
#include "engine/assets/component_types.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

namespace corva::startup {

void RegisterComponentTypes() {
    engine::RegisterRenderTypes();
    engine::RegisterUiTypes();
    engine::RegisterPhysicsTypes();
    RegisterContentTypes();
    RegisterPackageTypes();
    RegisterPlatformTypes();
    RegisterUnitsTypes();
    // This module's own.
    engine::ComponentTypes::Register<Canvas>();
    engine::ComponentTypes::Register<CanvasScaler>();
}

}  // namespace corva::startup
