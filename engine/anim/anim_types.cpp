/*
 * Registers the animation components by type, then the controller kinds, which
 * RegisterAnimAssetKinds adds just once however often this runs.
 */
#include "engine/anim/anim_types.h"

#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/assets/component_types.h"

namespace engine {

void RegisterAnimTypes() {
    ComponentTypes::Register<Animator>();
    ComponentTypes::Register<Animation>();
    ComponentTypes::Register<ParticleSystem>();
    RegisterAnimAssetKinds();
}

}  // namespace engine
