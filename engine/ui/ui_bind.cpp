#include "engine/ui/graphic.h"
#include "engine/ui/ui_types.h"
#include "lua/describe.h"

namespace engine {

void BindUiTypes(lua::Module& m) {
    lua::BindType<Graphic>(m);
}

}  // namespace engine
