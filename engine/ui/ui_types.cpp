#include "engine/ui/ui_types.h"

#include "engine/assets/component_types.h"
#include "engine/ui/graphic.h"

namespace engine {

void RegisterUiTypes() {
    ComponentTypes::Register<Graphic>();
}

}  // namespace engine
