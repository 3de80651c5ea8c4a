/*
 * Makes the UI graphics components known to the engine by type and opens some of them to the
 * scripts. The two lists are separate: the types bound for scripts are a subset of the registered
 * ones. MoveFollow, Delay and DelayShow, for example, are registered but not bound.
 */
#include "client/ui/graphics_types.h"

#include "client/ui/follows.h"
#include "client/ui/guide_masks.h"
#include "client/ui/mesh_effects.h"
#include "client/ui/mesh_graphics.h"
#include "engine/assets/component_types.h"
#include "lua/describe.h"

namespace corva::ui {

// A new component needs its line here to be registered, and a second one in BindGraphics only if
// scripts must reach it.
void RegisterGraphicsTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<RadarChart>();
    ComponentTypes::Register<LineDrawer>();
    ComponentTypes::Register<BezierLineDrawer>();
    ComponentTypes::Register<TalentLineDrawer>();
    ComponentTypes::Register<LineController>();
    ComponentTypes::Register<LineControllerGroup>();
    ComponentTypes::Register<SliderColor>();
    ComponentTypes::Register<SplitProgressController>();
    ComponentTypes::Register<RingControl>();
    ComponentTypes::Register<Mirror>();
    ComponentTypes::Register<OutlineShadow>();
    ComponentTypes::Register<Gradient>();
    ComponentTypes::Register<ImageEx>();
    ComponentTypes::Register<UIMask>();
    ComponentTypes::Register<WindowMask>();
    ComponentTypes::Register<TransformRectFollow>();
    ComponentTypes::Register<MoveFollow>();
    ComponentTypes::Register<PositionFollow>();
    ComponentTypes::Register<Delay>();
    ComponentTypes::Register<DelayShow>();
}

// The classes the scripts reach; the rest are set up in templates only.
void BindGraphics(lua::Module& m) {
    // What a script can use on a type comes from its Describe, such as SetTarget on
    // TransformRectFollow.
    lua::BindType<RadarChart>(m);
    lua::BindType<LineDrawer>(m);
    lua::BindType<LineController>(m);
    lua::BindType<SliderColor>(m);
    lua::BindType<SplitProgressController>(m);
    lua::BindType<RingControl>(m);
    lua::BindType<Gradient>(m);
    lua::BindType<UIMask>(m);
    lua::BindType<TransformRectFollow>(m);
    lua::BindType<PositionFollow>(m);
}

}  // namespace corva::ui
