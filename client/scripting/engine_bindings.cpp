#include "client/scripting/engine_bindings.h"

#include "engine/anim/anim_types.h"
#include "engine/assets/assets_bind.h"
#include "engine/audio/audio_bind.h"
#include "engine/core/core_bind.h"
#include "engine/input/input_bind.h"
#include "engine/math/math_bind.h"
#include "engine/nav/nav_bind.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types.h"
#include "engine/scene/scene_bind.h"
#include "engine/timeline/timeline_bind.h"
#include "engine/ui/ui_types.h"
#include "engine/web/web_bind.h"

namespace corva {

// Each module binds its own classes beside them (engine/<module>/*_bind.cpp); the order
// puts every base before the classes that name it.
void BindEngine(lua::Module& m) {
    engine::BindMathTypes(m);
    engine::BindSceneTypes(m);
    engine::BindRenderTypes(m);
    engine::BindUiTypes(m);
    engine::BindPhysicsTypes(m);
    engine::BindNavTypes(m);
    engine::BindAssetTypes(m);
    engine::BindAudioTypes(m);
    engine::BindRenderAssets(m);
    engine::BindAnimTypes(m);
    engine::BindTimelineTypes(m);
    engine::BindCoreTypes(m);
    engine::BindWebTypes(m);
    engine::BindInputTypes(m);
}

}  // namespace corva
