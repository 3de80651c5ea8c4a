/*
 * Adds LanguageData to the engine's component types through one start-up call.
 */
#include "client/content/packages/package_types.h"

#include "client/content/packages/language_data.h"
#include "engine/assets/component_types.h"

namespace corva {

void RegisterPackageTypes() {
    engine::ComponentTypes::Register<LanguageData>();
}

}  // namespace corva
